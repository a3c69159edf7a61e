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

}  // namespace

core::ValueForms FrequencyFormsFrom(core::Text first, uint64_t hertz, bool with_unit) {
    const uint32_t unit = FrequencyUnitIndex(hertz);
    const int unit_digits = 3 * static_cast<int>(unit);
    const core::Text tail = with_unit ? u" " + FrequencyUnitName(unit) : core::Text();
    std::vector<core::Text> forms{std::move(first)};
    for (int d = DecimalsOf(forms.front()) - 1; d >= 0; --d)
        forms.push_back(RoundedFrequency(hertz, unit_digits, d) + tail);
    return core::ValueForms(std::move(forms));
}

namespace {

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

// The numbers of a watt or volt level's magnitude, most digits first; only
// exponent forms without `fixed`.
std::vector<core::Text> LinearNumbers(double magnitude, bool fixed) {
    if (!(magnitude > kZeroLevel)) return {u"0.0"};
    std::vector<core::Text> numbers;
    if (fixed && magnitude < kLargestFixed) {
        double e = std::floor(std::log10(magnitude));
        const auto decimals = [](double exponent) {
            return exponent >= 0.0 && exponent <= 2.0 ? kLevelDecimals - static_cast<int>(exponent)
                                                      : kLevelDecimals;
        };
        // A magnitude that its digits round up to the next power of ten
        // takes that power's digits ("10.00", not "10.000").
        if (std::round(magnitude * std::pow(10.0, decimals(e))) >=
            std::pow(10.0, e + 1 + decimals(e)))
            e += 1.0;
        const int most = decimals(e);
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

std::vector<std::vector<core::Text>> FrequencyRowForms(std::span<const uint64_t> hertz,
                                                       bool with_unit) {
    constexpr int kFinestPower = 0, kCoarsestPower = 9;
    // The finest resolution that shows every value whole: 10^k hertz with
    // k the fewest trailing zeros among them.
    int exact = kCoarsestPower;
    for (uint64_t hz : hertz) {
        int zeros = 0;
        for (uint64_t v = hz; v != 0 && v % 10 == 0 && zeros < kCoarsestPower; v /= 10) ++zeros;
        if (hz != 0) exact = std::min(exact, zeros);
    }
    const auto rounded = [](uint64_t hz, int power) {
        const uint64_t step = PowerOfTen(power);
        return hz / step * step + (hz % step >= step / 2 ? step : 0);
    };
    const auto level = [&](int power) {
        std::vector<core::Text> texts;
        for (uint64_t hz : hertz) {
            const uint32_t unit = FrequencyUnitIndex(hz);
            const int unit_digits = 3 * static_cast<int>(unit);
            // As FormatValue writes them: a unit above hertz keeps a decimal.
            const int decimals = std::max(unit == FREQ_HZ ? 0 : 1, unit_digits - power);
            const core::Text tail = with_unit ? u" " + FrequencyUnitName(unit) : core::Text();
            texts.push_back(RoundedFrequency(hz, unit_digits, std::min(decimals, unit_digits)) +
                            tail);
        }
        return texts;
    };
    // Values that differ still differ when rounded.
    const auto tells_apart = [&](int power) {
        for (size_t i = 0; i < hertz.size(); ++i)
            for (size_t j = i + 1; j < hertz.size(); ++j)
                if (hertz[i] != hertz[j] && rounded(hertz[i], power) == rounded(hertz[j], power))
                    return false;
        return true;
    };
    std::vector<std::vector<core::Text>> levels{level(std::max(exact, kFinestPower))};
    for (int power = exact + 1; power <= kCoarsestPower && tells_apart(power); ++power) {
        std::vector<core::Text> next = level(power);
        if (next != levels.back()) levels.push_back(std::move(next));
    }
    return levels;
}

namespace {

core::ValueForms LevelFormsOf(double value, uint32_t unit, bool with_unit, bool blank_before_unit,
                              bool fixed) {
    core::Text tail;
    if (with_unit) tail = (blank_before_unit ? u" " : u"") + UnitName(unit);
    std::vector<core::Text> numbers;
    core::Text sign;
    if (IsLinearLevelUnit(unit)) {
        if (value < 0.0 && -value > kZeroLevel) sign = u"-";
        numbers = LinearNumbers(std::fabs(value), fixed);
    } else {
        numbers = RatioNumbers(value, unit);
    }
    for (core::Text& n : numbers) n = sign + n + tail;
    return core::ValueForms(std::move(numbers));
}

}  // namespace

core::ValueForms LevelForms(double value, uint32_t unit, bool with_unit, bool blank_before_unit) {
    return LevelFormsOf(value, unit, with_unit, blank_before_unit, true);
}

core::ValueForms LevelFormsInOwnDecade(double value, uint32_t unit, bool with_unit,
                                       bool blank_before_unit) {
    if (!IsLinearLevelUnit(unit)) return LevelForms(value, unit, with_unit, blank_before_unit);
    const bool negative = value < 0.0;
    uint32_t own = unit;
    const double shown = ToOwnDecade(negative ? -value : value, own);
    // Below 1 even in the smallest decade, fixed digits would be few or
    // none: its digits read in exponent form ("6.607e-3fW").
    const bool smallest = own == UNIT_FW || own == UNIT_FV;
    return LevelFormsOf(negative ? -shown : shown, own, with_unit, blank_before_unit,
                        !(smallest && shown > 0.0 && shown < 1.0));
}

namespace {

// The units whose levels are decibels: their differences are in dB.
bool IsDecibelLevelUnit(uint32_t unit) {
    return unit == UNIT_DBM || unit == UNIT_DBUV || unit == UNIT_DBMV || unit == UNIT_DBV ||
           unit == UNIT_DBUV_M2 || unit == UNIT_UV_M2;
}

}  // namespace

core::ValueForms LevelDifferenceForms(double difference, uint32_t unit, bool blank_before_unit) {
    const double magnitude = std::abs(difference);
    const bool decibels = IsDecibelLevelUnit(unit);
    const core::ValueForms unsigned_forms =
        IsLinearLevelUnit(unit) ? LevelFormsInOwnDecade(magnitude, unit, true, blank_before_unit)
                                : LevelForms(magnitude, unit, !decibels, blank_before_unit);
    const core::Text sign = difference < 0.0 ? u"-" : u"+";
    const core::Text tail =
        decibels ? (blank_before_unit ? u" " : u"") + UnitName(UNIT_DB) : core::Text();
    std::vector<core::Text> forms;
    for (core::Text form : unsigned_forms.All()) {
        if (!form.empty() && form.front() == u'+') form.erase(0, 1);
        const size_t unit_at = std::min(form.find(u' '), form.size());
        const bool zero = ReadsZero(form.substr(0, std::min(unit_at, form.find(u'e'))));
        forms.push_back((zero || std::isnan(difference) ? core::Text() : sign) + form + tail);
    }
    return core::ValueForms(std::move(forms));
}

core::Text FormatLevelInOwnDecade(double value, uint32_t unit, bool with_unit,
                                  bool blank_before_unit) {
    return LevelFormsInOwnDecade(value, unit, with_unit, blank_before_unit).Longest();
}

core::Text FormatLevelDifference(double difference, uint32_t unit, bool blank_before_unit) {
    return LevelDifferenceForms(difference, unit, blank_before_unit).Longest();
}
