// Values in the program of this process, by keys, in English and in
// Mandarin. The spectrum analyzer's marker levels: each text is the marker's
// level rounded once, as the test's own arithmetic rounds the level the
// marker holds; a watt level far below a femtowatt keeps its digits; a
// kilowatt level reads the digits of its definition (P = 1 mW x
// 10^(dBm/10)) computed in double. The setup list's frequency range reads
// back as the setup's hertz, and a band list file's channels tune to the
// hertz its text says.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/tests/product_run.h"
#include "core/frequency_range.h"
#include "core/res_string.h"
#include "dialogs/band_select_dlg.h"
#include "dialogs/channel_editor_dlg.h"
#include "dialogs/setup_select_dlg.h"
#include "files/meas_setup.h"
#include "files/value_record.h"
#include "instrument/measurement.h"
#include "platform/text/utf.h"
#include "platform/window/paint.h"
#include "platform/window/window.h"
#include "screens/system/setup_mode.h"
#include "widgets/draw_panel.h"
#include "widgets/graph_panel.h"
#include "widgets/graph_widget.h"
#include "widgets/readout_panel.h"
#include "widgets/soft_key_menu.h"
#include "widgets/text_fit.h"
#include "widgets/text_widget.h"

using product_test::ProductRun;

namespace {

// A level text: its value (in W or V for a linear unit, else as written),
// its decimals and unit.
struct LevelText {
    double value = NAN;
    int decimals = 0;
    bool exponent = false;
    std::string unit;  // "W", "V", "dBµV", ...
    std::string text;
};

// The level between the marker's name and the "/" before its position
// ("M1:6.607e-3fW/...", " M2-M1: -1.2dB/..."); nothing when it reads none.
std::optional<LevelText> MarkerLevel(const std::string& line) {
    const size_t colon = line.find(':');
    const size_t slash = line.find('/', colon);
    if (colon == std::string::npos || slash == std::string::npos) return std::nullopt;
    std::string level = line.substr(colon + 1, slash - colon - 1);
    std::erase(level, ' ');
    static const std::regex form(
        R"(^([+-]?[0-9]+(\.([0-9]+))?)(e(-?[0-9]+))?(f|p|n|µ|m|k)?(W|V|dBµV|dBm|dB)$)");
    std::smatch m;
    if (!std::regex_match(level, m, form)) return std::nullopt;
    LevelText t;
    t.text = level;
    t.decimals = static_cast<int>(m[3].length());
    t.exponent = m[5].matched;
    t.unit = m[7];
    t.value = std::stod(m[1]) * (t.exponent ? std::pow(10.0, std::stoi(m[5])) : 1.0);
    static const std::map<std::string, double> kPrefixes = {{"f", 1e-15}, {"p", 1e-12}, {"n", 1e-9},
                                                            {"µ", 1e-6},  {"m", 1e-3},  {"k", 1e3}};
    if (m[6].matched) t.value *= kPrefixes.at(m[6]);
    return t;
}

double WattsOf(double dbm) {
    return 1e-3 * std::pow(10.0, dbm / 10.0);
}

// What the test looks at on the spectrum analyzer (user-interface thread).
struct Look {
    std::string cell;                  // the active marker's field
    std::map<int, std::string> lines;  // the marker table, by marker 1..6
    std::vector<double> levels;        // the trace's points
    double amplitude[6] = {NAN, NAN, NAN, NAN, NAN, NAN};
    int index[6] = {-1, -1, -1, -1, -1, -1};
    int sweeps = 0;
    uint64_t start = 0;     // the first point's frequency
    std::string reference;  // the reference key's caption
    // The frequency row as drawn (start, span, centre, stop), each value as
    // its cell fits it, and the setup's range the row shows.
    std::vector<DrawnText> row;
    uint64_t range[4] = {0, 0, 0, 0};
    // The start, stop and centre keys' captions as drawn.
    std::vector<DrawnText> places;
};

class ValuesByKeys : public ::testing::TestWithParam<int> {
  protected:
    // The program on the screen `mode` (the spectrum analyzer, 2, unless
    // said) over `scene`.
    void Begin(const std::string& scene, int mode = 2) {
        run.emplace("celvane-values", scene);
        ASSERT_TRUE(run->ImageOk());
        run->root().Write("FlashFX Disk/System/language.txt", std::to_string(GetParam()));
        ASSERT_TRUE(run->Start(mode));
    }

    Look Now() {
        Look l;
        run->OnUi([&] {
            CMeasurementBase* s = run->Measurement();
            if (!s || !s->GetGraphPanel() || !s->readout_panel()) return;
            CGraphWidget* graph = s->GetGraphPanel()->GetGraph();
            const CTextWidget* cell = s->readout_panel()->GetCell(3, 2);
            if (cell) l.cell = plat::to_utf8(cell->GetValue());
            DrawnTexts texts;
            graph->CollectTexts(texts);
            for (const DrawnText& t : texts)
                if (t.where.rfind("marker line ", 0) == 0 && !t.text.empty())
                    l.lines[t.where.back() - '0'] = plat::to_utf8(t.text);
            for (int i = 0; i < 6; ++i)
                if (const CMarkerWidget* m = graph->GetMarker(i); m && m->GetRecord()) {
                    l.amplitude[i] = m->GetRecord()->GetAmplitude();
                    l.index[i] = m->GetRecord()->GetPixelIndex();
                }
            {
                auto d = graph->LockData();
                // The whole trace once a sweep of its axis stands past the
                // front, else the points of the sweep so far.
                const int n = std::min(d->pastFrontOnAxis ? d->total : d->received, kGraphPoints);
                l.levels.assign(d->liveLevels.begin(), d->liveLevels.begin() + std::max(n, 0));
                l.start = d->positions[0];
            }
            l.sweeps = s->GetCompletedSweeps();
            DrawnTexts readouts;
            s->readout_panel()->CollectTexts(readouts);
            for (const DrawnText& t : readouts)
                if (t.where.rfind("row 1 cell ", 0) == 0 && t.where.ends_with(" value"))
                    l.row.push_back(t);
            if (const CFrequencyRange* r =
                    s->GetSetup() ? s->GetSetup()->GetFrequencyRange() : nullptr) {
                l.range[0] = r->GetStart();
                l.range[1] = r->GetSpan();
                l.range[2] = r->GetCentre();
                l.range[3] = r->GetStop();
            }
            if (CReadoutBox* key = s->soft_key_menu()->Key(1)) {
                DrawnTexts captions;
                key->CollectTexts(captions);
                for (const DrawnText& t : captions) l.reference += plat::to_utf8(t.text) + "|";
            }
            for (int k = 0; k < 3; ++k)
                if (CReadoutBox* key = s->soft_key_menu()->Key(k)) {
                    DrawnTexts captions;
                    key->CollectTexts(captions);
                    if (!captions.empty()) l.places.push_back(captions.front());
                }
        });
        return l;
    }

    // The look once `ready` holds for a look two sweeps after the keys
    // typed last (the marker has read them).
    Look After(const std::function<bool(const Look&)>& ready) {
        Look l = Now();
        const int from = l.sweeps;
        const bool ok = run->Await([&] {
            l = Now();
            return l.sweeps >= from + 2 && ready(l);
        });
        std::string lines;
        for (const auto& [marker, line] : l.lines)
            lines += "\n  M" + std::to_string(marker) + " \"" + line + "\"";
        EXPECT_TRUE(ok) << "the active marker reads \"" << l.cell << "\"" << lines;
        return l;
    }

    // Centre 2999.999999 MHz, span 1 kHz: positions of ten digits; once
    // the graph shows a sweep of that span.
    void NarrowSpanAtThreeGigahertz() {
        run->Type(
            "key shift+F1\nkey F3\nkey 2\nkey 9\nkey 9\nkey 9\nkey POINT\nkey 9\nkey 9\nkey 9\n"
            "key 9\nkey 9\nkey 9\nkey F3\nkey F4\nkey 0\nkey POINT\nkey 0\nkey 0\nkey 1\nkey F3\n");
        After([](const Look& l) { return l.start == 2'999'999'499u; });
    }
    // Centre `megahertz` (typed as written) with a span of 1 kHz, once the
    // graph shows a sweep of that span.
    void OneKilohertzAt(const std::string& megahertz) {
        std::string keys = "key shift+F1\nkey F3\n";
        for (char c : megahertz) keys += c == '.' ? "key POINT\n" : std::string("key ") + c + "\n";
        run->Type(keys + "key F3\nkey F4\nkey 0\nkey POINT\nkey 0\nkey 0\nkey 1\nkey F3\n");
        After([](const Look& l) { return l.range[1] == 1000 && l.start == l.range[0]; });
    }
    // The amplitude page's units page, unit key `key`.
    void Unit(int key) { run->Type("key shift+F3\nkey F7\nkey F" + std::to_string(key) + "\n"); }
    // The amplitude page's offset typed.
    void Offset(const std::string& typed) {
        std::string keys = "key shift+F3\nkey F6\n";
        for (char c : typed)
            keys += c == '-'   ? "key MINUS\n"
                    : c == '.' ? "key POINT\n"
                               : std::string("key ") + c + "\n";
        run->Type(keys + "key RETURN\n");
    }

    std::optional<ProductRun> run;
};

// `value` rounded once to `decimals`, half away from zero.
double RoundedOnce(double value, int decimals) {
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

// The same through each decimal from three down, as a text shortened digit
// by digit would read: the test looks for a level where the two differ.
double RoundedByDigits(double value, int decimals) {
    std::string text = std::to_string(RoundedOnce(value, 3));
    for (int d = 2; d >= decimals; --d) {
        char out[64];
        std::snprintf(out, sizeof out, "%.*f", d, std::stod(text));
        text = out;
    }
    return std::stod(text);
}

}  // namespace

// The active marker's field rounds the marker's level once to the decimals
// it has room for, as the marker table does to its own: on a 1 kHz span the
// position's ten digits leave the field fewer decimals than the table's
// three, and the marker stands where that rounding carries into the next
// digit.
TEST_P(ValuesByKeys, TheActiveMarkerFieldRoundsTheLevelOnce) {
    Begin(R"({"signals": [{"frequency_hz": 2999999700, "level_dbm": -40}],)"
          R"( "receiver": {"noise_variation": false}})");
    NarrowSpanAtThreeGigahertz();
    Unit(2);                                      // dBµV
    run->Type("key shift+F5\nkey F2\nkey F3\n");  // M1 on, to the peak
    Look l = After([](const Look& l) {
        const auto cell = MarkerLevel(l.cell);
        return cell && cell->unit == "dBµV" && l.lines.count(1) && !l.levels.empty();
    });
    const auto first = MarkerLevel(l.cell);
    ASSERT_TRUE(first) << l.cell;
    const int decimals = first->decimals;
    ASSERT_LT(decimals, 3) << "the field has room for the table's digits: \"" << l.cell << "\"";
    // A point whose level, rounded digit by digit, would read otherwise
    // than rounded once; the marker is wheeled there from the first point.
    int point = -1;
    for (size_t i = 0; i < l.levels.size() && point < 0; ++i)
        if (std::abs(l.levels[i] - first->value) < 10.0 &&
            RoundedOnce(l.levels[i], decimals) != RoundedByDigits(l.levels[i], decimals))
            point = static_cast<int>(i);
    ASSERT_GE(point, 0) << "no level of the trace carries at " << decimals << " decimals";
    run->Type("wheel -1000\nwheel " + std::to_string(point) + "\n");
    l = After([&](const Look& l) { return l.index[0] == point; });
    const double level = l.amplitude[0];
    SCOPED_TRACE("the marker holds " + std::to_string(level) + " dBµV");
    const auto cell = MarkerLevel(l.cell);
    const auto table = MarkerLevel(l.lines[1]);
    ASSERT_TRUE(cell && table) << l.cell << " | " << l.lines[1];
    EXPECT_EQ(cell->value, RoundedOnce(level, cell->decimals)) << l.cell;
    EXPECT_EQ(table->value, RoundedOnce(level, 3)) << l.lines[1];
    EXPECT_EQ(table->decimals, 3) << l.lines[1];
}

// With an offset of -100 dB a carrier of -41.8 dBm reads about -141.8 dBm
// and the noise of a 1 kHz span's edge below -170 dBm: in watts each marker reads its
// level with four digits in exponent form, never zero, and the delta between
// them the difference of the levels.
TEST_P(ValuesByKeys, WattMarkersFarBelowAFemtowattKeepTheirDigits) {
    Begin(R"({"signals": [{"frequency_hz": 900e6, "level_dbm": -41.8}],)"
          R"( "receiver": {"noise_variation": false}})");
    // Centre 900 MHz, span 1 kHz: the noise at the span's edge lies far
    // below the carrier.
    run->Type(
        "key shift+F1\nkey F3\nkey 9\nkey 0\nkey 0\nkey F3\n"
        "key F4\nkey 0\nkey POINT\nkey 0\nkey 0\nkey 1\nkey F3\n");
    After([](const Look& l) { return l.start == 899'999'500u; });
    Offset("-100");
    // M1 on, then to the peak of a sweep it has read; M2 on at the last
    // point; M3 delta to M1 at the last point, current.
    run->Type("key shift+F5\nkey F2\n");
    After([](const Look& l) { return MarkerLevel(l.cell).has_value(); });
    run->Type("key F3\nkey F1\nkey F2\nwheel 1000\nkey F1\nkey F2\nkey F5\nwheel 1000\n");
    const Look dbm = After([](const Look& l) {
        const auto m1 = MarkerLevel(l.lines.count(1) ? l.lines.at(1) : "");
        const auto m2 = MarkerLevel(l.lines.count(2) ? l.lines.at(2) : "");
        const int last = static_cast<int>(l.levels.size()) - 1;
        return m1 && m1->unit == "dBm" && m2 && m2->unit == "dBm" && l.lines.count(3) &&
               l.lines.at(1).find("/900") != std::string::npos && l.index[1] == last &&
               l.index[2] == last;
    });
    // The levels the markers hold, in dBm.
    const double p1 = WattsOf(dbm.amplitude[0]), p2 = WattsOf(dbm.amplitude[1]);
    ASSERT_LT(p1, 1e-16) << dbm.amplitude[0] << " dBm";
    ASSERT_LT(p2, 1e-20) << dbm.amplitude[1] << " dBm";
    Unit(6);  // W
    run->Type("key shift+F5\n");
    // Each marker reads the new unit as the sweep passes its point: the test
    // waits for every text it checks to be in watts.
    const Look w = After([](const Look& l) {
        for (int marker = 1; marker <= 3; ++marker) {
            const auto m = MarkerLevel(l.lines.count(marker) ? l.lines.at(marker) : "");
            if (!m || m->unit != "W") return false;
        }
        const auto cell = MarkerLevel(l.cell);
        return cell && cell->unit == "W";
    });
    const struct {
        std::string text;
        double want;
    } shown[] = {
        {w.lines.count(1) ? w.lines.at(1) : "", p1},
        {w.lines.count(2) ? w.lines.at(2) : "", p2},
        {w.lines.count(3) ? w.lines.at(3) : "", p2 - p1},
        {w.cell, p2 - p1},
    };
    for (const auto& s : shown) {
        SCOPED_TRACE("\"" + s.text + "\"");
        const auto t = MarkerLevel(s.text);
        ASSERT_TRUE(t);
        EXPECT_TRUE(t->exponent);
        EXPECT_EQ(t->decimals, 3);
        // Four digits: within half of the last one, and a little for the
        // level's single-precision trace.
        EXPECT_NEAR(t->value / s.want, 1.0, 1e-3);
    }
}

// With an offset of +100 dB the reference of +10 dBm is +110 dBm, 100,000 kW
// exactly, and a marker on a +5 dBm carrier reads near +105 dBm, 31,622.777
// kW: each with the digits of its definition in double.
TEST_P(ValuesByKeys, KilowattLevelsReadTheDigitsOfTheirDefinition) {
    Begin(R"({"signals": [{"frequency_hz": 900e6, "level_dbm": 5}],)"
          R"( "receiver": {"noise_variation": false}})");
    // The offset, then the reference typed: +110 dBm.
    Offset("100");
    run->Type("key shift+F3\nkey F2\nkey 1\nkey 1\nkey 0\nkey F1\n");
    // M1 on, then to the peak of a sweep it has read.
    run->Type("key shift+F5\nkey F2\n");
    After([](const Look& l) { return MarkerLevel(l.cell).has_value(); });
    run->Type("key F3\n");
    const Look dbm = After([](const Look& l) {
        const auto m = MarkerLevel(l.cell);
        return m && m->unit == "dBm" && m->value > 100.0 &&
               l.cell.find("/900") != std::string::npos;
    });
    const double p1 = WattsOf(dbm.amplitude[0]);
    Unit(6);  // W
    run->Type("key shift+F3\n");
    const Look w = After([](const Look& l) {
        const auto m = MarkerLevel(l.lines.count(1) ? l.lines.at(1) : "");
        return m && m->unit == "W" && l.reference.find("kW") != std::string::npos;
    });
    // The reference key's level: its second line.
    static const std::regex level_line(R"(\|?([0-9.]+) ?kW)");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(w.reference, m, level_line)) << w.reference;
    const std::string reference = m[1];
    const size_t point = reference.find('.');
    const int decimals =
        point == std::string::npos ? 0 : static_cast<int>(reference.size() - point - 1);
    EXPECT_EQ(std::stod(reference), RoundedOnce(WattsOf(110.0) / 1e3, decimals)) << w.reference;
    for (const std::string& text : {w.lines.at(1), w.cell}) {
        SCOPED_TRACE("\"" + text + "\"");
        const auto t = MarkerLevel(text);
        ASSERT_TRUE(t);
        ASSERT_FALSE(t->exponent);
        EXPECT_EQ(t->value / 1e3, RoundedOnce(p1 / 1e3, t->decimals));
    }
}

// On the network analyzer an offset of -100 dB holds every point of the
// return loss at its -100 dB bound: a delta marker between two such points
// reads no level rather than a difference of the bounds, in its table line
// and in the active marker's field; with no offset it reads the difference.
TEST_P(ValuesByKeys, ADeltaOfLevelsHeldAtTheirBoundReadsNone) {
    Begin(R"({"receiver": {"noise_variation": false}})", 1);
    After([](const Look&) { return true; });  // the start's upload answered
    // M1 on; M2 on, delta to M1, wheeled to the last point, current.
    run->Type("key shift+F5\nkey F2\nkey F1\nkey F2\nkey F5\nwheel 1000\n");
    const auto delta_reads = [](const Look& l, bool number) {
        const auto line = l.lines.find(2);
        if (line == l.lines.end() || l.cell.rfind("M2-M1:", 0) != 0) return false;
        const bool none = line->second.find(": ---/") != std::string::npos &&
                          l.cell.find(":---/") != std::string::npos;
        return number ? MarkerLevel(line->second) && MarkerLevel(l.cell) : none;
    };
    // M2 read at the last point (M2 on reads at M1's place first, a
    // difference of 0 dB over 0 Hz).
    const auto at_last = [](const Look& l) {
        return !l.levels.empty() && l.index[1] == static_cast<int>(l.levels.size()) - 1;
    };
    const Look measured = After([&](const Look& l) { return at_last(l) && delta_reads(l, true); });
    EXPECT_NE(MarkerLevel(measured.lines.at(2))->value, 0.0) << measured.lines.at(2);
    // The amplitude page's offset key (S4): -100 dB. Each marker reads the
    // new offset as the sweep passes it: the delta reads none from the
    // first at the bound, the test waits for both.
    run->Type("key shift+F3\nkey F4\nkey MINUS\nkey 1\nkey 0\nkey 0\nkey RETURN\n");
    const Look held = After([&](const Look& l) {
        return delta_reads(l, false) && l.amplitude[0] == -100.0 && l.amplitude[1] == -100.0;
    });
    EXPECT_EQ(held.amplitude[0], -100.0) << "M1 stands at the bound";
    EXPECT_EQ(held.amplitude[1], -100.0) << "M2 stands at the bound";
}

// On the network analyzer a single sweep that has ended stays on the
// screen: an offset typed then applies to it at once, with no sweep after
// it. Its trace and its marker read the measured return loss with the
// offset counted both ways, and at -100 dB every level stands at its
// -100 dB bound.
TEST_P(ValuesByKeys, ASingleSweepsTraceReadsAnOffsetTypedAfterIt) {
    Begin(R"({"receiver": {"noise_variation": false}})", 1);
    After([](const Look&) { return true; });  // the start's upload answered
    run->Type("key shift+F5\nkey F2\n");      // M1 on
    After([](const Look& l) { return MarkerLevel(l.cell).has_value(); });
    // Sweep page (S7), single sweep (S1): one sweep, then the measurement stops.
    const int before = Now().sweeps;
    run->Type("key shift+F3\nkey F7\nkey F1\n");
    const auto stopped = [&] {
        bool idle = false;
        run->OnUi([&] {
            CMeasurement* m =
                run->Measurement() ? run->Measurement()->GetCurrentMeasurement() : nullptr;
            idle = m && !m->IsActive();
        });
        return idle;
    };
    Look ended;
    // Stopped first: a look taken just before the stop counts a sweep less.
    ASSERT_TRUE(run->Await([&] {
        const bool idle = stopped();
        ended = Now();
        return idle && ended.sweeps > before && MarkerLevel(ended.cell).has_value();
    })) << "the single sweep did not end: \""
        << ended.cell << "\"";
    ASSERT_FALSE(ended.levels.empty());
    const double measured = ended.amplitude[0];
    ASSERT_GT(measured, -90.0);
    const auto offset = [&](const std::string& typed, double dB, const char* what) {
        SCOPED_TRACE(what);
        std::string keys = "key shift+F3\nkey F4\n";
        for (char c : typed) keys += c == '-' ? "key MINUS\n" : std::string("key ") + c + "\n";
        run->Type(keys + "key RETURN\n");
        // Each level the trace held plus the offset, which a reflection
        // passes twice (to the fault and back), within its bounds of -100
        // and 0 dB.
        const auto shifted = [&](double level) { return std::clamp(level + 2 * dB, -100.0, 0.0); };
        Look l;
        const bool ok = run->Await([&] {
            l = Now();
            return !l.levels.empty() && std::abs(l.amplitude[0] - shifted(measured)) < 1e-3;
        });
        EXPECT_TRUE(ok) << "M1 reads " << l.amplitude[0] << " dB, not " << shifted(measured);
        EXPECT_EQ(l.sweeps, ended.sweeps) << "a sweep ran after the single sweep";
        for (size_t i = 0; i < l.levels.size() && i < ended.levels.size(); ++i)
            ASSERT_NEAR(l.levels[i], shifted(ended.levels[i]), 1e-3) << "point " << i;
    };
    offset("2", 2.0, "offset +2 dB");
    offset("-100", -100.0, "offset -100 dB");
}

// A marker flag at the first point held at the -100 dB bound stands in the
// corner of the scale's lowest label: it shows whole over the label, each
// pixel of its icon on the screen.
TEST_P(ValuesByKeys, AFlagAtTheBoundShowsOverTheScaleLabel) {
    Begin(R"({"receiver": {"noise_variation": false}})", 1);
    After([](const Look&) { return true; });
    run->Type("key shift+F5\nkey F2\n");  // M1 on
    After([](const Look& l) { return MarkerLevel(l.cell).has_value(); });
    // Marker display (S6), icons (S1); M1 to the first point; offset -100 dB.
    run->Type("key F6\nkey F1\nwheel -1000\n");
    After([](const Look& l) { return l.index[0] == 0; });
    run->Type("key shift+F3\nkey F4\nkey MINUS\nkey 1\nkey 0\nkey 0\nkey RETURN\n");
    After([](const Look& l) { return l.amplitude[0] == -100.0; });
    int wrong = 0, opaque = 0;
    std::string where;
    run->OnUi([&] {
        CGraphWidget* graph = run->Measurement()->GetGraphPanel()->GetGraph();
        const CMarkerWidget* m = graph->GetMarker(0);
        int left = 0, top = 0;
        CMarkerWidget::Flag flag = CMarkerWidget::kStandard;
        m->ComputePlacement(graph->Edges(), left, top, flag);
        // The icon on a ground it has no pixel of: its own pixels are the
        // others.
        constexpr COLORREF kGround = plat::RGB(1, 2, 3);
        const int size = CMarkerWidget::kFlagSize;
        plat::Bitmap icon = plat::Bitmap::create(size, size, kGround);
        {
            plat::Dc dc(icon);
            m->DrawIcon(dc, 0, 0, flag);
        }
        const plat::Bitmap shot = plat::screen_snapshot();
        where = std::to_string(left) + "," + std::to_string(top);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const uint32_t want = icon.pixels()[y * size + x];
                if (want == kGround) continue;
                ++opaque;
                if (shot.pixels()[(top + y) * shot.width() + left + x] != want) ++wrong;
            }
    });
    ASSERT_GT(opaque, 0);
    EXPECT_EQ(wrong, 0) << "of " << opaque << " pixels of M1's flag at " << where;
}

namespace {

// A frequency text "3.600000 GHz" read back in hertz; NaN without a unit.
double Hertz(std::string text) {
    std::erase(text, ' ');
    static const std::regex form(R"(^([0-9]+(\.[0-9]+)?)(Hz|kHz|MHz|GHz)$)");
    std::smatch m;
    if (!std::regex_match(text, m, form)) return NAN;
    const std::map<std::string, double> kUnits = {
        {"Hz", 1.0}, {"kHz", 1e3}, {"MHz", 1e6}, {"GHz", 1e9}};
    return std::round(std::stod(m[1]) * kUnits.at(m[3]));
}

// A range text "start-stop": both ends in hertz, each read with its own
// unit, or with the stop's where the start has none.
std::pair<double, double> RangeHertz(const std::string& text) {
    const size_t dash = text.find('-');
    if (dash == std::string::npos) return {NAN, NAN};
    std::string start = text.substr(0, dash);
    const std::string stop = text.substr(dash + 1);
    if (std::isnan(Hertz(start))) {
        static const std::regex unit(R"(([kMG]?Hz)\s*$)");
        std::smatch m;
        if (std::regex_search(stop, m, unit)) start += m[1].str();
    }
    return {Hertz(start), Hertz(stop)};
}

// The text after the last blank of a caption and value ("Span 4.8 MHz"):
// the value with its unit.
std::string ValueOf(const std::string& row) {
    const size_t unit = row.rfind(' ');
    const size_t value = unit == std::string::npos ? unit : row.rfind(' ', unit - 1);
    return value == std::string::npos ? row : row.substr(value + 1);
}

}  // namespace

// The setup list shows a network analyzer setup of 325 MHz to 3.6 GHz, the
// factory's, with a range and a summary line that read back as its hertz.
TEST_P(ValuesByKeys, TheSetupListsRangeReadsBackAsTheSetupsHertz) {
    Begin(R"({"receiver": {"noise_variation": false}})");
    const auto setups = run->root().path() / "FlashFX Disk" / "My Setups";
    std::filesystem::copy_file(setups / "Backup" / "Factory VNA.tws", setups / "Cable.tws");
    run->Type("key F20\n");
    std::string row, summary, names;
    const bool shown = run->Await([&] {
        run->OnUi([&] {
            auto* manager = dynamic_cast<CSetupMode*>(run->app().GetCurrentMode());
            CSetupSelectDlg* list = manager ? manager->GetSelectDialog() : nullptr;
            if (!list) return;
            names.clear();
            for (int r = 0; r < list->List().GetItemCount(); ++r)
                names += plat::to_utf8(list->List().GetRowText(r, 0)) + ";";
            for (int r = 0; r < list->List().GetItemCount(); ++r)
                if (list->List().GetRowText(r, 0) == u"Cable") {
                    row = plat::to_utf8(list->List().GetRowText(r, 1));
                    // The highlight on the row: its summary below the list.
                    if (list->GetSelectedSetup() &&
                        list->GetSelectedSetup()->GetEntryFileName().starts_with(u"Cable") &&
                        manager->draw_panel())
                        for (int box = 0; box < 4; ++box)
                            if (CTextWidget* b = manager->draw_panel()->GetBox(box / 2, box % 2);
                                b && b->GetValue().find(u"Hz") != core::Text::npos)
                                summary = plat::to_utf8(b->GetValue());
                }
        });
        if (!row.empty() && summary.empty()) run->Type("key DOWN\n");
        return !row.empty() && !summary.empty() && summary.find("Hz") != std::string::npos;
    });
    ASSERT_TRUE(shown) << "row \"" << row << "\", summary \"" << summary << "\" in " << names;
    for (const std::string& text : {row, summary}) {
        SCOPED_TRACE("\"" + text + "\"");
        const auto [start, stop] = RangeHertz(text);
        EXPECT_EQ(start, 325e6);
        EXPECT_EQ(stop, 3.6e9);
    }
}

// A band list file's band of 1842.6 to 1847.4 MHz with channels 512 to 536
// 0.2 MHz apart: chosen by keys it tunes to channel 512 at 1842.6 MHz to
// the hertz, and the channel editor shows the band's span and centre as the
// file's text says them.
TEST_P(ValuesByKeys, ABandListFilesChannelTunesToItsHertz) {
    run.emplace("celvane-values", R"({"receiver": {"noise_variation": false}})");
    ASSERT_TRUE(run->ImageOk());
    const auto lists = run->root().path() / "FlashFX Disk" / "My Lists";
    std::filesystem::create_directories(lists);
    run->root().Write("FlashFX Disk/My Lists/BandTypeSettings.csv",
                      "header\nDCS Test,1,1842.6,1847.4,0.2,0.2,512,536,"
                      "0,0,0,0,-1,-1,0,0,0,0,-1,-1\n");
    run->root().Write("FlashFX Disk/System/language.txt", std::to_string(GetParam()));
    ASSERT_TRUE(run->Start());
    run->Type("key shift+F1\nkey F7\n");
    ASSERT_TRUE(run->Await([&] {
        bool open = false;
        run->OnUi([&] {
            for (plat::Window* w : plat::top_level_windows())
                if (dynamic_cast<CBandSelectDlg*>(plat::CWnd::FromHandle(w)) && w->is_visible())
                    open = true;
        });
        return open;
    }));
    run->Type("key RETURN\n");
    uint64_t centre = 0, span = 0;
    const bool tuned = run->Await([&] {
        run->OnUi([&] {
            CSpecAnMode* s = run->Spectrum();
            const CFrequencyRange* r =
                s && s->GetSetup() ? s->GetSetup()->GetFrequencyRange() : nullptr;
            if (!r || !s->GetSetup()->GetBand()) return;
            centre = r->GetCentre();
            span = r->GetSpan();
        });
        return span == 600'000;  // three channel bandwidths
    });
    ASSERT_TRUE(tuned) << "centre " << centre << " Hz, span " << span << " Hz";
    EXPECT_EQ(centre, 1'842'600'000u);
    run->Type("key F8\n");
    std::map<int, std::string> rows;
    ASSERT_TRUE(run->Await([&] {
        run->OnUi([&] {
            for (plat::Window* w : plat::top_level_windows()) {
                auto* editor = dynamic_cast<CChannelEditorDlg*>(plat::CWnd::FromHandle(w));
                if (!editor || !w->is_visible()) continue;
                for (int id : {CChannelEditorDlg::kBandSpan, CChannelEditorDlg::kBandCentre,
                               CChannelEditorDlg::kChannelCentre})
                    if (plat::CWnd* item = editor->GetDlgItem(id))
                        rows[id] = plat::to_utf8(item->GetWindowText());
            }
        });
        return rows.size() == 3 && !rows[CChannelEditorDlg::kChannelCentre].empty();
    }));
    EXPECT_EQ(Hertz(ValueOf(rows[CChannelEditorDlg::kBandSpan])), 4.8e6)
        << rows[CChannelEditorDlg::kBandSpan];
    EXPECT_EQ(Hertz(ValueOf(rows[CChannelEditorDlg::kBandCentre])), 1845e6)
        << rows[CChannelEditorDlg::kBandCentre];
    EXPECT_EQ(Hertz(ValueOf(rows[CChannelEditorDlg::kChannelCentre])), 1842.6e6)
        << rows[CChannelEditorDlg::kChannelCentre];
    run->Type("key ESCAPE\n");
}

namespace {

// A frequency text "<number> <unit>": its hertz in tenths of the last digit
// shown, as the resolution that digit has.
struct FrequencyText {
    bool ok = false;
    uint64_t hertz = 0;       // the number read in hertz (whole)
    uint64_t resolution = 0;  // hertz of its last digit
};

FrequencyText ReadFrequency(const std::string& text) {
    static const std::regex form(R"(^\s*([0-9]+)(?:\.([0-9]+))?\s*(Hz|kHz|MHz|GHz)\s*$)");
    std::smatch m;
    FrequencyText f;
    if (!std::regex_match(text, m, form)) return f;
    const std::map<std::string, int> digits = {{"Hz", 0}, {"kHz", 3}, {"MHz", 6}, {"GHz", 9}};
    const int unit = digits.at(m[3]);
    const std::string decimals = m[2];
    const int places = static_cast<int>(decimals.size());
    if (places > unit) return f;
    uint64_t scale = 1;
    for (int i = 0; i < unit - places; ++i) scale *= 10;
    f.hertz = std::stoull(std::string(m[1]) + decimals) * scale;
    f.resolution = scale;
    f.ok = true;
    return f;
}

// A key's value: the caption's lines after its name, joined by blanks.
std::string KeyValue(const std::string& caption) {
    const size_t name_end = caption.find('\n');
    std::string value =
        name_end == std::string::npos ? std::string() : caption.substr(name_end + 1);
    std::ranges::replace(value, '\n', ' ');
    return value;
}

}  // namespace

// The frequency row reads its four values with one resolution, the one
// that tells start, centre and stop apart, each the setup's hertz rounded
// once to it, and each fits its cell: a 1 kHz span at the top of the band
// (its centre 3.5999995 GHz) and one at 1842.6 MHz.
TEST_P(ValuesByKeys, TheFrequencyRowReadsOneResolution) {
    Begin(R"({"receiver": {"noise_variation": false}})");
    for (const char* centre : {"3600", "1842.6"}) {
        SCOPED_TRACE(centre);
        OneKilohertzAt(centre);
        const Look l = After([](const Look& l) { return l.row.size() == 4; });
        ASSERT_EQ(l.row.size(), 4u);
        FrequencyText read[4];
        for (size_t i = 0; i < 4; ++i) {
            const std::string text = plat::to_utf8(l.row[i].text);
            read[i] = ReadFrequency(text);
            ASSERT_TRUE(read[i].ok) << l.row[i].where << " \"" << text << "\"";
            const uint64_t step = read[i].resolution;
            const uint64_t want = (l.range[i] + step / 2) / step * step;
            EXPECT_EQ(read[i].hertz, want)
                << l.row[i].where << " \"" << text << "\" for " << l.range[i] << " Hz";
            EXPECT_TRUE(MeasureOverflow(l.row[i]).Fits())
                << l.row[i].where << " \"" << text << "\"";
        }
        for (size_t i = 1; i < 4; ++i)
            EXPECT_EQ(read[i].resolution, read[0].resolution)
                << plat::to_utf8(l.row[0].text) << " | " << plat::to_utf8(l.row[i].text);
        // Start, centre and stop differ, and so do their texts.
        for (size_t i : {0u, 2u})
            for (size_t j : {2u, 3u})
                if (i < j && l.range[i] != l.range[j])
                    EXPECT_NE(read[i].hertz, read[j].hertz)
                        << plat::to_utf8(l.row[i].text) << " | " << plat::to_utf8(l.row[j].text);
    }
}

// The start, stop and centre keys of the frequency page read as the row
// does: one resolution, each value the setup's hertz rounded once to it,
// the three told apart, each caption within its key.
TEST_P(ValuesByKeys, ThePlaceKeysReadOneResolution) {
    Begin(R"({"receiver": {"noise_variation": false}})");
    for (const char* centre : {"3600", "1842.6", "940"}) {
        SCOPED_TRACE(centre);
        OneKilohertzAt(centre);
        run->Type("key shift+F1\n");
        const Look l = After([](const Look& l) {
            return l.places.size() == 3 && std::ranges::all_of(l.places, [](const DrawnText& t) {
                       return ReadFrequency(KeyValue(plat::to_utf8(t.text))).ok;
                   });
        });
        ASSERT_EQ(l.places.size(), 3u);
        const uint64_t hertz[3] = {l.range[0], l.range[3], l.range[2]};  // start, stop, centre
        FrequencyText read[3];
        for (size_t k = 0; k < 3; ++k) {
            const std::string caption = plat::to_utf8(l.places[k].text);
            read[k] = ReadFrequency(KeyValue(caption));
            ASSERT_TRUE(read[k].ok) << l.places[k].where << " \"" << caption << "\"";
            const uint64_t step = read[k].resolution;
            EXPECT_EQ(read[k].hertz, (hertz[k] + step / 2) / step * step)
                << "\"" << caption << "\" for " << hertz[k] << " Hz";
            EXPECT_TRUE(MeasureOverflow(l.places[k]).Fits()) << "\"" << caption << "\"";
            EXPECT_EQ(read[k].resolution, read[0].resolution)
                << plat::to_utf8(l.places[0].text) << " | " << caption;
            for (size_t j = 0; j < k; ++j)
                if (hertz[j] != hertz[k]) {
                    EXPECT_NE(read[j].hertz, read[k].hertz)
                        << plat::to_utf8(l.places[j].text) << " | " << caption;
                }
        }
    }
}

// A marker at the right edge of the full span stays off the narrow span
// tuned after it; switched off there, it leaves its field blank.
TEST_P(ValuesByKeys, AMarkerSwitchedOffLeavesItsFieldBlank) {
    Begin(R"({"receiver": {"noise_variation": false}})");
    run->Type("key shift+F5\nkey F2\nwheel 1000\n");  // M1 on, to the last point
    After([](const Look& l) { return l.cell.find("M1") != std::string::npos; });
    OneKilohertzAt("1842.6");
    run->Type("key shift+F5\nkey F2\n");  // M1 off
    const Look l = After([](const Look& l) { return l.cell.find("M1") == std::string::npos; });
    EXPECT_EQ(l.cell.find_first_not_of(' '), std::string::npos) << "\"" << l.cell << "\"";
}

// The demodulation row names the type as its key does, in the screens'
// language: the wide-band FM of a first start.
TEST_P(ValuesByKeys, TheDemodulationRowNamesTheTypeAsItsKeyDoes) {
    Begin(R"({"receiver": {"noise_variation": false}})");
    run->Type("key shift+F4\nkey F6\nkey F1\n");  // demodulation on
    std::string row, key;
    const bool shown = run->Await([&] {
        run->OnUi([&] {
            CMeasurementBase* s = run->Measurement();
            if (!s || !s->readout_panel()) return;
            if (const CTextWidget* cell = s->readout_panel()->GetCell(4, 1))
                row = plat::to_utf8(cell->GetValue());
            if (CReadoutBox* box = s->soft_key_menu()->Key(1)) {
                DrawnTexts captions;
                box->CollectTexts(captions);
                key = captions.empty() ? std::string() : plat::to_utf8(captions.front().text);
            }
        });
        return row.find_first_not_of(' ') != std::string::npos &&
               key.find('\n') != std::string::npos;
    });
    ASSERT_TRUE(shown) << "row \"" << row << "\", key \"" << key << "\"";
    EXPECT_EQ(row, plat::to_utf8(LoadResString(64244)));
    EXPECT_EQ(key.substr(key.rfind('\n') + 1), row) << key;
}

INSTANTIATE_TEST_SUITE_P(Languages, ValuesByKeys, ::testing::Values(9, 4),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 9 ? "English" : "Mandarin");
                         });
