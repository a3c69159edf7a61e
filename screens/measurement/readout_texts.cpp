#include "screens/measurement/readout_texts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>

#include "core/res_string.h"
#include "core/units.h"
#include "widgets/text_shorten.h"

namespace readout_texts {

namespace {
constexpr uint32_t kIdMaxHold = 801;
constexpr uint32_t kIdMinHold = 64456;
constexpr uint32_t kIdAverage = 61340;
constexpr uint32_t kIdClearWrite = 61288;
constexpr uint32_t kIdThreshold = 681;
constexpr uint32_t kIdPass = 61344;
constexpr uint32_t kIdFail = 61343;
constexpr uint32_t kIdSingle = 244;
constexpr uint32_t kIdContinuous = 243;
constexpr uint32_t kIdSourceInternal = 552;
constexpr uint32_t kIdSourceExternal = 246;
constexpr uint32_t kIdSourceVideo = 245;
constexpr int32_t kSourcesPerGroup = 3;
constexpr int32_t kDemodFirst = 1;
constexpr int32_t kDemodLast = 5;
constexpr int32_t kDemodDefault = 2;

// A value rounded once to the decimals it is shown with; a value that
// rounds to zero is shown as zero, never as "-0.0".
double RoundedForShow(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    const double rounded = std::round(value * scale) / scale;
    return rounded == 0.0 ? 0.0 : rounded;
}

core::Text Upper(core::Text text) {
    for (char16_t& c : text)
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    return text;
}
}  // namespace

core::Text BandwidthModeSuffix(uint32_t mode) {
    return mode == 0 ? u"(A)" : u"(M)";
}

core::Text AttenuationText(double db, int32_t mode) {
    return core::FormatText("%d dB", static_cast<int>(db)) + (mode == 0 ? u"(A)" : u"(M)");
}

double PowerRatioDb(double power, double offset, uint64_t divisor) {
    if (divisor == 0 || power <= kNotMeasuredPower) return kNotMeasuredPower;
    const double ratio = std::pow(10.0, (power + offset) * 0.1) / static_cast<double>(divisor);
    if (!(ratio > 0.0)) return kNotMeasuredPower;
    return 10.0 * std::log10(ratio);
}

core::Text ChannelPowerText(double power, double offset, uint32_t unit) {
    if (power <= kNotMeasuredPower) return u"N/A";
    const char* format = power > 0.0 ? "% +6.3f" : "% 6.3f";
    return core::FormatText(format, power + offset) + u" " + UnitName(unit);
}

core::Text PowerDensityText(double power, double offset, uint64_t width_hz, uint32_t unit) {
    if (width_hz == 0 || static_cast<double>(width_hz) == kNotMeasured || power == kNotMeasured ||
        power <= kNotMeasuredPower)
        return {};
    const double density = PowerRatioDb(power, offset, width_hz);
    return core::FormatText("% 6.1f", density) + u" " + UnitName(unit) + u"/Hz";
}

core::Text AdjacentRatioText(float ratio) {
    const char* format = ratio > 0.0f ? "% +4.1f" : "% 4.1f";
    return core::FormatText(format, static_cast<double>(ratio)) + u" " + UnitName(UNIT_RETURN_LOSS);
}

int32_t CorrectDemodType(int32_t type) {
    return type < kDemodFirst || type > kDemodLast ? kDemodDefault : type;
}

core::Text DemodTypeName(int32_t type) {
    static constexpr const char16_t* kNames[] = {u"AM", u"WBand FM", u"NBand FM", u"Upper SSB",
                                                 u"Lower SSB"};
    return kNames[CorrectDemodType(type) - kDemodFirst];
}

core::Text CarrierLevelText(double level_dbm, uint32_t unit) {
    if (level_dbm <= kNoCarrierLevel) return {};
    const bool dbm = unit == UNIT_DBM;
    const double shown = RoundedForShow(ConvertPowerUnit(level_dbm, unit, UNIT_DBM), dbm ? 3 : 1);
    return core::FormatText(dbm ? "% 6.3f" : "% 4.1f", shown) + u" " + UnitName(unit);
}

core::Text CarrierRatioText(double ratio_db) {
    if (ratio_db <= kNoCarrierLevel) return {};
    return core::FormatText("% 4.1f", RoundedForShow(ratio_db, 1)) + u" dB";
}

namespace {
// The first number of `text` from `from` on that has decimals: where it
// starts and how long it is; npos when there is none.
std::pair<size_t, size_t> DecimalNumberAt(const core::Text& text, size_t from) {
    const auto digit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    for (size_t i = from; i < text.size(); ++i) {
        if (!digit(text[i])) continue;
        size_t start = i > 0 && (text[i - 1] == u'-' || text[i - 1] == u'+') ? i - 1 : i;
        size_t end = i;
        while (end < text.size() && digit(text[end])) ++end;
        if (end + 1 < text.size() && text[end] == u'.' && digit(text[end + 1])) {
            ++end;
            while (end < text.size() && digit(text[end])) ++end;
            return {start, end - start};
        }
        i = end;
    }
    return {core::Text::npos, 0};
}

core::Text WithoutBlanks(core::Text text) {
    std::erase(text, u' ');
    return text;
}

// The level's unit, between the level and the "/" before the position,
// gives way to its short name when it has one ("Rho" for "Refl. Coeff.").
void ShortenLevelUnit(core::Text& text, size_t colon) {
    const auto [at, length] = DecimalNumberAt(text, colon + 1);
    if (at == core::Text::npos) return;
    const size_t unit = at + length, slash = text.find(u'/', unit);
    if (slash == core::Text::npos) return;
    const core::Text name = text.substr(unit, slash - unit);
    for (uint32_t code = UNIT_RETURN_LOSS; code <= UNIT_REFL_PERCENT; ++code) {
        if (WithoutBlanks(UnitName(code)) != name) continue;
        const core::Text shorter = WithoutBlanks(ShortUnitName(code));
        if (shorter.size() < name.size()) text.replace(unit, slash - unit, shorter);
        return;
    }
}

// The position's decimals that are trailing zeros go: its value stays
// ("1.963000GHz" reads "1.963GHz").
void DropPositionZeros(core::Text& text, size_t colon) {
    const size_t slash = text.find(u'/', colon);
    if (slash == core::Text::npos) return;
    const auto [at, length] = DecimalNumberAt(text, slash + 1);
    if (at == core::Text::npos) return;
    size_t end = at + length;
    while (text[end - 1] == u'0') --end;
    if (text[end - 1] == u'.') --end;
    text.erase(end, at + length - end);
}
}  // namespace

core::Text ActiveMarkerText(const core::Text& readout) {
    return ActiveMarkerText(readout,
                            [](const core::Text& t) { return t.size() <= kActiveMarkerChars; });
}

core::Text ActiveMarkerText(const core::Text& readout, const TextFits& fits) {
    core::Text text = !readout.empty() && readout.front() == u'M' ? readout : u"M" + readout;
    if (fits(text)) return text;
    // Too long for the field, the text is shortened as it still reads: the
    // blanks between numbers and their units go, then a long level unit
    // gives way to its short name, then the position's trailing zeros, then
    // the level's last decimals (rounded); the position keeps its digits.
    std::erase(text, u' ');
    const size_t colon = text.find(u':');
    if (colon != core::Text::npos && !fits(text)) ShortenLevelUnit(text, colon);
    if (colon != core::Text::npos && !fits(text)) DropPositionZeros(text, colon);
    while (!fits(text) && colon != core::Text::npos) {
        const auto [at, length] = DecimalNumberAt(text, colon + 1);
        if (at == core::Text::npos || at > text.find(u'/', colon)) break;
        const core::Text number = text.substr(at, length);
        const size_t decimals = length - number.find(u'.') - 1;
        std::string ascii(number.begin(), number.end());
        const core::Text shorter =
            core::FormatText("%.*f", static_cast<int>(decimals) - 1, std::stod(ascii));
        text.replace(at, length, shorter);
    }
    // Still too long (a position with many digits): the finest digits of
    // what is left go, the units stay.
    return ShortenWith(text, fits);
}

LimitField LimitTestField(bool upper_on, bool lower_on, bool failed) {
    if (!upper_on && !lower_on) return {};
    LimitField field;
    field.label = kIdThreshold;
    field.text = Upper(LoadResString(failed ? kIdFail : kIdPass));
    field.colour = failed ? kFailColour : kPassColour;
    return field;
}

core::Text TraceModeText(int32_t hold_mode, bool averaging, uint32_t averaged, uint32_t count) {
    if (hold_mode == 1) return LoadResString(kIdMaxHold);
    if (hold_mode == 2) return LoadResString(kIdMinHold);
    if (averaging)
        return LoadResString(kIdAverage) + u" " + core::FormatText("%u", averaged) + u"/" +
               core::FormatText("%u", count);
    return LoadResString(kIdClearWrite);
}

uint32_t SweepModeNameId(int32_t trigger_mode) {
    return trigger_mode >= kSourcesPerGroup ? kIdContinuous : kIdSingle;
}

uint32_t TriggerSourceNameId(int32_t trigger_mode) {
    switch (trigger_mode < 0 ? 0 : trigger_mode % kSourcesPerGroup) {
        case 1:
            return kIdSourceExternal;
        case 2:
            return kIdSourceVideo;
        default:
            return kIdSourceInternal;
    }
}

}  // namespace readout_texts
