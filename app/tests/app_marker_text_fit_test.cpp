// The markers' texts read whole in the real program, in English and in
// Mandarin, with all six markers on: marker 1 on the first point, marker 2
// on the last, the other four delta markers to them. The spectrum analyzer
// walks every amplitude unit with and without an offset on a sweep of the
// frequencies with the most digits; the network analyzer walks every
// reflection unit. At each step every marker line of the graph and every
// readout text fits its box, no two texts cover one another, each marker's
// line is shown, and the active marker's cell keeps the level's unit and
// the position's whole. Where an offset holds the network analyzer's levels
// at a bound, a delta reads no level ("---") and keeps its position.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

#include "app/tests/dialog_fit.h"
#include "app/tests/system_screens_support.h"
#include "core/frequency_range.h"
#include "core/units.h"
#include "files/meas_setup.h"
#include "platform/text/utf.h"
#include "screens/measurement_base.h"
#include "widgets/graph_panel.h"
#include "widgets/graph_widget.h"
#include "widgets/readout_panel.h"
#include "widgets/tests/text_overlap.h"
#include "widgets/text_widget.h"

using namespace system_screens;

namespace {

constexpr int kStatusRow = 3, kActiveMarkerColumn = 2;
constexpr int kMarkers = 6;

core::Text WithoutBlanks(core::Text text) {
    std::erase(text, u' ');
    return text;
}

// The position a marker text ends with ("/-1.638 GHz"), in hertz.
double PositionHz(const core::Text& text) {
    const size_t slash = text.rfind(u'/');
    if (slash == core::Text::npos) return NAN;
    const std::string position = Utf8(WithoutBlanks(text.substr(slash + 1)));
    size_t used = 0;
    double value = NAN;
    try {
        value = std::stod(position, &used);
    } catch (const std::exception&) {
        return NAN;
    }
    const std::string unit = position.substr(used);
    if (unit == "GHz") return value * 1e9;
    if (unit == "MHz") return value * 1e6;
    if (unit == "kHz") return value * 1e3;
    return unit == "Hz" ? value : NAN;
}

// Whether a marker text's level ends in one of `units` and its position
// reads in hertz.
bool KeepsUnits(const core::Text& text, const std::vector<core::Text>& units) {
    const core::Text whole = WithoutBlanks(text);
    const size_t slash = whole.rfind(u'/');
    return slash != core::Text::npos && !std::isnan(PositionHz(text)) &&
           std::any_of(units.begin(), units.end(), [&](const core::Text& u) {
               return whole.substr(0, slash).ends_with(WithoutBlanks(u));
           });
}

// The start's upload holds the keys back until the board has answered it.
std::string Waits(int seconds) {
    std::string out;
    for (int i = 0; i < seconds; ++i) out += "wait 1000\n";
    return out;
}

// On the marker page (menu key 5): marker 1 on and wheeled to the first
// point; marker 2 on, wheeled to the last point; markers 3 and 5 delta to
// marker 1, 4 and 6 delta to marker 2 (the delta key's second press moves
// the reference on to marker 2).
std::string SixMarkersAtBothEdges() {
    return "key shift+F5\nkey F2\nwheel -1000\n"
           "key F1\nkey F2\nwheel 1000\n"
           "key F1\nkey F2\nkey F5\n"
           "key F1\nkey F2\nkey F5\nkey F5\n"
           "key F1\nkey F2\nkey F5\n"
           "key F1\nkey F2\nkey F5\nkey F5\n";
}

class MarkerTextFit : public SystemScreens,
                      public dialog_fit::DialogFit,
                      public ::testing::WithParamInterface<int> {
  protected:
    void StartOn(const char* mode) {
        root.Write("FlashFX Disk/System/language.txt", std::to_string(GetParam()));
        root.Write("FlashFX Disk/System/mode.txt", mode);
        root.Write("scene.json", R"({"receiver": {"noise_variation": false}})");
    }

    // Measures the graph's and the readout's texts of the screen shown;
    // `units` are the forms the level's unit may take (its whole name, its
    // short name), `delta_units` those of a difference of two levels (dB
    // between decibel levels). The delta markers stand on the middle point,
    // their references on the first (markers 3 and 5) and the last point (4
    // and 6): each delta is half the span, within a point.
    void Look(const std::string& where, const std::vector<core::Text>& units,
              const std::vector<core::Text>& delta_units, bool held_at_bound = false) {
        // A delta between levels held at a bound reads none.
        const auto reads_none = [&](const core::Text& text) {
            return held_at_bound && (text.find(u":---/") != core::Text::npos ||
                                     text.find(u": ---/") != core::Text::npos);
        };
        auto* screen = dynamic_cast<CMeasurementBase*>(Current());
        ASSERT_NE(screen, nullptr) << where;
        ASSERT_NE(screen->GetGraphPanel(), nullptr) << where;
        CGraphWidget* graph = screen->GetGraphPanel()->GetGraph();
        ASSERT_NE(graph, nullptr) << where;
        const CMeasSetup* setup = screen->GetSetup();
        const CFrequencyRange* range = setup ? setup->GetFrequencyRange() : nullptr;
        ASSERT_NE(range, nullptr) << where;
        const double span = double(range->GetStop()) - double(range->GetStart());
        const double point = span / std::max(setup->GetDataPoints() - 1, 1);
        ++looks;
        CheckKeys(screen->soft_key_menu(), where + ", keys");
        for (const CScreenWidget* pane :
             {static_cast<const CScreenWidget*>(graph),
              static_cast<const CScreenWidget*>(screen->readout_panel())}) {
            DrawnTexts texts;
            pane->CollectTexts(texts);
            int lines = 0;
            for (const DrawnText& t : texts) {
                Measure(where + ", " + t.where, t);
                if (t.where.rfind("marker line", 0) != 0 || t.text.empty()) continue;
                ++lines;
                const std::string line = where + ", " + t.where + " \"" + Utf8(t.text) + "\"";
                const int marker = t.where.back() - '0';
                if (!KeepsUnits(t.text, marker < 3 ? units : delta_units) &&
                    !(marker >= 3 && reads_none(t.text)))
                    failures.push_back(line + " does not read in the unit shown");
                if (marker < 3) continue;
                const double expected = (marker % 2 == 1 ? 0.5 : -0.5) * span;
                if (!(std::abs(PositionHz(t.text) - expected) <= point))
                    failures.push_back(line + ": the delta is " + std::to_string(expected) + " Hz");
            }
            if (pane == graph && lines != kMarkers)
                failures.push_back(where + ": " + std::to_string(lines) + " marker lines shown");
            for (const text_overlap::Overlap& o : text_overlap::FindOverlaps(texts))
                failures.push_back(where + ", " + text_overlap::Describe(texts, o));
        }
        const CTextWidget* cell = screen->readout_panel()->GetCell(kStatusRow, kActiveMarkerColumn);
        ASSERT_NE(cell, nullptr);
        DrawnTexts shown;
        cell->CollectTexts(shown);
        const auto value = std::find_if(shown.begin(), shown.end(),
                                        [](const DrawnText& t) { return t.where == "value"; });
        ASSERT_NE(value, shown.end());
        // Marker 6, current, is delta to marker 2.
        if (!(KeepsUnits(value->text, delta_units) || reads_none(value->text)) ||
            !(std::abs(PositionHz(value->text) + 0.5 * span) <= point))
            failures.push_back(where + ", active marker \"" + Utf8(value->text) +
                               "\" does not keep its units and its position");
    }

    // A screenshot in the device root: taking it waits until the screen
    // shows what the keys before it asked for.
    std::string Shot() {
        return "shot " + (root.path() / ("markers" + std::to_string(++shots) + ".png")).string() +
               "\n";
    }

    int looks = 0;
    int shots = 0;
};

// Every amplitude unit, each at offsets 0, +100 and -100 dB, on a 1 kHz
// span about 2999.999999 MHz: the markers' positions have ten digits.
TEST_P(MarkerTextFit, SpectrumAnalyzerSixMarkersInEveryUnitAndOffset) {
    StartOn("2");
    struct Unit {
        int key;  // on the units page
        uint32_t code;
    };
    const Unit kUnits[] = {{1, UNIT_DBM}, {2, UNIT_DBUV}, {3, UNIT_DBMV},
                           {4, UNIT_DBV}, {5, UNIT_V},    {6, UNIT_W}};
    // The probes run in turn: each names what the script set before it.
    std::vector<std::pair<std::string, uint32_t>> states;
    for (const Unit& u : kUnits)
        for (const char* offset : {"0 dB", "+100 dB", "-100 dB"})
            states.push_back({"unit key " + std::to_string(u.key) + ", offset " + offset, u.code});
    size_t next = 0;
    Probe(21, [&] {
        ASSERT_LT(next, states.size());
        const auto& [where, code] = states[next++];
        const bool linear = code == UNIT_V || code == UNIT_W;
        Look(where, {UnitName(code), ShortUnitName(code)},
             linear ? std::vector<core::Text>{UnitName(code)} : std::vector{UnitName(UNIT_DB)});
    });
    // The frequency page (menu key 1): centre (S3) 2999.999999 MHz, span
    // (S4) 0.001 MHz.
    std::string script = Waits(10) +
                         "key F13\nkey F3\nkey 2\nkey 9\nkey 9\nkey 9\nkey POINT\nkey 9\nkey 9\n"
                         "key 9\nkey 9\nkey 9\nkey 9\nkey F3\n"
                         "key F4\nkey 0\nkey POINT\nkey 0\nkey 0\nkey 1\nkey F3\n" +
                         Waits(3) + SixMarkersAtBothEdges() + Waits(2);
    for (const Unit& u : kUnits) {
        // The amplitude page (menu key 3), its units page (S7), the unit.
        script += "key F15\nkey F7\nkey F" + std::to_string(u.key) + "\n";
        // The offset (S6) typed: 0, 100, -100 dB.
        for (const char* typed :
             {"key 0\n", "key 1\nkey 0\nkey 0\n", "key MINUS\nkey 1\nkey 0\nkey 0\n"})
            script +=
                std::string("key F6\n") + typed + "key RETURN\n" + Waits(2) + Shot() + "key F21\n";
    }
    ASSERT_EQ(Run(script + "quit\n"), 0);
    EXPECT_EQ(looks, static_cast<int>(states.size()));
    EXPECT_TRUE(failures.empty()) << failures.size() << " texts do not read whole:\n" << Report();
}

// Every reflection unit of the network analyzer over its factory sweep,
// each at offsets 0, +100 and -100 dB (the offsets hold every level at one
// of its bounds).
TEST_P(MarkerTextFit, NetworkAnalyzerSixMarkersInEveryReflectionUnit) {
    StartOn("1");
    // The units page's keys 1 to 5.
    const uint32_t kUnits[] = {UNIT_VSWR, UNIT_DB, UNIT_REFL_COEFF, UNIT_MATCH_EFF,
                               UNIT_REFL_PERCENT};
    const char* const kOffsets[] = {"0 dB", "+100 dB", "-100 dB"};
    size_t next = 0;
    Probe(21, [&] {
        ASSERT_LT(next, std::size(kUnits) * std::size(kOffsets));
        const size_t unit = next / std::size(kOffsets), offset = next % std::size(kOffsets);
        ++next;
        const uint32_t code = kUnits[unit];
        Look("unit key " + std::to_string(unit + 1) + ", offset " + kOffsets[offset],
             {UnitName(code), ShortUnitName(code)}, {UnitName(code), ShortUnitName(code)},
             offset != 0);
    });
    std::string script = Waits(10) + SixMarkersAtBothEdges() + Waits(2);
    // The amplitude page (menu key 3), its units page (S5), the unit; the
    // offset (S4) typed: 0, 100, -100 dB.
    for (size_t k = 1; k <= std::size(kUnits); ++k) {
        script += "key shift+F3\nkey F5\nkey F" + std::to_string(k) + "\n";
        for (const char* typed :
             {"key 0\n", "key 1\nkey 0\nkey 0\n", "key MINUS\nkey 1\nkey 0\nkey 0\n"})
            script += "key shift+F3\nkey F4\n" + std::string(typed) + "key RETURN\n" + Waits(2) +
                      Shot() + "key F21\n";
    }
    ASSERT_EQ(Run(script + "quit\n"), 0);
    EXPECT_EQ(next, std::size(kUnits) * std::size(kOffsets));
    EXPECT_TRUE(failures.empty()) << failures.size() << " texts do not read whole:\n" << Report();
}

INSTANTIATE_TEST_SUITE_P(Languages, MarkerTextFit, ::testing::Values(9, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 9 ? "English" : "Mandarin");
                         });

}  // namespace
