// The same keys at another moment: each row types one key sequence at a
// range of moments after a transition (a screen's start, a function change,
// a dialog's close, a trigger, the demodulation's audio) and requires the
// screen the keys leave once the screen had settled. A key typed while a
// screen starts is taken once the screen can take it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "app/tests/power_roads.h"
#include "app/tests/road_pair.h"
#include "app/tests/specan_screen.h"
#include "core/frequency_range.h"
#include "files/sa_meas_setup.h"
#include "platform/text/utf.h"
#include "screens/specan/specan_mode.h"
#include "widgets/color_scheme.h"
#include "widgets/graph_panel.h"
#include "widgets/graph_widget.h"
#include "widgets/readout_panel.h"

using namespace road_pair;

namespace {

class MomentTable : public ::testing::TestWithParam<MomentRow> {};

TEST_P(MomentTable, LeavesTheSettledScreen) {
    CheckMoments(GetParam());
}

// The mode key.
constexpr char kToModeSelection[] = "shift+F7";
// The span of the spectrum analyzer: 10 MHz.
constexpr char kSpan[] = "shift+F1 F4 1 0 F3";

namespace fs = std::filesystem;

// A quiet board that logs what it is sent.
const std::string kLoggedScene = QuietScene(R"("board": {"command_log": "board.log"})");

// The backup setup and the calibration file it names, as a program run of
// their own leaves them: on the network analyzer the calibration key,
// then open, short and load, each measured before the next, and the
// program's end saves the terms beside the backup setup. Made once, before
// any other run of the row, by paths below the device root; empty when the
// run left no calibration.
const std::map<std::string, std::string>& StoredCalibration() {
    static const std::map<std::string, std::string> files = [] {
        std::map<std::string, std::string> out;
        Session run(kLoggedScene, kEnglish, "calibration");
        EXPECT_TRUE(run.Begin(1)) << "the network analyzer did not start";
        EXPECT_TRUE(run.Press("F14 F1 wait:2000 F2 wait:2000 F3 wait:2000"))
            << "the calibration by keys did not end";
        const fs::path root = run.Root();
        EXPECT_EQ(run.Finish(), 0);
        for (const char* path : {"FlashFX Disk/My Cals/Backup VNA.cal",
                                 "FlashFX Disk/My Setups/Backup/Backup VNA.tws"}) {
            std::ifstream in(root / path, std::ios::binary);
            if (!in) {
                ADD_FAILURE() << "the calibration run left no " << path;
                return std::map<std::string, std::string>{};
            }
            out[path] = {std::istreambuf_iterator<char>(in), {}};
        }
        EXPECT_NE(out["FlashFX Disk/My Setups/Backup/Backup VNA.tws"].find("<Has Calibration>"),
                  std::string::npos)
            << "the backup setup names no calibration";
        return out;
    }();
    return files;
}

void LayOutStoredCalibration(const fs::path& root) {
    for (const auto& [path, bytes] : StoredCalibration()) {
        fs::create_directories((root / path).parent_path());
        std::ofstream(root / path, std::ios::binary) << bytes;
    }
}

// The start sent the board the stored one-port terms (reflection tracking,
// source match, directivity).
void ExpectTheStoredTermsUploaded(const fs::path& root) {
    constexpr uint16_t kStoreEr = 0x200B, kStoreEs = 0x200D, kStoreEd = 0x200F;
    std::map<uint16_t, int> sent;
    for (const specan_screen::BoardRecord& r : specan_screen::ReadBoardLog(root / "board.log"))
        ++sent[r.command];
    for (const uint16_t term : {kStoreEr, kStoreEs, kStoreEd})
        EXPECT_GT(sent[term], 0) << "the start uploaded no stored term 0x" << std::hex << term;
}

// A row that ends on the spectrum analyzer compares its trace save too.
MomentRow Saved(MomentRow row) {
    row.parts = kScreen | kSaved;
    row.save = "shift+F6 F1";
    return row;
}

// The start of each screen: the program's start, a choice on the mode
// selection, the tools and the setup manager opened from a screen.
std::vector<MomentRow> ScreenStarts() {
    std::vector<MomentRow> rows = {
        Saved({.name = "mode selection at the start",
               .scene = QuietScene(),
               .start = kModeSelection,
               .keys = "shift+F2 RETURN"}),
        Saved({.name = "spectrum analyzer at the start",
               .scene = QuietScene(),
               .start = 2,
               .keys = kSpan}),
        {.name = "network analyzer at the start",
         .scene = QuietScene(),
         .start = 1,
         .keys = kToModeSelection},
        Saved({.name = "spectrum analyzer chosen on the mode selection",
               .scene = QuietScene(),
               .start = kModeSelection,
               .transition = "shift+F2 RETURN",
               .keys = kSpan}),
        {.name = "network analyzer chosen on the mode selection",
         .scene = QuietScene(),
         .start = kModeSelection,
         .transition = "shift+F1 RETURN",
         .keys = kToModeSelection},
        {.name = "power meter chosen on the mode selection",
         .scene = PowerScene(kPowerSensors[0]),
         .start = kModeSelection,
         .transition = kPowerSensors[0].chosen,
         .keys = kToModeSelection,
         .settle = "readings:2"},
        Saved({.name = "tools opened from the spectrum analyzer",
               .scene = QuietScene(),
               .start = 2,
               .transition = "shift+F6 F7",
               .keys = "ESCAPE shift+F1"}),
        Saved({.name = "setup manager opened from the spectrum analyzer",
               .scene = QuietScene(),
               .start = 2,
               .transition = "F20",
               .keys = "F3"}),
        // Until its sensor answers the power meter shows "Waiting for a
        // power sensor..." over blank keys and takes only the mode and setup
        // keys: its pages are those of the family the sensor turns out to
        // be, and that sensor's first page comes up when it answers. A menu
        // key therefore counts from the sensor's answer.
        {.name = "power meter type menu once its sensor answers",
         .scene = PowerScene(kPowerSensors[0]),
         .start = kModeSelection,
         .transition = std::string(kPowerSensors[0].chosen) + " readings:2",
         .keys = "shift+F1",
         .settle = "readings:2",
         // The readings move with the sensor's own noise.
         .parts = kScreen & ~kTrace,
         .skip = {"meter/big value", "meter/column", "meter/left value", "meter/right value"}},
    };
    // The network analyzer's start on the real clock, where its upload
    // takes the program's own time.
    rows.push_back(rows[4]);
    rows.back().clock = "real";
    rows.back().moments = {0, 300, 500};
    // With a stored calibration the start uploads its terms too, and takes
    // the longer.
    for (const char* clock : {"virtual", "real"}) {
        rows.push_back(rows[4]);
        MomentRow& row = rows.back();
        row.name = "network analyzer with a stored calibration chosen on the mode selection";
        row.scene = kLoggedScene;
        row.clock = clock;
        row.moments = row.clock == "real" ? std::vector<int>{0, 500, 1500, 2500}
                                          : std::vector<int>{0, 100, 500, 1000, 2000};
        row.prepare = [] { StoredCalibration(); };
        row.lay_out = LayOutStoredCalibration;
        row.check_root = ExpectTheStoredTermsUploaded;
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(ScreenStarts, MomentTable, ::testing::ValuesIn(ScreenStarts()),
                         MomentTestName);

// A function changed and a dialog closed on the spectrum analyzer.
std::vector<MomentRow> Changes() {
    return {
        Saved({.name = "span after a function change",
               .scene = QuietScene(),
               .start = 2,
               .transition = "shift+F4 F2 F1",
               .keys = kSpan,
               .moments = {0, 100, 500}}),
        Saved({.name = "span after a dialog closed",
               .scene = QuietScene(),
               .start = 2,
               .transition = "shift+F1 F3 ESCAPE",
               .keys = kSpan,
               .moments = {0, 100, 500}}),
    };
}

INSTANTIATE_TEST_SUITE_P(Changes, MomentTable, ::testing::ValuesIn(Changes()), MomentTestName);

// The marker keys typed at once after a change of what the spectrum
// analyzer sweeps (its span, its centre, its band, its measurement
// function): each marker that is on reads a level of the new sweep (never
// "---") at a frequency within the new span (never the old span's centre),
// its line stands on the graph's column of that frequency, and the trace
// there stands at the row of that level. Markers are drawn as lines from the
// start.
constexpr char kMarkerLines[] = "shift+F5 F6 F3 sweeps:1";

// A marker reading "M1:-30.0dBm/940.01 MHz" as the readout and the marker
// table show it: its number, its level text and its frequency in hertz.
struct MarkerReading {
    int marker = 0;
    std::string level;
    double hz = 0;
};

std::vector<MarkerReading> MarkerReadings(const std::vector<std::string>& texts) {
    static const std::regex form(R"(M([1-6]):([^/]*)/(-?[0-9]+(\.[0-9]+)?) ?(Hz|kHz|MHz|GHz))");
    std::vector<MarkerReading> out;
    for (const std::string& text : texts)
        for (std::sregex_iterator it(text.begin(), text.end(), form), end; it != end; ++it) {
            const std::smatch& m = *it;
            const double scale = m[5] == "GHz"   ? 1e9
                                 : m[5] == "MHz" ? 1e6
                                 : m[5] == "kHz" ? 1e3
                                                 : 1;
            out.push_back({std::stoi(m[1]), m[2], std::stod(m[3]) * scale});
        }
    return out;
}

// The columns of the graph where a line of `colour` runs down most of the
// plot.
std::vector<int> LineColumns(const specan_screen::Screen& shot, specan_screen::Rgb colour) {
    std::vector<int> columns;
    constexpr int kMostRows = (specan_screen::kPlotLastRow - specan_screen::kGraphTop) / 2;
    for (int x = specan_screen::kGraphLeft;
         x < specan_screen::kGraphLeft + specan_screen::kGraphWidth; ++x) {
        int rows = 0;
        for (int y = specan_screen::kGraphTop; y <= specan_screen::kPlotLastRow; ++y)
            rows += shot.At(x, y) == colour;
        if (rows >= kMostRows) columns.push_back(x);
    }
    return columns;
}

specan_screen::Rgb SchemeRgb(int entry) {
    const COLORREF c = CreateColorScheme(1)->GetColor(entry);
    return {static_cast<uint8_t>(c & 0xFF), static_cast<uint8_t>((c >> 8) & 0xFF),
            static_cast<uint8_t>((c >> 16) & 0xFF)};
}

std::vector<std::string> MarkersReadTheSweep(CCelvaneApp& app, const fs::path& png) {
    auto* screen = dynamic_cast<CSpecAnMode*>(app.GetCurrentMode());
    if (!screen) return {"not on the spectrum analyzer"};
    const CFrequencyRange* range = screen->GetSASetup()->GetFrequencyRange();
    const double start = static_cast<double>(range->GetStart());
    const double stop = static_cast<double>(range->GetStop());
    const CGraphPanel* panel = screen->GetGraphPanel();
    const CGraphWidget* graph = panel->GetGraph();
    const double bottom = std::stod(plat::to_utf8(graph->GetLevelLabel(0)));
    const double per_division = std::stod(plat::to_utf8(graph->GetLevelLabel(1))) - bottom;
    const double reference = bottom + specan_screen::kDivisions * per_division;
    // What the readout panel and the marker table read.
    std::vector<std::string> texts;
    DrawnTexts drawn;
    screen->readout_panel()->CollectTexts(drawn);
    panel->CollectTexts(drawn);
    for (const DrawnText& t : drawn) texts.push_back(plat::to_utf8(t.text));
    const std::vector<MarkerReading> readings = MarkerReadings(texts);
    const specan_screen::Screen shot = specan_screen::ReadPng(png);
    const std::vector<int> trace = TraceRows(png);
    if (shot.bytes.empty() || trace.empty()) return {"no screenshot"};
    // The selected marker's line in its own colour, the others' dark blue;
    // the selected one's covers another's in its column.
    std::vector<int> lines = LineColumns(shot, SchemeRgb(21));
    for (int x : LineColumns(shot, {0, 0, 160})) lines.push_back(x);
    std::vector<std::string> faults;
    int on = 0;
    for (int i = 0; i < 6; ++i) {
        int state = 0, type = 0, delta = 0, option = 0;
        panel->GetMarkerInfo(i, state, type, delta, option);
        if (state != 1) continue;
        ++on;
        const std::string name = "M" + std::to_string(i + 1);
        const auto reading =
            std::find_if(readings.begin(), readings.end(),
                         [&](const MarkerReading& r) { return r.marker == i + 1; });
        if (reading == readings.end()) {
            faults.push_back(name + " is on and nothing reads it");
            continue;
        }
        const std::string said =
            name + " reads " + reading->level + " at " + std::to_string(reading->hz / 1e6) + " MHz";
        if (reading->hz < start || reading->hz > stop) {
            faults.push_back(said + ", outside the span " + std::to_string(start / 1e6) + " to " +
                             std::to_string(stop / 1e6) + " MHz");
            continue;
        }
        // The point's column: the first point on the graph's left line, the
        // last on its right one, where the marker's line replaces the frame's.
        const int point_column = static_cast<int>(
            (reading->hz - start) / (stop - start) * (specan_screen::kGraphWidth - 1) + 0.5);
        if (std::none_of(lines.begin(), lines.end(),
                         [&](int x) { return std::abs(x - point_column) <= 2; })) {
            std::string at;
            for (int x : lines) at += " " + std::to_string(x);
            faults.push_back(said + ": no line at column " + std::to_string(point_column) +
                             ", lines at" + (at.empty() ? " none" : at));
        }
        double level = 0;
        try {
            level = std::stod(reading->level);
        } catch (const std::exception&) {
            faults.push_back(said + ": no level");
            continue;
        }
        // The trace beside the line, which covers the trace's own column.
        int row = -1;
        for (int x = std::max(point_column - 2, 0);
             x <= std::min(point_column + 2, specan_screen::kGraphWidth - 1); ++x)
            if (const int r = trace[static_cast<size_t>(x)]; r >= 0 && (row < 0 || r < row))
                row = r;
        const int want = std::clamp(specan_screen::Row(level, reference, per_division),
                                    specan_screen::kGraphTop, specan_screen::kPlotLastRow);
        constexpr int kRows = 4;
        if (row < 0 || std::abs(row - want) > kRows)
            faults.push_back(said + ": the trace beside it stands at row " + std::to_string(row) +
                             ", the level's row is " + std::to_string(want));
    }
    if (on == 0) faults.push_back("no marker is on");
    return faults;
}

// A change: what it changes from, and its keys.
struct SweepChange {
    const char* name;
    const char* from;
    const char* keys;
};

MomentRow MarkerRow(const SweepChange& change, const std::string& keys_name,
                    const std::string& keys) {
    return {.name = keys_name + " after " + change.name,
            .scene = QuietScene(),
            .start = 2,
            .before = std::string(kMarkerLines) + " " + change.from,
            .transition = change.keys,
            .keys = keys,
            .moments = {0, 100, 500},
            .check_screen = MarkersReadTheSweep};
}

std::vector<MomentRow> MarkerKeys() {
    // The span of 20 MHz about 1800 MHz (a centre change), about 932 MHz (a
    // band and a function change); the band is the list's third.
    constexpr char kNarrow[] = "shift+F1 F4 2 0 F3 sweeps:1";
    constexpr char kNarrowAt932[] = "shift+F1 F3 9 3 2 F3 F4 2 0 F3 sweeps:1";
    const SweepChange changes[] = {
        {"a span change", "", "shift+F1 F3 9 3 2 F3 F4 2 0 F3"},
        {"a centre change", kNarrow, "shift+F1 F3 9 4 0 F3"},
        {"a band change", kNarrowAt932, "shift+F1 F7 DOWN DOWN F6"},
        {"a function change", kNarrowAt932, "shift+F4 F2 F1"},
    };
    const std::pair<const char*, const char*> keys[] = {
        {"marker on", "shift+F5 F2"},
        {"marker to the peak", "shift+F5 F2 F3"},
        {"markers M1 to M4", "shift+F5 F2 F1 F2 F3 F1 F2 F1 F2 F3"},
    };
    std::vector<MomentRow> rows;
    for (const SweepChange& change : changes)
        for (const auto& [name, typed] : keys) rows.push_back(MarkerRow(change, name, typed));
    return rows;
}

INSTANTIATE_TEST_SUITE_P(MarkerKeys, MomentTable, ::testing::ValuesIn(MarkerKeys()),
                         MomentTestName);

// Demodulation in single sweep: a span typed while the audio after the
// triggered sweep plays is swept, as one typed after it ends. Both runs
// end once the audio after the change has ended.
std::vector<MomentRow> DemodulationAudio() {
    MomentRow row{
        .name = "span typed in the demodulation audio",
        .scene = QuietScene(),
        .start = 2,
        .before = "shift+F1 F3 9 4 0 F3 F4 2 0 F3 shift+F4 F6 F1 shift+F2 F8 F1 sweeps:0",
        .transition = "F3",
        .keys = std::string(kSpan) + " wait:20000 sweeps:0",
        .settle = "sweeps:1 wait:20000",
        .moments = {0, 200, 1000, 2000},
        .parts = kReadout | kGraph | kTrace,
        // The hint of the key last pressed.
        .skip = {"readout/row 6 caption"},
    };
    return {row};
}

INSTANTIATE_TEST_SUITE_P(Demodulation, MomentTable, ::testing::ValuesIn(DemodulationAudio()),
                         MomentTestName);

}  // namespace
