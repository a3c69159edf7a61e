// The spectrum analyzer's markers in watts and volts, in the program of this
// process on the simulated board: a marker on a carrier far below the
// reference reads the carrier's level with its own prefix, as the closed
// form of the scene's level says (P = 1 mW x 10^(dBm/10), U = sqrt(P x
// 50 ohm)), not "0.000mW" in the reference's prefix.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <regex>
#include <string>

#include "app/tests/product_run.h"
#include "core/screen_ids.h"
#include "files/meas_setup.h"
#include "instrument/measurement.h"
#include "platform/text/utf.h"
#include "widgets/graph_panel.h"
#include "widgets/graph_widget.h"
#include "widgets/readout_panel.h"
#include "widgets/text_fit.h"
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

namespace {

// The marker lines the graph of the current screen draws (user-interface
// thread), by marker number 1..6.
std::map<int, std::string> DrawnMarkerLines(CMeasurementBase& screen) {
    std::map<int, std::string> lines;
    const CGraphWidget* graph =
        screen.GetGraphPanel() ? screen.GetGraphPanel()->GetGraph() : nullptr;
    if (!graph) return lines;
    DrawnTexts texts;
    graph->CollectTexts(texts);
    for (const DrawnText& t : texts)
        if (t.where.rfind("marker line ", 0) == 0)
            lines[t.where.back() - '0'] = plat::to_utf8(t.text);
    return lines;
}

std::string ActiveMarkerCell(CMeasurementBase& screen) {
    const CTextWidget* cell =
        screen.readout_panel() ? screen.readout_panel()->GetCell(3, 2) : nullptr;
    return cell ? plat::to_utf8(cell->GetValue()) : std::string();
}

// A delta reading "M3-M1:<sign><number><prefix><unit>/<position>": its value
// in the base unit, prefix and unit.
struct DeltaReading {
    bool ok = false;
    double value = 0;
    std::string number, prefix, unit;
};

DeltaReading ParseDelta(const std::string& text) {
    DeltaReading r;
    static const std::regex form(R"(^ ?M3-M1: ?([+-]?[0-9]+\.[0-9]+)(f|p|n|µ|m|k|)(dB|W|V)/.*$)");
    std::smatch m;
    if (!std::regex_match(text, m, form)) return r;
    static const std::map<std::string, double> kPrefixes = {
        {"f", 1e-15}, {"p", 1e-12}, {"n", 1e-9}, {"µ", 1e-6}, {"m", 1e-3}, {"", 1}, {"k", 1e3}};
    r.number = m[1];
    r.prefix = m[2];
    r.unit = m[3];
    r.value = std::stod(r.number) * kPrefixes.at(r.prefix);
    r.ok = true;
    return r;
}

// The prefix of a value's own size, from its decade.
std::string PrefixOf(double value) {
    const int decade = static_cast<int>(std::floor(std::log10(std::abs(value)) / 3.0));
    static const char* const kNames[] = {"f", "p", "n", "µ", "m", "", "k"};
    return kNames[std::clamp(decade + 5, 0, 6)];
}

}  // namespace

// A delta marker reads the difference of two carriers' levels in every unit
// of the units page, against the definitions of the units (P = 1 mW x
// 10^(dBm/10), U = sqrt(P x 50 ohm)): in dB between decibel levels, in
// watts and volts with the prefix of the difference's own size; a delta of
// nothing reads zero without a sign.
TEST_F(MarkerUnits, ADeltaMarkerReadsTheDifferenceInEveryUnit) {
    // The marker page: M1 on at the middle point (the weak carrier); M2 on
    // there too, delta to M1; M3 on, delta to M1, to the peak (the strong
    // carrier), current.
    run.Type("key shift+F5\nkey F2\nkey F1\nkey F2\nkey F5\nkey F1\nkey F2\nkey F5\n");
    // The peak search steps through the peaks of a sweep processed: one
    // completed after the markers are on.
    int from = -1;
    ASSERT_TRUE(product_test::Eventually([&] {
        bool swept = false;
        run.OnUi([&] {
            CSpecAnMode* s = run.Spectrum();
            if (!s) return;
            if (from < 0 && ActiveMarkerCell(*s).rfind("M3-M1:", 0) == 0)
                from = s->GetCompletedSweeps();
            swept = from >= 0 && s->GetCompletedSweeps() > from;
        });
        return swept;
    }));
    run.Type("key F3\n");
    // The level of a carrier of `dbm` in the unit's base (W, V; dBm for
    // the decibel units, whose differences are all the same dB).
    const std::function<double(double)> kDbm = [](double dbm) { return dbm; };
    const struct {
        int key;           // on the units page
        const char* unit;  // of the difference
        std::function<double(double)> level;
    } units[] = {
        {1, "dB", kDbm}, {2, "dB", kDbm},   {3, "dB", kDbm},
        {4, "dB", kDbm}, {5, "V", VoltsOf}, {6, "W", WattsOf},
    };
    for (const auto& u : units) {
        SCOPED_TRACE("unit key " + std::to_string(u.key));
        run.Type("key shift+F3\nkey F7\nkey F" + std::to_string(u.key) + "\n");
        // Each carrier's level may be off its scene's by the tolerance.
        const double d = kMarkerToleranceDb;
        const double want = u.level(kStrongDbm) - u.level(kWeakDbm);
        const double lo = u.level(kStrongDbm - d) - u.level(kWeakDbm + d);
        const double hi = u.level(kStrongDbm + d) - u.level(kWeakDbm - d);
        DeltaReading r;
        std::string text, zero;
        const bool settled = product_test::Eventually([&] {
            run.OnUi([&] {
                CSpecAnMode* s = run.Spectrum();
                if (!s) return;
                text = ActiveMarkerCell(*s);
                const auto lines = DrawnMarkerLines(*s);
                zero = lines.count(2) ? lines.at(2) : "";
            });
            r = ParseDelta(text);
            return r.ok && r.unit == u.unit && r.value >= lo && r.value <= hi &&
                   text.find("/-900") != std::string::npos;
        });
        EXPECT_TRUE(settled) << "the active marker reads \"" << text << "\", want " << want << " "
                             << u.unit;
        if (std::string(u.unit) != "dB") {
            EXPECT_EQ(r.prefix, PrefixOf(want)) << text;
        }
        EXPECT_EQ(r.number.front(), '+') << text;
        // M2 stands on M1's point: its line reads zero, without a sign.
        static const std::regex nothing(R"(^ M2-M1: 0\.0+(f|p|n|µ|m|k|)(dB|W|V)/.*$)");
        EXPECT_TRUE(std::regex_match(zero, nothing)) << "M2's line reads \"" << zero << "\"";
    }
}

// A marker the span has left stands where it stood and reads no level: not
// the level of the sweep's edge, in its table line or in the active
// marker's cell, nor does a delta against it. Six markers are on at the
// peaks of the full span, M6 delta to M1; the span then becomes 1850 to
// 1990 MHz, which holds neither carrier (M1 and M2).
TEST_F(MarkerUnits, AMarkerOutsideTheSpanShowsNoLevel) {
    // The search page's all-to-peaks key, back to the marker page, M6
    // current (five steps from M1), delta to M1.
    run.Type(
        "key shift+F5\nkey F4\nkey F6\nkey F8\n"
        "key F1\nkey F1\nkey F1\nkey F1\nkey F1\nkey F5\n");
    ASSERT_TRUE(product_test::Eventually([&] {
        size_t shown = 0;
        run.OnUi([&] {
            if (CSpecAnMode* s = run.Spectrum()) shown = DrawnMarkerLines(*s).size();
        });
        return shown == 6;
    }));
    // Centre 1920 MHz, span 140 MHz.
    run.Type(
        "key shift+F1\nkey F3\nkey 1\nkey 9\nkey 2\nkey 0\nkey F3\n"
        "key F4\nkey 1\nkey 4\nkey 0\nkey F3\n");
    std::map<int, std::string> lines;
    std::string cell;
    int from = -1;
    // Two whole sweeps on the new span, then the lines as they are drawn.
    const bool swept = product_test::Eventually([&] {
        bool on_span = false;
        run.OnUi([&] {
            CSpecAnMode* s = run.Spectrum();
            const CFrequencyRange* r =
                s && s->GetSetup() ? s->GetSetup()->GetFrequencyRange() : nullptr;
            on_span = r && r->GetStart() == 1850000000u && r->GetStop() == 1990000000u;
            if (!on_span) return;
            if (from < 0) from = s->GetCompletedSweeps();
            on_span = s->GetCompletedSweeps() >= from + 2;
            lines = DrawnMarkerLines(*s);
            cell = ActiveMarkerCell(*s);
        });
        return on_span;
    });
    ASSERT_TRUE(swept);
    ASSERT_EQ(lines.size(), 6u);
    // The position a line ends with, in MHz.
    const auto position_mhz = [](const std::string& line) {
        const size_t slash = line.rfind('/');
        std::string p = line.substr(slash + 1);
        std::erase(p, ' ');
        const double v = std::stod(p);
        return p.find("GHz") != std::string::npos   ? v * 1000
               : p.find("kHz") != std::string::npos ? v / 1000
                                                    : v;
    };
    const double half_point = 140.0 / (705 - 1) / 2;
    int outside = 0;
    for (const auto& [marker, line] : lines) {
        SCOPED_TRACE("M" + std::to_string(marker) + " \"" + line + "\"");
        const bool no_level =
            line.find(":---/") != std::string::npos || line.find(": ---/") != std::string::npos;
        if (marker == 6) {
            // Delta to M1, which stands off the span.
            EXPECT_TRUE(no_level);
            continue;
        }
        const double mhz = position_mhz(line);
        const bool off = mhz < 1850 - half_point || mhz > 1990 + half_point;
        outside += off;
        EXPECT_EQ(no_level, off) << mhz << " MHz";
    }
    EXPECT_GE(outside, 2) << "the carriers' markers stand off the span";
    EXPECT_EQ(cell.rfind("M6-M1:---/", 0), 0u) << "the active marker reads \"" << cell << "\"";
}

// The network analyzer shows the markers of its own setup, none after the
// spectrum analyzer's channel power put two on its channel's edges; back on
// the spectrum analyzer's channel power those two are there again.
TEST_F(MarkerUnits, TheNetworkAnalyzerShowsNoSpectrumMarkerAfterChannelPower) {
    // Channel power on (the measure menu, its function page, On).
    run.Type("key shift+F4\nkey F2\nkey F1\n");
    const auto channel_lines = [&] {
        std::map<int, std::string> lines;
        run.OnUi([&] {
            if (CSpecAnMode* s = run.Spectrum()) lines = DrawnMarkerLines(*s);
        });
        return lines.size() == 2 && lines[1].rfind("ChanStart M1:", 0) == 0 &&
               lines[2].rfind("ChanStop M2:", 0) == 0;
    };
    ASSERT_TRUE(product_test::Eventually(channel_lines));
    // The mode key, the network analyzer's list, its first measurement.
    run.Type("key F19\nkey F13\nkey RETURN\n");
    int from = -1;
    std::map<int, std::string> lines;
    std::string cell = "?";
    bool own = false;
    int on = 0;
    ASSERT_TRUE(product_test::Eventually([&] {
        bool swept = false;
        run.OnUi([&] {
            CMeasurementBase* s = run.Measurement();
            if (!s || s->GetModeId() != kScreenNetworkAnalyzer) return;
            if (from < 0) from = s->GetCompletedSweeps();
            swept = s->GetCompletedSweeps() >= from + 2;
            lines = DrawnMarkerLines(*s);
            cell = ActiveMarkerCell(*s);
            const CGraphWidget* graph = s->GetGraphPanel()->GetGraph();
            own = graph->GetMarker(0) &&
                  graph->GetMarker(0)->GetRecord() == s->GetSetup()->GetMarker(0);
            on = 0;
            for (int i = 0; i < 6; ++i) on += graph->GetMarkerState(i) != 0;
        });
        return swept;
    }));
    EXPECT_TRUE(own) << "the graph shows the network analyzer's markers";
    EXPECT_EQ(on, 0);
    for (const auto& [marker, line] : lines)
        ADD_FAILURE() << "M" << marker << " \"" << line << "\"";
    EXPECT_EQ(cell.find('M'), std::string::npos) << "the active marker reads \"" << cell << "\"";
    // Back on the spectrum analyzer's channel power (its list's third
    // row), its channel's markers.
    run.Type("key F19\nkey F14\nkey DOWN\nkey DOWN\nkey RETURN\n");
    EXPECT_TRUE(product_test::Eventually(channel_lines));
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

namespace {

// Channel power places markers 1 and 2 on the channel's edges: Marker to
// Max Peak takes the first marker the function leaves free (3) to the
// highest carrier, outside the channel, within a point of the trace, and
// leaves the edges where they are.
TEST(FunctionMarkers, ChannelPowersMarkerToMaxPeakTakesAFreeMarkerToTheHighestCarrier) {
    // Full span: 3.6 GHz over 704 steps; the channel is a tenth of it around
    // 1.8 GHz.
    constexpr double kCarrierHz = 900e6, kStepHz = 3.6e9 / 704;
    constexpr double kEdgesHz[2] = {1.62e9, 1.98e9};
    ProductRun run{"celvane-channel-peak",
                   R"({"signals": [{"frequency_hz": 900e6, "level_dbm": -20}]})"};
    ASSERT_TRUE(run.ImageOk());
    ASSERT_TRUE(run.Start());
    run.Type("key shift+F4\nkey F2\nkey F1\n");
    auto after_sweeps = [&](int sweeps) {
        int from = -1;
        return product_test::Eventually([&] {
            bool done = false;
            run.OnUi([&] {
                CMeasurementBase* s = run.Measurement();
                if (!s || !s->GetCurrentMeasurement() || s->GetCurrentMeasurement()->GetId() != 22)
                    return;
                if (from < 0) from = s->GetCompletedSweeps();
                done = s->GetCompletedSweeps() >= from + sweeps;
            });
            return done;
        });
    };
    ASSERT_TRUE(after_sweeps(2)) << "waited for two sweeps of channel power";
    run.Type("key shift+F5\nkey F3\n");
    ASSERT_TRUE(run.KeysTaken());
    ASSERT_TRUE(after_sweeps(2));
    int current = -1;
    double at[3] = {};
    run.OnUi([&] {
        CGraphPanel* graph = run.Measurement()->GetGraphPanel();
        graph->GetCurrentMarker(current);
        for (int m = 0; m < 3; ++m) {
            double level = 0;
            uint64_t position = 0;
            graph->GetMarkerValues(m, level, position);
            at[m] = static_cast<double>(position);
        }
    });
    EXPECT_EQ(current, 2) << "marker 3 is current";
    EXPECT_NEAR(at[2], kCarrierHz, kStepHz) << "marker 3 at the carrier";
    EXPECT_NEAR(at[0], kEdgesHz[0], kStepHz) << "marker 1 on the lower edge";
    EXPECT_NEAR(at[1], kEdgesHz[1], kStepHz) << "marker 2 on the upper edge";
}

}  // namespace

namespace {

// The help row reads a frequency key's help while its value is typed, and
// its page's help again once the entry has ended, whichever key it was.
TEST(EntryHelp, TheHelpRowGoesBackToThePagesHelpWhenAnEntryEnds) {
    ProductRun run{"celvane-entry-help", "{}"};
    ASSERT_TRUE(run.ImageOk());
    ASSERT_TRUE(run.Start());
    auto help_row = [&] {
        std::string row;
        run.OnUi([&] {
            if (CMeasurementBase* s = run.Measurement())
                row = plat::to_utf8(s->readout_panel()->GetRowCaption(5));
        });
        return row;
    };
    const std::pair<const char*, const char*> entries[] = {
        {"key F4\nkey 2\nkey 0\nkey F3\n", "span"},
        {"key F3\nkey 9\nkey 4\nkey 0\nkey F3\n", "centre"},
        {"key F1\nkey 9\nkey 3\nkey 0\nkey F3\n", "start"}};
    for (const auto& [keys, name] : entries) {
        run.Type("key shift+F1\n");
        ASSERT_TRUE(run.KeysTaken());
        const std::string page = help_row();
        run.Type(keys);
        ASSERT_TRUE(run.KeysTaken());
        EXPECT_EQ(help_row(), page) << "after the " << name << " entry";
        EXPECT_EQ(page, "Set the frequencies the analyzer sweeps.");
    }
    EXPECT_EQ(run.Finish(), 0);
}

}  // namespace
