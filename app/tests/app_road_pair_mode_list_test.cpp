// A measurement chosen on the mode selection is the one chosen from its
// screen's own menus: the spectrum analyzer's functions and the network
// analyzer's gain. The page the full screen returns to shows its own hint.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/tests/road_pair.h"

using namespace road_pair;

namespace {

class ModeListRoads : public ::testing::TestWithParam<Row> {};

TEST_P(ModeListRoads, ShowTheSameScreen) {
    Check(GetParam());
}

// Each spectrum analyzer function chosen on the mode selection (its row,
// DOWN times) and from the Measure menu: the same markers, readouts and
// trace once the marker page is brought up on both.
std::vector<Row> ModeSelectionFunctions() {
    const char* menu[] = {"shift+F4 F8",    "shift+F4 F1 F1", "shift+F4 F2 F1", "shift+F4 F3 F1",
                          "shift+F4 F4 F1", "shift+F4 F5 F1", "shift+F4 F6 F1", "shift+F4 F7 F1"};
    const char* names[] = {"general",        "occupied bandwidth", "channel power",
                           "adjacent power", "time domain",        "field strength",
                           "demodulation",   "interference ratio"};
    std::vector<Row> rows;
    for (int language : {kEnglish, kMandarin})
        for (int i = 0; i < 8; ++i) {
            std::string chosen = "shift+F2";
            for (int d = 0; d < i; ++d) chosen += " DOWN";
            rows.push_back({.name = std::string(names[i]) + " chosen on the mode selection",
                            .language = language,
                            .scene = QuietScene(),
                            .a = {2, std::string(menu[i]) + " sweeps:2 shift+F5"},
                            .b = {kModeSelection, chosen + " RETURN sweeps:2 shift+F5"},
                            .skip = {"readout/row 6 caption"}});
        }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(ModeSelection, ModeListRoads,
                         ::testing::ValuesIn(ModeSelectionFunctions()), TestName);

std::vector<Row> NetworkGain() {
    std::vector<Row> rows;
    for (int language : {kEnglish, kMandarin}) {
        rows.push_back({.name = "network analyzer gain chosen on the mode selection",
                        .language = language,
                        .scene = QuietScene(),
                        .a = {1, "shift+F4 F1 F4 sweeps:2 shift+F5 F2 F3"},
                        .b = {kModeSelection, "DOWN DOWN DOWN RETURN sweeps:2 shift+F5 F2 F3"}});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(NetworkGain, ModeListRoads, ::testing::ValuesIn(NetworkGain()), TestName);

std::vector<Row> FullScreenHint() {
    std::vector<Row> rows;
    for (int language : {kEnglish, kMandarin}) {
        rows.push_back({.name = "network analyzer's file page back from the full screen",
                        .language = language,
                        .scene = QuietScene(),
                        .a = {1, "shift+F6"},
                        .b = {1, "shift+F6 F6 F4 ESCAPE"}});
    }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(FullScreenHint, ModeListRoads, ::testing::ValuesIn(FullScreenHint()),
                         TestName);

}  // namespace
