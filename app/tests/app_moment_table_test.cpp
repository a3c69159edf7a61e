// The same keys at another moment: each row types one key sequence at a
// range of moments after a transition (a screen's start, a function change,
// a dialog's close, a trigger, the demodulation's audio) and requires the
// screen the keys leave once the screen had settled. A key typed while a
// screen starts is taken once the screen can take it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/power_roads.h"
#include "app/tests/road_pair.h"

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
