// The spectrum analyzer's markers in watts and volts, in the program of this
// process on the simulated board: a marker on a carrier far below the
// reference reads the carrier's level with its own prefix, as the closed
// form of the scene's level says (P = 1 mW x 10^(dBm/10), U = sqrt(P x
// 50 ohm)), not "0.000mW" in the reference's prefix.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <regex>
#include <string>

#include "app/tests/product_run.h"
#include "platform/text/utf.h"
#include "widgets/readout_panel.h"
#include "widgets/text_widget.h"

using product_test::ProductRun;

namespace {

// Full span, 705 points: the middle point is 1800 MHz and point 176 is
// 900 MHz exactly, so that both carriers stand on a point.
constexpr double kWeakHz = 1800e6, kWeakDbm = -42.0;
constexpr double kStrongHz = 900e6, kStrongDbm = -23.0;
constexpr char kMarkerScene[] = R"({"signals": [{"frequency_hz": 900e6, "level_dbm": -23},)"
                                R"( {"frequency_hz": 1800e6, "level_dbm": -42}],)"
                                R"( "receiver": {"noise_variation": false}})";

// How far a carrier's marker may read from the scene's level: the noise of
// the full span's wide resolution bandwidth behind the 30 dB attenuation of
// the +20 dBm reference (about -55 dBm) adds 0.2 dB to the weaker one.
constexpr double kMarkerToleranceDb = 0.5;

// A reading "M1:<number><prefix><W|V>/<frequency>" of the active marker
// field: its value in the base unit and its prefix.
struct Reading {
    bool ok = false;
    double base = 0;
    std::string prefix;
    std::string unit;
    std::string text;
};

Reading ParseMarkerField(const std::string& text) {
    Reading r;
    r.text = text;
    static const std::regex form(R"(^M1:(-?[0-9]+\.[0-9]+)(f|p|n|µ|m|k|)(W|V)/.*$)");
    std::smatch m;
    if (!std::regex_match(text, m, form)) return r;
    static const std::pair<const char*, double> kPrefixes[] = {
        {"f", 1e-15}, {"p", 1e-12}, {"n", 1e-9}, {"µ", 1e-6}, {"m", 1e-3}, {"", 1}, {"k", 1e3}};
    for (const auto& [p, factor] : kPrefixes)
        if (m[2] == p) r.base = std::stod(m[1]) * factor;
    r.prefix = m[2];
    r.unit = m[3];
    r.ok = true;
    return r;
}

class MarkerUnits : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(run.ImageOk());
        ASSERT_TRUE(run.Start());
    }

    // The active marker field once it reads the marker at `hz` in `unit`
    // ("W" or "V").
    Reading MarkerReading(const std::string& unit, double hz, double want) {
        Reading r;
        const std::string at = hz == kWeakHz ? "/1.8" : "/900";
        product_test::Eventually([&] {
            run.OnUi([&] {
                CSpecAnMode* s = run.Spectrum();
                if (!s || !s->readout_panel()) return;
                const CTextWidget* cell = s->readout_panel()->GetCell(3, 2);
                if (cell) r = ParseMarkerField(plat::to_utf8(cell->GetValue()));
            });
            // For a sweep after a unit change the marker may still carry a
            // level of the old unit: the reading that settles is the one
            // looked at (a wrong one never settles and fails below).
            if (!(r.ok && r.unit == unit && r.base > 0 && r.text.find(at) != std::string::npos))
                return false;
            const double per_db = unit == "W" ? 10.0 : 20.0;
            return std::abs(per_db * std::log10(r.base / want)) <= kMarkerToleranceDb;
        });
        return r;
    }

    ProductRun run{"celvane-marker-units", kMarkerScene};
};

// The definition of each unit, from the scene's level in dBm.
double WattsOf(double dbm) {
    return 1e-3 * std::pow(10.0, dbm / 10.0);
}
double VoltsOf(double dbm) {
    return std::sqrt(WattsOf(dbm) * 50.0);
}

}  // namespace

TEST_F(MarkerUnits, AMarkerFarBelowTheReferenceReadsItsLevelWithItsOwnPrefix) {
    // The factory reference is +20 dBm (100 mW): the carriers lie 62 and
    // 43 dB below it.
    struct Step {
        const char* keys;  // the unit key, then the marker's move
        const char* unit;
        double hz, dbm;
        const char* prefix;
    };
    const Step steps[] = {
        // Watts (units key 6), M1 on at the middle point: the weak carrier.
        {"key shift+F3\nkey F7\nkey F6\nkey shift+F5\nkey F2\n", "W", kWeakHz, kWeakDbm, "n"},
        // To the peak: the strong carrier, 5.0 µW.
        {"key F3\n", "W", kStrongHz, kStrongDbm, "µ"},
        // Volts (units key 5): 15.8 mV, then the weak carrier's 1.78 mV.
        {"key shift+F3\nkey F7\nkey F5\nkey shift+F5\n", "V", kStrongHz, kStrongDbm, "m"},
        {"key F2\nkey F2\n", "V", kWeakHz, kWeakDbm, "m"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.keys);
        run.Type(s.keys);
        const double want = std::string(s.unit) == "W" ? WattsOf(s.dbm) : VoltsOf(s.dbm);
        const Reading r = MarkerReading(s.unit, s.hz, want);
        ASSERT_TRUE(r.ok) << "the marker field reads \"" << r.text << "\"";
        // Watts are a tenth of a decibel per 2.3 %, volts per 1.2 %.
        const double per_db = std::string(s.unit) == "W" ? 10.0 : 20.0;
        EXPECT_NEAR(per_db * std::log10(r.base / want), 0.0, kMarkerToleranceDb)
            << r.text << " against " << want << " " << s.unit;
        EXPECT_EQ(r.prefix, s.prefix) << r.text;
    }
}

// The sweep cell's text once `done` holds for it, or the last text seen.
std::string SweepCell(ProductRun& run, const std::function<bool(const std::string&)>& done) {
    std::string text;
    run.Await([&] {
        run.OnUi([&] {
            CSpecAnMode* s = run.Spectrum();
            const CTextWidget* cell =
                s && s->readout_panel() ? s->readout_panel()->GetCell(1, 2) : nullptr;
            if (cell) text = plat::to_utf8(cell->GetValue());
        });
        return done(text);
    });
    return text;
}

// The sweep cell names the spectrum analyzer's continuous sweep "C" before
// its measured time, never "S", and shows no time of 0 while it sweeps,
// however short the board's sweeps are.
TEST_F(MarkerUnits, TheSweepCellNamesTheContinuousSweep) {
    const std::string text =
        SweepCell(run, [](const std::string& t) { return t.size() > 2 && t[1] == ','; });
    ASSERT_EQ(text.rfind("C,", 0), 0u) << "the sweep cell reads \"" << text << "\"";
    EXPECT_NE(text, "C,0.0s");
}

// On the program's own clock a board that takes 40 ms for every sweep (the
// scene holds its sweep time there) is shown taking 40 ms: sweeps shorter
// than the cell's reporting interval are timed whole, one after another.
// (The first reading may be a little short: the first sweep is timed from
// its first block.)
TEST(SweepCell, ShowsTheBoardsSweepTime) {
    ProductRun run{"celvane-sweep-cell",
                   R"({"receiver": {"min_sweep_ms": 40, "max_sweep_ms": 40}})", "virtual"};
    ASSERT_TRUE(run.ImageOk());
    ASSERT_TRUE(run.Start());
    EXPECT_EQ(SweepCell(run, [](const std::string& t) { return t == "C,40.0ms"; }), "C,40.0ms");
}
