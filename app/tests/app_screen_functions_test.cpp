// Every measurement function of both analyzers against the world: on the
// scene of the screen-world check, each function is switched on by its keys
// and looked at in the panel, on the full screen and back in the panel, in
// English and in Mandarin. In each look the trace stands where the scene
// puts it on the graticule as drawn, each marker's line on the column its
// readout names and its table line reads whole in the picture; on the full
// screen the bottom labels, read off the picture, name the readout row's
// start, centre and stop in its unit, and no pixel of a pane under the
// graph (readout and help rows, soft keys, menu keys) shows over it. The
// functions are rows of a table; one program run walks an analyzer's rows
// in one language.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/tests/screen_world.h"

using namespace screen_world;

namespace {

// A measurement function: the keys that switch it on from the row before
// and what its graph shows of the scene. Its looks are the panel, the full
// screen and the panel again.
struct Function {
    std::string name;
    std::string keys;
    double start, stop;  // the x axis
    bool markers = true;
    bool on_scene_axis = true;
    std::string curve{};
    double fault = 0;  // metres of the axis's unit for a distance to fault
    bool bottom_labels = true;
    bool table_text = true;  // the marker table's lines are read off the picture
};

std::vector<Layout> Looks(const std::vector<Function>& functions) {
    std::vector<Layout> layouts;
    for (const Function& f : functions) {
        const Layout panel{.name = f.name,
                           .keys = f.keys,
                           .area = kPanel,
                           .start = f.start,
                           .stop = f.stop,
                           .markers = f.markers,
                           .on_scene_axis = f.on_scene_axis,
                           .fault = f.fault,
                           .curve = f.curve,
                           .bottom_labels = f.bottom_labels,
                           .table_text = f.table_text};
        Layout full = panel, back = panel;
        full.name += " on the full screen";
        full.keys = kFullScreenKeys;
        full.area = kFullScreen;
        back.name += " back from the full screen";
        back.keys = kBackKeys;
        layouts.insert(layouts.end(), {panel, full, back});
    }
    return layouts;
}

// The spectrum analyzer at 940 MHz centre, 20 MHz span, M1 on the highest
// carrier; each function from the measurement menu (its On key).
World Spectrum() {
    const std::string centre = "shift+F1 F3 9 4 0 F3 F4 2 0 F3";
    return {"spectrum analyzer", 2, SpectrumScene(),
            Looks({{"no function", centre + " shift+F5 F2 F3", kStart, kStop},
                   {"channel power", "shift+F4 F2 F2 5 F3 F1", kStart, kStop},
                   {"adjacent channel power", "shift+F4 F3 F1", kStart, kStop},
                   {"occupied bandwidth", "shift+F4 F1 F1", kStart, kStop},
                   {"carrier to interference", "shift+F4 F7 F1", kStart, kStop},
                   // These and the plain spectrum after them show no marker.
                   {"field strength", "shift+F4 F5 F1", kStart, kStop, false},
                   {"demodulation", "shift+F4 F6 F1", kStart, kStop, false},
                   {"time domain", "shift+F4 F4 F1", 0, 1, false, false},
                   {"functions off", "shift+F4 F8", kStart, kStop, false}}),
            kCarriers};
}

// The network analyzer from 325 MHz to 3.6 GHz, M1 on; each measurement
// from its selection page, the reflection's unit from the amplitude page.
World Network() {
    return {
        "network analyzer",
        1,
        kNetworkScene,
        Looks({{"return loss", "shift+F5 F2", 325e6, 3600e6, true, true, "s11"},
               {"VSWR", "shift+F3 F5 F1", 325e6, 3600e6, true, true, "vswr"},
               {"cable loss", "shift+F3 F5 F2 shift+F4 F1 F3", 325e6, 3600e6, true, true, "loss"},
               {"gain", "shift+F4 F1 F4", 325e6, 3600e6, true, true, "gain"},
               {"distance to fault in metres", kDtfKeys, kDtfStart, kDtfStop, true, true, "", 1},
               {"distance to fault in feet", "shift+F4 F4", kDtfStart / kFoot, kDtfStop / kFoot,
                true, true, "", kFoot}}),
        {},
        nullptr};
}

class ScreenFunctions : public ::testing::TestWithParam<Case> {};

TEST_P(ScreenFunctions, EachFunctionDrawsTheSceneInEachLayout) {
    WalkLayouts(GetParam().world, GetParam().language);
}

INSTANTIATE_TEST_SUITE_P(Functions, ScreenFunctions,
                         ::testing::ValuesIn(Cases({Spectrum(), Network()})), CaseName);

}  // namespace
