// The forms of a value: each rounded once from the value, from the most
// digits to the fewest, always with the unit.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/units.h"
#include "core/value_forms.h"
#include "platform/text/utf.h"

namespace {

std::vector<std::string> Utf8(const core::ValueForms& forms) {
    std::vector<std::string> out;
    for (const core::Text& f : forms.All()) out.push_back(plat::to_utf8(f));
    return out;
}

using Forms = std::vector<std::string>;

TEST(ValueForms, AFrequencyIsRoundedOnceFromItsHertzToEachFewerDecimal) {
    // 499 rounds up at seven decimals but down at six.
    EXPECT_EQ(Utf8(FrequencyForms(3'000'000'499, true)),
              (Forms{"3.000000499 GHz", "3.00000050 GHz", "3.0000005 GHz", "3.000000 GHz",
                     "3.00000 GHz", "3.0000 GHz", "3.000 GHz", "3.00 GHz", "3.0 GHz", "3 GHz"}));
    // A half at the last digit kept goes up, whatever its binary fraction.
    EXPECT_EQ(Utf8(FrequencyForms(2'500'000'050, false)),
              (Forms{"2.50000005", "2.5000001", "2.500000", "2.50000", "2.5000", "2.500", "2.50",
                     "2.5", "3"}));
    EXPECT_EQ(Utf8(FrequencyForms(999'999'999, true))[3], "1000.000 MHz");
    EXPECT_EQ(Utf8(FrequencyForms(1'000, true)), (Forms{"1.0 kHz", "1 kHz"}));
    EXPECT_EQ(Utf8(FrequencyForms(999, true)),
              (Forms{"999.000 Hz", "999.00 Hz", "999.0 Hz", "999 Hz"}));
    EXPECT_EQ(Utf8(FrequencyForms(2'400'000'000, true, 3)),
              (Forms{"2.400 GHz", "2.40 GHz", "2.4 GHz", "2 GHz"}));
}

TEST(ValueForms, ALevelKeepsItsUnitAndReadsTrueInEveryForm) {
    struct Case {
        double value;
        uint32_t unit;
        Forms want;
    };
    const Case cases[] = {
        // 1 W in volts at 50 ohm: sqrt(50) = 7.0710678...
        {7.0710678118654755, UNIT_V, {"7.071 V", "7.07 V", "7.1 V", "7 V"}},
        {2.2360679774997898, UNIT_V, {"2.236 V", "2.24 V", "2.2 V", "2 V"}},
        {12.34, UNIT_DBM, {"+12.3 dBm", "+12 dBm"}},
        {-3.14, UNIT_DBM, {"-3.1 dBm", "-3 dBm"}},
        {126.99, UNIT_DBUV, {"126.990 dBµV", "126.99 dBµV", "127.0 dBµV", "127 dBµV"}},
        {0.0123, UNIT_W, {"0.012 W", "0.01 W"}},
        {0.0, UNIT_W, {"0.0 W"}},
        // Too large or too small for fixed digits: exponent forms.
        {1e25, UNIT_W, {"1.000e25 W", "1.00e25 W", "1.0e25 W", "1e25 W"}},
        {-1e25, UNIT_W, {"-1.000e25 W", "-1.00e25 W", "-1.0e25 W", "-1e25 W"}},
        {1e-25, UNIT_W, {"1.000e-25 W", "1.00e-25 W", "1.0e-25 W", "1e-25 W"}},
        {-1e-25, UNIT_W, {"-1.000e-25 W", "-1.00e-25 W", "-1.0e-25 W", "-1e-25 W"}},
        {1.2346e-4, UNIT_FW, {"1.235e-4 fW", "1.23e-4 fW", "1.2e-4 fW", "1e-4 fW"}},
        {999999.7,
         UNIT_KW,
         {"999999.700 kW", "999999.70 kW", "999999.7 kW", "1000000 kW", "1.00e6 kW", "1.0e6 kW",
          "1e6 kW"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(Utf8(LevelForms(c.value, c.unit, true, true)), c.want);
    }
    // The first form is the level's own text.
    EXPECT_EQ(LevelForms(23.45, UNIT_DB, true, false).Longest(),
              FormatLevel(23.45, UNIT_DB, true, false, true, false));
}

// A marker's watt level in the decade of its own size, from its dBm (P =
// 1 mW x 10^(dBm/10)): far below a femtowatt it keeps four digits in
// exponent form; a difference carries its sign on every form that does not
// read zero.
TEST(ValueForms, AWattLevelBelowAFemtowattKeepsItsDigits) {
    const auto watts = [](double dbm) { return 1e-3 * std::pow(10.0, dbm / 10.0); };
    struct Case {
        double dbm;
        Forms want;
    };
    const Case cases[] = {
        {-141.8, {"6.607e-3fW", "6.61e-3fW", "6.6e-3fW", "7e-3fW"}},
        {-201.9, {"6.457e-9fW", "6.46e-9fW", "6.5e-9fW", "6e-9fW"}},
        {-57.0, {"1.995nW", "2.00nW", "2.0nW", "2nW"}},
        // Given in kW, +105 dBm is 31622.776601... kW.
        {105.0, {"31622.777kW", "31622.78kW", "31622.8kW", "31623kW", "3e4kW"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dbm);
        const double kw = watts(c.dbm) / 1e3;
        EXPECT_EQ(Utf8(LevelFormsInOwnDecade(kw, UNIT_KW, true, false)), c.want);
    }
    EXPECT_EQ(Utf8(LevelDifferenceForms(-watts(-141.8) / 1e-3, UNIT_MW, false)),
              Forms({"-6.607e-3fW", "-6.61e-3fW", "-6.6e-3fW", "-7e-3fW"}));
    EXPECT_EQ(Utf8(LevelDifferenceForms(0.04, UNIT_DBM, false)), Forms({"0.0dB", "0dB"}));
    EXPECT_EQ(Utf8(LevelDifferenceForms(0.6, UNIT_DBM, false)), Forms({"+0.6dB", "+1dB"}));
}

TEST(ValueForms, TheFirstFormThatFitsIsShownAndTheShortestWhenNoneFits) {
    const core::ValueForms forms = FrequencyForms(3'000'000'499, true).Around(u"Stop ", u"");
    const auto at_most = [](size_t n) {
        return [n](const core::Text& t) { return t.size() <= n; };
    };
    EXPECT_EQ(forms.FirstFitting(at_most(100)), u"Stop 3.000000499 GHz");
    EXPECT_EQ(forms.FirstFitting(at_most(18)), u"Stop 3.0000005 GHz");
    EXPECT_EQ(forms.FirstFitting(at_most(3)), u"Stop 3 GHz");
    EXPECT_EQ(core::ValueForms(u"name").FirstFitting(at_most(1)), u"name");
}

}  // namespace
