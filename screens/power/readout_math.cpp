#include "screens/power/readout_math.h"

#include <cmath>
#include <iterator>

namespace power_readout {

namespace {

// The decade loops stay inside these bounds whatever the reading: the watt
// units reach from attowatts (the not-measured value) to terawatts.
constexpr float kLowestScale = 1e-18f;
constexpr float kHighestScale = 1e15f;
// A decade that float arithmetic made a little off counts as itself.
constexpr double kTolerance = 1e-5;
// A power shown against a full scale far below it (a fixed 1 W scale) takes
// its own unit from this number of the scale's unit on.
constexpr double kMostDigits = 10000;

struct UnitBand {
    double bottom;  // the band holds powers from here up to the next band's bottom
    double factor;
    const char16_t* text;
};

// From the largest; the last band takes everything below.
constexpr UnitBand kBands[] = {
    {1e12, 1e-12, u" TW "}, {1e9, 1e-9, u" GW "},   {1e6, 1e-6, u" MW "},      {1e3, 1e-3, u" kW "},
    {1, 1, u" W   "},       {1e-3, 1e3, u" mW "},   {1e-6, 1e6, u" \u00b5W "}, {1e-9, 1e9, u" nW "},
    {1e-12, 1e12, u" pW "}, {1e-15, 1e15, u" fW "}, {0, 1e18, u" aW "},
};
constexpr size_t kMilliwatts = 5;

// The band whose bottom `p` reaches: the unit the range captions use.
const UnitBand& BandFrom(double p) {
    for (const UnitBand& b : kBands)
        if (p * (1 + kTolerance) >= b.bottom) return b;
    return kBands[std::size(kBands) - 1];
}

// UnitText's bands: from a milliwatt up a band holds its top and not its
// bottom (1 W reads in mW, 1 kW in W), below one its bottom.
const UnitBand& BandOf(float full_scale) {
    const double p = full_scale, below = p * (1 - kTolerance);
    if (below <= 1) {
        const UnitBand& b = BandFrom(p);
        return b.bottom >= 1 ? kBands[kMilliwatts] : b;
    }
    for (const UnitBand& b : kBands)
        if (below > b.bottom) return b;
    return kBands[kMilliwatts];
}

// `value` times `factor`, with two, one or no decimals.
core::Text ScaledNumber(double factor, float value) {
    const double s = static_cast<double>(static_cast<float>(value * factor));
    const char* format = s + 0.5 <= 10 ? "%0.2f" : s + 0.5 <= 100 ? "%0.1f" : "%0.0f";
    return core::FormatText(format, s);
}

}  // namespace

float DecadeFullScale(float x, float base) {
    if (!(x > 0) || !std::isfinite(x)) return base;
    if (x > base) {
        float p = base;
        while (x > p && p < kHighestScale) p *= 10.0f;
        return p;
    }
    if (x < base / 10.0f) {
        float p = base / 10.0f;
        while (x < p / 10.0f && p > kLowestScale) p /= 10.0f;
        return p;
    }
    return base;
}

core::Text UnitText(float full_scale) {
    return BandOf(full_scale).text;
}

core::Text ScaleText(float full_scale, float value) {
    return ScaledNumber(BandOf(full_scale).factor, value);
}

PowerText PowerInScale(float full_scale, float watts) {
    const UnitBand* band = &BandOf(full_scale);
    const double number = watts * band->factor;
    if (watts > 0 && std::isfinite(watts) && (number < 1.0 || number >= kMostDigits))
        band = &BandFrom(watts);
    return {ScaledNumber(band->factor, watts), band->text};
}

core::Text PowerWithUnit(float full_scale, float watts) {
    PowerText p = PowerInScale(full_scale, watts);
    return p.value + p.unit;
}

core::Text WattsToDbmText(float watts, bool with_unit) {
    if (!(watts > 0)) return with_unit ? u"N/A\n\r" : u"N/A";
    const double dbm = 10.0 * std::log10(static_cast<double>(watts)) + 30.0;
    return core::FormatText("%0.1f", static_cast<double>(static_cast<float>(dbm))) +
           (with_unit ? u" dBm\n\r" : u"");
}

core::Text RangeCaption(float p) {
    const UnitBand& band = BandFrom(p);
    return core::FormatText("%0.0f ", static_cast<double>(static_cast<float>(p * band.factor))) +
           band.text + u"\n";
}

core::Text MatchOffsetText(float coupling_offset_db) {
    const float loss = coupling_offset_db == 0 ? 0.0f : -coupling_offset_db;
    return core::FormatText("%0.1f dB", double(loss));
}

Reflection ComputeReflection(double forward_w, double reflected_w, double offset_db) {
    Reflection r;
    if (!(forward_w > 0) || !(reflected_w > 0)) return r;
    const double pr =
        std::pow(10.0, ((10.0 * std::log10(reflected_w) + 30.0) - offset_db - 30.0) * 0.1);
    const double pf =
        std::pow(10.0, ((10.0 * std::log10(forward_w) + 30.0) + offset_db - 30.0) * 0.1);
    r.valid = true;
    r.q = pr / pf;
    r.rho = std::sqrt(r.q);
    r.vswr_valid = r.rho < 1.0;
    if (r.vswr_valid) r.vswr = (1.0 + r.rho) / (1.0 - r.rho);
    r.return_loss = 10.0 * std::log10(r.q);
    r.efficiency = (1.0 - r.q) * 100.0;
    r.reflected_pct = 100.0 - r.efficiency;
    return r;
}

core::Text DutyText(float percent, bool manual) {
    const core::Text number =
        percent == 100.0f ? core::Text(u"100") : core::FormatText("%0.1f", double(percent));
    return number + (manual ? u" % (M)" : u" % (A)");
}

core::Text FilterText(float code) {
    const core::Text digits = core::FormatText("%0.0f", double(code));
    if (digits == u"400") return u"400 kHz";
    if (digits == u"4500") return u"4.5 kHz";
    return u"10 MHz";
}

}  // namespace power_readout
