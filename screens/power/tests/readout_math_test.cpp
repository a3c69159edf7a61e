// The readout's arithmetic and texts against the cases the instrument's
// users see, and the match figures against their closed forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/text/utf.h"
#include "screens/power/readout_math.h"

namespace {

using namespace power_readout;

// Converts a text to UTF-8 so each expectation can be a plain byte string that gtest prints when
// it fails.
std::string U8(const core::Text& t) {
    return plat::to_utf8(t);
}

// A full scale names the unit of its readings: 1 W still reads in mW, as 1000 mW, and only 1.5 W
// switches to W; 1000 W stays W while 1e6 W already reads in kW. Unit texts carry their
// surrounding spaces.
TEST(ReadoutMath, UnitTextByFullScale) {
    const struct {
        float scale;
        const char* text;
    } cases[] = {{0.0001f, " \xC2\xB5W "}, {0.001f, " mW "}, {1.0f, " mW "}, {1.5f, " W   "},
                 {1000.0f, " W   "},       {1e6f, " kW "},   {2e6f, " MW "}};
    for (const auto& c : cases) EXPECT_EQ(U8(UnitText(c.scale)), c.text) << c.scale;
}

// Beyond the milliwatt to megawatt units: every thousand times further
// down or up its own prefix, a decade the float arithmetic made counting as
// itself.
TEST(ReadoutMath, UnitTextReachesFromAttowattsToTerawatts) {
    const struct {
        float scale;
        const char* text;
    } cases[] = {{1e-18f, " aW "}, {1e-16f, " aW "}, {1e-15f, " fW "}, {1e-13f, " fW "},
                 {1e-12f, " pW "}, {1e-9f, " nW "},  {1e-7f, " nW "},  {1e-6f, " \xC2\xB5W "},
                 {1e9f, " MW "},   {1e10f, " GW "},  {1e12f, " GW "},  {1e13f, " TW "}};
    for (const auto& c : cases) EXPECT_EQ(U8(UnitText(c.scale)), c.text) << c.scale;
    // Multiplying by ten in float drifts away from exact decades; each step must pick the same
    // unit as the decade rebuilt in double from its rounded logarithm.
    for (float q = 1e-18f; q < 1e15f; q *= 10.0f) {
        const double exact = std::pow(10.0, std::round(std::log10(double(q))));
        EXPECT_EQ(UnitText(q), UnitText(float(exact))) << exact;
    }
}

// A power above 0 reads its digits whatever the full scale it is shown
// against: from 10 aW to 100 TW, against its own decade's scale, the fixed
// 1 W scale of a peak or burst reading and a scale ten thousand times lower,
// its number times the unit it names is the power within the rounding of
// three digits, and the number lies from 1 to below 10000.
TEST(ReadoutMath, EveryPowerAboveZeroReadsItsDigitsInAUnitThatShowsThem) {
    const std::pair<const char*, double> prefixes[] = {
        {"aW", 1e-18},       {"fW", 1e-15}, {"pW", 1e-12}, {"nW", 1e-9},
        {"\xC2\xB5W", 1e-6}, {"mW", 1e-3},  {"W", 1},      {"kW", 1e3},
        {"MW", 1e6},         {"GW", 1e9},   {"TW", 1e12}};
    // Three mantissas at exponents -17 to 14 cover 1.02e-17 to 7.55e14 W, each read against three
    // full scales.
    for (int e = -17; e <= 14; ++e)
        for (double m : {1.02, 3.33, 7.55}) {
            const double x = m * std::pow(10.0, e);
            const float own = DecadeFullScale(float(x));
            for (float full : {own, 1.0f, own * 1e-4f}) {
                const PowerText p = PowerInScale(full, float(x));
                std::string unit = U8(p.unit);
                // Trimming the padding on both ends leaves a bare unit name to look up in the
                // prefix table.
                unit.erase(0, unit.find_first_not_of(' '));
                unit.erase(unit.find_last_not_of(' ') + 1);
                double factor = 0;
                for (const auto& [name, f] : prefixes)
                    if (unit == name) factor = f;
                // An unknown unit leaves the factor at 0, and the checks below would be
                // meaningless, so the test stops here.
                ASSERT_GT(factor, 0) << "unit '" << unit << "' of " << x;
                const double number = std::stod(U8(p.value));
                // 0.6 percent covers rounding to three significant digits, which is worst at a
                // leading 1: 1.005 shown as 1.00 is about 0.5 percent off.
                EXPECT_NEAR(number * factor, x, x * 0.006) << U8(p.value) << unit << " for " << x;
                EXPECT_GE(number, 1.0) << U8(p.value) << unit << " for " << x;
                EXPECT_LT(number, 10000.0) << U8(p.value) << unit << " for " << x;
                EXPECT_EQ(U8(PowerWithUnit(full, float(x))), U8(p.value) + U8(p.unit));
            }
        }
    // No power: the number of its scale.
    EXPECT_EQ(U8(PowerWithUnit(1.0f, 0.0f)), "0.00 mW ");
}

// The decimals keep three significant digits: the 1 W scale shows 0.5 W as 500 mW and 0.0123 W as
// 12.3 mW, while the 10 W scale shows 9.50 W.
TEST(ReadoutMath, ScaleTextKeepsTwoOneOrNoDecimals) {
    const struct {
        float scale, value;
        const char* text;
    } cases[] = {{1, 0.5f, "500"},    {1, 0.0123f, "12.3"},     {10, 9.5f, "9.50"},
                 {10, 10.0f, "10.0"}, {0.0001f, 5e-5f, "50.0"}, {2e6f, 3e6f, "3.00"}};
    for (const auto& c : cases) EXPECT_EQ(U8(ScaleText(c.scale, c.value)), c.text) << c.value;
}

TEST(ReadoutMath, WattsToDbm) {
    // 1 mW is 0 dBm. The true flag appends a newline and a carriage return, also to N/A, and zero
    // or negative powers read N/A.
    EXPECT_EQ(U8(WattsToDbmText(0.001f, true)), "0.0 dBm\n\r");
    EXPECT_EQ(U8(WattsToDbmText(0, false)), "N/A");
    EXPECT_EQ(U8(WattsToDbmText(-1, true)), "N/A\n\r");
    // 10 W gives 10*log10(10) + 30 = 40 dBm, and 10^-0.3 W gives -3 + 30 = 27 dBm.
    EXPECT_EQ(U8(WattsToDbmText(10, false)), "40.0");
    EXPECT_EQ(U8(WattsToDbmText(std::pow(10.0f, -0.3f), false)), "27.0");
}

// Upward, the scale is the first base times a power of ten at or above the reading: 10 stays 10
// and 10.5 goes to 100. Downward, it drops a decade only while the reading is below a tenth of it:
// 0.1 against base 1 keeps 1, and 0.09 drops to 0.1.
TEST(ReadoutMath, DecadeRule) {
    const struct {
        float x, base, scale;
    } cases[] = {{0.1f, 1, 1},        {0.09f, 1, 0.1f},      {10, 1, 10},
                 {10.5f, 1, 100},     {1.0f, 1, 1},          {0.005f, 1, 0.01f},
                 {0.05f, 0.1f, 0.1f}, {0.005f, 0.1f, 0.01f}, {0.2f, 0.1f, 1}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(DecadeFullScale(c.x, c.base), c.scale) << c.x;
}

// Readings with no decade (zero, negative, NaN, infinite) fall back to the base given, or to 1
// when none is given.
TEST(ReadoutMath, DecadeRuleOfNoReadingIsItsBase) {
    const float inf = std::numeric_limits<float>::infinity();
    for (float x : {0.0f, -0.5f, -1e-9f, std::nanf(""), inf, -inf}) {
        EXPECT_FLOAT_EQ(DecadeFullScale(x), 1.0f) << x;
        EXPECT_FLOAT_EQ(DecadeFullScale(x, 0.1f), 0.1f) << x;
    }
    // Tiny and huge readings end inside the loop's bounds.
    EXPECT_GT(DecadeFullScale(1e-30f), 0.0f);
    EXPECT_LT(DecadeFullScale(1e30f), inf);
}

// The caption is the number, two spaces, the unit text and a newline. Unlike UnitText, which keeps
// 1000 W in W, it reads 1000 W as 1 kW.
TEST(ReadoutMath, RangeCaption) {
    EXPECT_EQ(U8(RangeCaption(0.1f)), "100  mW \n");
    EXPECT_EQ(U8(RangeCaption(0.001f)), "1  mW \n");
    EXPECT_EQ(U8(RangeCaption(0.0001f)), "100  \xC2\xB5W \n");
    EXPECT_EQ(U8(RangeCaption(1000.0f)), "1  kW \n");
    EXPECT_EQ(U8(RangeCaption(10.0f)), "10  W   \n");
    EXPECT_EQ(U8(RangeCaption(1e-12f)), "1  pW \n");
    EXPECT_EQ(U8(RangeCaption(1e-14f)), "10  fW \n");
    EXPECT_EQ(U8(RangeCaption(1e11f)), "100  GW \n");
}

// The offset in dB raises the reflected power and lowers the forward power by the same amount, so
// q moves by twice the offset: at -3 dB, q = 0.01 becomes about 0.0398.
TEST(ReadoutMath, ReflectionFiguresFollowTheirClosedForms) {
    const struct {
        double forward, reflected, offset;
    } cases[] = {{10, 0.1, 0}, {10, 0.1, -3}, {1, 0.25, 0}, {0.01, 1e-5, -1.5}};
    for (const auto& c : cases) {
        const Reflection r = ComputeReflection(c.forward, c.reflected, c.offset);
        const double q =
            c.reflected * std::pow(10, -c.offset / 10) / (c.forward * std::pow(10, c.offset / 10));
        const double rho = std::sqrt(q);
        ASSERT_TRUE(r.valid);
        EXPECT_NEAR(r.q, q, 1e-12);
        EXPECT_NEAR(r.rho, rho, 1e-12);
        EXPECT_NEAR(r.vswr, (1 + rho) / (1 - rho), 1e-9);
        EXPECT_NEAR(r.return_loss, 10 * std::log10(q), 1e-9);
        EXPECT_NEAR(r.efficiency, (1 - q) * 100, 1e-9);
        EXPECT_NEAR(r.reflected_pct, q * 100, 1e-9);
    }
    // The worked case: 10 W forward, 0.1 W reflected.
    const Reflection r = ComputeReflection(10, 0.1, 0);
    // rho = sqrt(0.01) = 0.10, VSWR = 1.1/0.9 = 1.22, return loss = 10*log10(0.01) = -20 dB (kept
    // negative), efficiency 99 percent, 1 percent reflected.
    EXPECT_EQ(U8(core::FormatText("%0.2f %0.2f %0.1f %0.1f %0.1f", r.rho, r.vswr, r.return_loss,
                                  r.efficiency, r.reflected_pct)),
              "0.10 1.22 -20.0 99.0 1.0");
    // At -3 dB, q is about 0.0398 and rho about 0.1995, so VSWR = 1.1995/0.8005, about 1.50, with
    // return loss -14.0 dB.
    const Reflection m = ComputeReflection(10, 0.1, -3);
    EXPECT_EQ(U8(core::FormatText("%0.2f %0.1f %0.1f %0.1f", m.vswr, m.return_loss, m.efficiency,
                                  m.reflected_pct)),
              "1.50 -14.0 96.0 4.0");
}

TEST(ReadoutMath, NoMatchWithoutBothPowersAndNoVswrAtTotalReflection) {
    EXPECT_FALSE(ComputeReflection(0, 0.1, 0).valid);
    EXPECT_FALSE(ComputeReflection(1, 0, 0).valid);
    EXPECT_FALSE(ComputeReflection(1, -0.1, 0).valid);
    // A reflected power at or above the forward power makes rho at least 1, where (1+rho)/(1-rho)
    // has no finite positive value. The result stays valid with the VSWR flagged off, and the
    // return loss is 0 dB or about +3 dB.
    for (double reflected : {1.0, 2.0}) {
        const Reflection r = ComputeReflection(1, reflected, 0);
        EXPECT_TRUE(r.valid);
        EXPECT_FALSE(r.vswr_valid) << reflected;
        EXPECT_NEAR(r.return_loss, 10 * std::log10(reflected), 1e-12);
    }
}

TEST(ReadoutMath, FilterAndDutyTexts) {
    // 400 and 4500 read in kHz as shown, 10000 reads 10 MHz, and 0 gets the same text as 10000.
    EXPECT_EQ(U8(FilterText(400)), "400 kHz");
    EXPECT_EQ(U8(FilterText(4500)), "4.5 kHz");
    EXPECT_EQ(U8(FilterText(10000)), "10 MHz");
    EXPECT_EQ(U8(FilterText(0)), "10 MHz");
    // A full 100 percent duty shows no decimals and other values one; the flag picks M over A.
    EXPECT_EQ(U8(DutyText(100, false)), "100 % (A)");
    EXPECT_EQ(U8(DutyText(100, true)), "100 % (M)");
    EXPECT_EQ(U8(DutyText(50, false)), "50.0 % (A)");
}

// NaN casts to 0, out-of-range values and infinities clamp to the type's limits, a negative value
// into an unsigned type gives 0, and in-range values truncate toward zero (12.9 to 12).
TEST(ReadoutMath, SaturatingCast) {
    EXPECT_EQ(SaturatingCast<int>(std::nan("")), 0);
    EXPECT_EQ(SaturatingCast<int>(1e300), std::numeric_limits<int>::max());
    EXPECT_EQ(SaturatingCast<int>(-1e300), std::numeric_limits<int>::min());
    EXPECT_EQ(SaturatingCast<int>(std::numeric_limits<double>::infinity()),
              std::numeric_limits<int>::max());
    EXPECT_EQ(SaturatingCast<uint16_t>(-5.0), 0);
    EXPECT_EQ(SaturatingCast<int>(12.9), 12);
}

}  // namespace
