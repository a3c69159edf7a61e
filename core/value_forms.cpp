#include "core/value_forms.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "core/units.h"

namespace core {

ValueForms::ValueForms(Text only) : forms_{std::move(only)} {}

ValueForms::ValueForms(std::vector<Text> forms) {
    if (forms.empty()) return;
    forms_.clear();
    // Equal neighbours (a value whose last decimals are zeros) count once.
    for (Text& form : forms)
        if (forms_.empty() || form != forms_.back()) forms_.push_back(std::move(form));
}

ValueForms ValueForms::Around(const Text& before, const Text& after) const {
    std::vector<Text> forms;
    forms.reserve(forms_.size());
    for (const Text& form : forms_) forms.push_back(before + form + after);
    return ValueForms(std::move(forms));
}

const Text& ValueForms::FirstFitting(const std::function<bool(const Text&)>& fits) const {
    for (const Text& form : forms_)
        if (fits(form)) return form;
    return forms_.back();
}

}  // namespace core

namespace {

constexpr double kZeroLevel = 1e-33;  // a watt or volt level at or below it reads 0.0
// The fixed notation of a watt or volt level: up to six whole digits, at
// most three decimals, and a last shown digit that is not zero.
constexpr double kLargestFixed = 1e6;
constexpr int kLevelDecimals = 3;
constexpr int kExponentDecimals = 3;

uint64_t PowerOfTen(int n) {
    uint64_t p = 1;
    while (n-- > 0) p *= 10;
    return p;
}

// `scaled` / 10^decimals written with its decimal point.
core::Text WithPoint(uint64_t scaled, int decimals) {
    std::string digits = std::to_string(scaled);
    if (decimals > 0) {
        const auto d = static_cast<size_t>(decimals);
        if (digits.size() <= d) digits.insert(0, d + 1 - digits.size(), '0');
        digits.insert(digits.size() - d, 1, '.');
    }
    return core::WidenBytes(digits);
}

// The frequency in its unit (3 * `unit_digits` hertz digits to a unit)
// rounded half up to `decimals` decimals, from the whole hertz.
core::Text RoundedFrequency(uint64_t hertz, int unit_digits, int decimals) {
    if (decimals >= unit_digits)
        return WithPoint(hertz * PowerOfTen(decimals - unit_digits), decimals);
    const uint64_t step = PowerOfTen(unit_digits - decimals);
    return WithPoint(hertz / step + (hertz % step >= step / 2 ? 1 : 0), decimals);
}

// The number of decimals of the number a form starts with.
int DecimalsOf(const core::Text& form) {
    const size_t point = form.find(u'.');
    if (point == core::Text::npos) return 0;
    size_t end = point + 1;
    while (end < form.size() && form[end] >= u'0' && form[end] <= u'9') ++end;
    return static_cast<int>(end - point - 1);
}

core::ValueForms FrequencyFormsFrom(core::Text first, uint64_t hertz, bool with_unit) {
    const uint32_t unit = FrequencyUnitIndex(hertz);
    const int unit_digits = 3 * static_cast<int>(unit);
    const core::Text tail = with_unit ? u" " + FrequencyUnitName(unit) : core::Text();
    std::vector<core::Text> forms{std::move(first)};
    for (int d = DecimalsOf(forms.front()) - 1; d >= 0; --d)
        forms.push_back(RoundedFrequency(hertz, unit_digits, d) + tail);
    return core::ValueForms(std::move(forms));
}

bool ReadsZero(const core::Text& number) {
    return std::none_of(number.begin(), number.end(),
                        [](char16_t c) { return c >= u'1' && c <= u'9'; });
}

// "1.000e+07" as "1.000e7", "1.0e-10" as it is.
core::Text ExponentText(double magnitude, int decimals) {
    core::Text t = core::FormatText("%.*e", decimals, magnitude);
    const size_t e = t.find(u'e');
    if (e == core::Text::npos) return t;
    size_t digits = e + 1;
    if (t[digits] == u'+')
        t.erase(digits, 1);
    else if (t[digits] == u'-')
        ++digits;
    while (digits + 1 < t.size() && t[digits] == u'0') t.erase(digits, 1);
    return t;
}

// The numbers of a watt or volt level's magnitude, most digits first.
std::vector<core::Text> LinearNumbers(double magnitude) {
    if (!(magnitude > kZeroLevel)) return {u"0.0"};
    std::vector<core::Text> numbers;
    if (magnitude < kLargestFixed) {
        const double e = std::floor(std::log10(magnitude));
        const int most =
            e >= 0.0 && e <= 2.0 ? kLevelDecimals - static_cast<int>(e) : kLevelDecimals;
        for (int d = most; d >= 0; --d) {
            core::Text number = core::FormatText("%.*f", d, magnitude);
            if (ReadsZero(number)) break;
            numbers.push_back(std::move(number));
        }
    }
    // The exponent form where the fixed one cannot read true, or is longer.
    for (int d = kExponentDecimals; d >= 0; --d) {
        core::Text number = ExponentText(magnitude, d);
        if (numbers.empty() || number.size() < numbers.back().size())
            numbers.push_back(std::move(number));
    }
    return numbers;
}

// The numbers of a level in a unit of decibels or a ratio: FormatLevel's,
// then with each fewer decimal.
std::vector<core::Text> RatioNumbers(double value, uint32_t unit) {
    std::vector<core::Text> numbers{FormatLevel(value, unit, false, false, true, false)};
    if (numbers.front().empty()) return numbers;
    const bool log_level = unit == UNIT_DBM || unit == UNIT_DBUV_M2 || unit == UNIT_DBUV ||
                           unit == UNIT_DBMV || unit == UNIT_DBV || unit == UNIT_UV_M2 ||
                           unit == UNIT_RETURN_LOSS;
    // The value FormatLevel rounds from; a plus sign where it writes one.
    const double shown = log_level ? static_cast<double>(static_cast<float>(value)) : value;
    const bool plus = numbers.front().front() == u'+';
    for (int d = DecimalsOf(numbers.front()) - 1; d >= 0; --d)
        numbers.push_back(core::FormatText(plus ? "%+.*f" : "%.*f", d, shown));
    return numbers;
}

}  // namespace

core::ValueForms FrequencyForms(uint64_t hertz, bool with_unit) {
    return FrequencyFormsFrom(FormatValue(hertz, 0, false, with_unit, false, 0), hertz, with_unit);
}

core::ValueForms FrequencyForms(uint64_t hertz, bool with_unit, uint32_t decimals) {
    return FrequencyFormsFrom(FormatValue(hertz, 0, false, with_unit, true, decimals), hertz,
                              with_unit);
}

core::ValueForms LevelForms(double value, uint32_t unit, bool with_unit, bool blank_before_unit) {
    core::Text tail;
    if (with_unit) tail = (blank_before_unit ? u" " : u"") + UnitName(unit);
    std::vector<core::Text> numbers;
    core::Text sign;
    if (IsLinearLevelUnit(unit)) {
        if (value < 0.0 && -value > kZeroLevel) sign = u"-";
        numbers = LinearNumbers(std::fabs(value));
    } else {
        numbers = RatioNumbers(value, unit);
    }
    for (core::Text& n : numbers) n = sign + n + tail;
    return core::ValueForms(std::move(numbers));
}
