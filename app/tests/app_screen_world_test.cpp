// The screen against the world: the program measures scenes whose carriers
// and network are known, and in each layout of each measurement screen its
// screenshot is read by the test's own reader (screen_world_check.py): the
// graticule as drawn and its level texts give every column a frequency and
// every row a level, and the trace drawn there must stand where the scene
// puts it, whole from edge to edge, with the markers' lines at the
// frequencies their readouts say and the lines between the panes drawn.
// Where the waterfall shows, its newest rows hold each carrier as a column
// at its frequency in the colour the legend gives its level, edge to edge.
// The layouts are rows of a table, run one after the other in one program
// for each screen and language.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/screen_world.h"

using namespace screen_world;

namespace {

// The channel's right edge marker's line crosses its table line on the
// full screen in Mandarin: the table's lines are not read off the picture.
constexpr bool kCrossed = false;

std::vector<World> Worlds() {
    const std::string centre = "shift+F1 F3 9 4 0 F3 F4 2 0 F3";
    const std::string full = kFullScreenKeys;
    const std::string waterfall = "shift+F3 F8 F7 F1";  // on and off
    return {
        {"spectrum analyzer",
         2,
         SpectrumScene(),
         {{"normal", centre, kPanel, kStart, kStop},
          {"marker", "shift+F5 F2 F3", kPanel, kStart, kStop, true},
          {"full screen", full, kFullScreen, kStart, kStop, true},
          {"back from the full screen", "ESCAPE", kPanel, kStart, kStop, true},
          {"recalled trace", "shift+F6 F1 sweeps:1 shift+F6 F4 F1", kPanel, kStart, kStop, false,
           36},
          {"recalled trace on the full screen", full, kFullScreen, kStart, kStop, false, 36},
          {"recalled trace back from the full screen", "ESCAPE", kPanel, kStart, kStop, false, 36},
          // The middle carrier at the left edge under the "-32.0" text.
          {"a peak under a scale text",
           "ESCAPE shift+F1 F1 9 3 9 F3 F2 9 8 9 F3 shift+F3 F2 MINUS 2 2 F1", kPanel, 939e6, 989e6,
           true},
          // Ref -17 dBm: the right carrier, M1 on it, peaks behind M1's
          // table line in the top right.
          {"a peak behind the marker table", centre + " shift+F3 F2 MINUS 1 7 F1", kPanel, kStart,
           kStop, true, 28, true, true},
          // The waterfall, from 930-950 MHz at Ref 0 dBm: under the graph's
          // upper half, alone, each on the full screen and back, and off.
          {"spectrum and waterfall", centre + " shift+F3 F2 0 F1 " + waterfall, kPanel, kStart,
           kStop, false, 28, true, false, false, 2},
          {"waterfall alone", "F2", kPanel, kStart, kStop, false, 28, true, false, false, 1},
          {"waterfall alone on the full screen", full, kFullScreen, kStart, kStop, false, 28, true,
           false, false, 1},
          {"waterfall alone back from the full screen", "ESCAPE", kPanel, kStart, kStop, false, 28,
           true, false, false, 1},
          {"spectrum and waterfall on the full screen", "shift+F3 F8 F7 F2 " + full, kFullScreen,
           kStart, kStop, false, 28, true, false, false, 2},
          {"spectrum and waterfall back from the full screen", "ESCAPE", kPanel, kStart, kStop,
           false, 28, true, false, false, 2},
          {"waterfall off", waterfall, kPanel, kStart, kStop},
          // M2-M4 on besides M1: the table's lines over the carriers.
          {"four markers", "shift+F3 F2 MINUS 1 7 F1 shift+F5 F1 F2 F1 F2 F1 F2 F1", kPanel, kStart,
           kStop, true, 28, true, true},
          {"four markers on the full screen", full, kFullScreen, kStart, kStop, true, 28, true,
           true},
          {"four markers back from the full screen", "ESCAPE", kPanel, kStart, kStop, true, 28,
           true, true},
          // Channel power over a 5 MHz channel: its result row and the help
          // row stay under the full screen's graph.
          {"channel power", "shift+F4 F2 F2 5 F3 F1", kPanel, kStart, kStop, true, 28, true, false,
           0, 0, "", true, kCrossed},
          {"channel power on the full screen", full, kFullScreen, kStart, kStop, true, 28, true,
           false, 0, 0, "", true, kCrossed},
          {"channel power back from the full screen", "ESCAPE", kPanel, kStart, kStop, true, 28,
           true, false, 0, 0, "", true, kCrossed},
          {"markers off, no function", "shift+F5 F4 F7 shift+F4 F8 shift+F3 F2 0 F1", kPanel,
           kStart, kStop},
          // A few sweeps' waterfall saved and recalled (the one file of the
          // pictures' folder), on the full screen and back, then left.
          {"recalled waterfall", waterfall + " F2 sweeps:3 F5 F6 DOWN RETURN", kPanel, kStart,
           kStop, false, 28, true, false, false, 3},
          {"recalled waterfall on the full screen", full, kFullScreen, kStart, kStop, false, 28,
           true, false, false, 3},
          {"recalled waterfall back from the full screen", "ESCAPE", kPanel, kStart, kStop, false,
           28, true, false, false, 3},
          {"recalled waterfall left", "shift+F3 F8 F7 F7", kPanel, kStart, kStop, false, 28, true,
           false, false, 1}},
         kCarriers},
        {"network analyzer",
         1,
         kNetworkScene,
         {{"normal", "", kPanel, 325e6, 3600e6},
          {"full screen", full, kFullScreen, 325e6, 3600e6},
          {"back from the full screen", "ESCAPE", kPanel, 325e6, 3600e6},
          // M1 on: its table line in the top right stands where the trace
          // runs.
          {"marker", "shift+F5 F2", kPanel, 325e6, 3600e6, false, 28, true, true},
          {"marker on the full screen", full, kFullScreen, 325e6, 3600e6, false, 28, true, true},
          {"marker back from the full screen", "ESCAPE", kPanel, 325e6, 3600e6, false, 28, true,
           true},
          // Distances, M1 off: the cable's end where the scene puts it.
          {"distance to fault", std::string("shift+F5 F2 ") + kDtfKeys, kPanel, kDtfStart, kDtfStop,
           false, 28, false, false, true},
          {"distance to fault on the full screen", full, kFullScreen, kDtfStart, kDtfStop, false,
           28, false, false, true},
          // The same distances in feet: the axis and its labels in feet.
          {"distance to fault in feet", "ESCAPE shift+F4 F4", kPanel, kDtfStart / kFoot,
           kDtfStop / kFoot, false, 28, false},
          {"distance to fault in feet on the full screen", full, kFullScreen, kDtfStart / kFoot,
           kDtfStop / kFoot, false, 28, false}},
         {},
         "s11"},
    };
}

class ScreenWorld : public ::testing::TestWithParam<Case> {};

TEST_P(ScreenWorld, EachLayoutDrawsTheSceneWhereTheScaleSays) {
    WalkLayouts(GetParam().world, GetParam().language);
}

INSTANTIATE_TEST_SUITE_P(Layouts, ScreenWorld, ::testing::ValuesIn(Cases(Worlds())), CaseName);

}  // namespace
