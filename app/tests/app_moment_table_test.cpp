// The same keys at another moment: each row types one key sequence at a
// range of moments after a transition (a screen's start, a function change,
// a dialog's close, a trigger, the demodulation's audio) and requires the
// screen the keys leave once the screen had settled. A key typed while a
// screen starts is taken once the screen can take it.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "app/tests/power_roads.h"
#include "app/tests/road_pair.h"
#include "app/tests/specan_screen.h"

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

// The marker keys just after a span change on the spectrum analyzer: a
// marker switched on, and the peak search, stand where they stand once the
// new span's sweeps came in.
std::vector<MomentRow> MarkerKeys() {
    const auto after_span = [](const char* name, const char* keys) {
        return MomentRow{.name = name,
                         .scene = QuietScene(),
                         .start = 2,
                         .transition = "shift+F1 F3 9 3 2 F3 F4 2 0 F3",
                         .keys = keys,
                         .moments = {0, 100, 500}};
    };
    return {after_span("marker on after a span change", "shift+F5 F2"),
            after_span("marker to the peak after a span change", "shift+F5 F2 F3")};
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
