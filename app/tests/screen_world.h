#pragma once
// The screen against the world: the program measures a scene whose carriers
// and network are known, walks a screen's layouts by keys, and each
// layout's screenshot is read by the test's own reader
// (screen_world_check.py): the graticule as drawn and its level texts give
// every column an x value and every row a level, and the trace drawn there
// must stand where the scene puts it, with the markers' lines at the values
// their readouts say. The texts the picture shows for the full screen's
// bottom labels and the marker table are read off it glyph by glyph
// (picture_text.h) and held against the readout row and the table's lines;
// the graph's scale texts (title, level labels, bottom labels) and the
// marker table's lines read whole, no pixel of their letters showing a
// trace over it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "widgets/color_scheme.h"

namespace screen_world {

// The graph's place on the screen in the panel and on the full screen.
struct Area {
    int left, top, right, bottom;
};
inline constexpr Area kPanel{0, 30, 705, 455};
inline constexpr Area kFullScreen{0, 0, 800, 597};

// A layout of a screen: the keys that bring it from the row before, where
// the graph stands, and the x axis it shows.
struct Layout {
    std::string name;
    std::string keys;
    Area area;
    double start, stop;         // the x axis at the frame's left and right lines
    bool markers = false;       // the marker readouts are held against the lines
    ColorSchemeIndex pen = 28;  // the trace's pen: 36 for a recalled trace
    bool on_scene_axis = true;  // the trace is held against the scene's levels on this axis
    bool table = false;         // the trace passes behind the marker table's lines
    // A distance to fault over kDtfSweep: the metres of the axis's unit (1
    // in metres, kFoot in feet); 0 for none.
    double fault = 0;
    // The waterfall shown: 0 none, 1 alone, 2 under the graph's upper half,
    // 3 a waterfall file recalled (alone, with no sweep running).
    int waterfall = 0;
    // What the network analyzer's trace shows of the scene (the reader's
    // curve kinds: "s11", "vswr", "loss", "gain"); empty for the world's.
    std::string curve{};
    // The full screen's bottom labels are read off the picture.
    bool bottom_labels = true;
    // The marker table's lines are read off the picture.
    bool table_text = true;
};

// A screen on a scene: the layouts in the order they are reached, and what
// the scene puts on the screen.
struct World {
    std::string name;
    int start_screen;  // mode.txt's number
    std::string scene;
    std::vector<Layout> layouts;
    // Carriers (hertz, dBm) the trace must peak at; the network analyzer's
    // curve comes from the scene itself.
    std::vector<std::pair<double, double>> carriers;
    const char* curve = nullptr;  // "s11": the return loss of the scene's network
};

// The spectrum analyzer's carriers stand on points of its 705-point sweep
// from 930 to 950 MHz, so that the sweep meets each at its top.
inline constexpr double kStart = 930e6, kStop = 950e6, kStep = (kStop - kStart) / 704;
extern const std::vector<std::pair<double, double>> kCarriers;
// The scene of kCarriers, the board's noise variation off.
std::string SpectrumScene();
// A network without reflectometer errors: a loss-free cable to an antenna
// of 8 dB return loss, and a two-port path of kGainDb.
extern const char kNetworkScene[];

// The distance to fault sweeps 325 MHz to 1.6 GHz in 705 points: the
// frequencies' step puts the farthest distance it tells apart at 73.7 m,
// past the cable's 30 m end. The axis from the factory's 0.1 m to 35.3 m
// has a point every 0.05 m, one of them at 30 m: there the reflection
// shows its whole level, however the sweep is weighted.
struct DtfSweep {
    double start, stop;
    int points;
};
inline constexpr DtfSweep kDtfSweep{325e6, 1600e6, 705};
inline constexpr double kDtfStart = 0.1, kDtfStop = 35.3, kFoot = 0.3048;
// The keys that make the network analyzer's distance to fault sweep
// kDtfSweep over kDtfStart to kDtfStop metres, from its match measurement.
extern const char kDtfKeys[];

// The keys of the full screen (from the panel) and back.
inline constexpr char kFullScreenKeys[] = "shift+F6 F6 F4";
inline constexpr char kBackKeys[] = "ESCAPE";

// Runs the program on the world's scene in `language` and walks its
// layouts in order; each layout's look is held against the world by the
// reader once all are taken. Fails the running test with each fault.
void WalkLayouts(const World& world, int language);

// A world walked in a language: a row of a test's table.
struct Case {
    World world;
    int language;
};
inline void PrintTo(const Case& c, std::ostream* out) {
    *out << c.world.name << ", language " << c.language;
}
// Each world in English and in Mandarin.
std::vector<Case> Cases(const std::vector<World>& worlds);
// The gtest name of a case: its world's name's letters and digits, then
// the language.
std::string CaseName(const ::testing::TestParamInfo<Case>& info);

}  // namespace screen_world
