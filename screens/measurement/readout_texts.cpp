#include "screens/measurement/readout_texts.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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
    // AM, wide-band FM, narrow-band FM, upper and lower sideband: the names
    // the demodulation key shows, in the language of the screens.
    static constexpr uint32_t kNameIds[] = {64243, 64244, 64245, 64247, 64246};
    return LoadResString(kNameIds[CorrectDemodType(type) - kDemodFirst]);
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

core::Text WithoutBlanks(core::Text text) {
    std::erase(text, u' ');
    return text;
}

// Each form changed by `change`.
core::ValueForms Changed(const core::ValueForms& forms,
                         const std::function<core::Text(core::Text)>& change) {
    std::vector<core::Text> changed;
    for (const core::Text& form : forms.All()) changed.push_back(change(form));
    return core::ValueForms(std::move(changed));
}

// A level whose unit is a long name ends in its short one where it has one
// ("Rho" for "Refl. Coeff.").
core::Text WithShortLevelUnit(core::Text level) {
    for (uint32_t code = UNIT_RETURN_LOSS; code <= UNIT_REFL_PERCENT; ++code) {
        const core::Text name = WithoutBlanks(UnitName(code));
        const core::Text shorter = WithoutBlanks(ShortUnitName(code));
        if (shorter.size() < name.size() && level.ends_with(name)) {
            level.replace(level.size() - name.size(), name.size(), shorter);
            break;
        }
    }
    return level;
}

// A position's decimals that are trailing zeros go: its value stays
// ("1.963000GHz" reads "1.963GHz").
core::Text WithoutTrailingZeros(core::Text position) {
    const size_t point = position.find(u'.');
    if (point == core::Text::npos) return position;
    size_t end = point + 1;
    while (end < position.size() && position[end] >= u'0' && position[end] <= u'9') ++end;
    size_t keep = end;
    while (keep > point + 1 && position[keep - 1] == u'0') --keep;
    if (keep == point + 1) keep = point;
    position.erase(keep, end - keep);
    return position;
}

core::Text Joined(const core::Text& name, const core::Text& level, const core::Text& position) {
    return name + u":" + level + u"/" + position;
}
}  // namespace

core::Text ActiveMarkerText(const MarkerTextParts& parts) {
    return ActiveMarkerText(parts,
                            [](const core::Text& t) { return t.size() <= kActiveMarkerChars; });
}

core::Text ActiveMarkerText(const MarkerTextParts& parts, const TextFits& fits) {
    const core::Text name =
        !parts.name.empty() && parts.name.front() == u'M' ? parts.name : u"M" + parts.name;
    // A marker that has read no level yet shows its name alone.
    if (parts.level.Longest().empty()) return ShortenWith(name, fits);
    core::ValueForms level = parts.level, position = parts.position;
    core::Text text = Joined(name, level.Longest(), position.Longest());
    if (fits(text)) return text;
    // Too long for the field, the text is shortened as it still reads: the
    // blanks between numbers and their units go, then a long level unit
    // gives way to its short name, then the position's trailing zeros, then
    // the level's decimals, then the position's; each form of a value is
    // rounded once, from the value.
    level = Changed(level, WithoutBlanks);
    position = Changed(position, WithoutBlanks);
    text = Joined(name, level.Longest(), position.Longest());
    if (fits(text)) return text;
    level = Changed(level, WithShortLevelUnit);
    text = Joined(name, level.Longest(), position.Longest());
    if (fits(text)) return text;
    // Only the exact form's zeros go: those of a rounded form say to which
    // digit it was rounded.
    {
        std::vector<core::Text> forms{WithoutTrailingZeros(position.Longest())};
        for (const core::Text& p : position.All())
            if (p.size() < forms.front().size()) forms.push_back(p);
        position = core::ValueForms(std::move(forms));
    }
    for (const core::Text& l : level.All()) {
        text = Joined(name, l, position.Longest());
        if (fits(text)) return text;
    }
    for (const core::Text& p : position.All()) {
        text = Joined(name, level.All().back(), p);
        if (fits(text)) return text;
    }
    // Still too long: cut, ending in an ellipsis.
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
