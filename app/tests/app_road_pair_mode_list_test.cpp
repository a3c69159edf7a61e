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
// trace once the marker page is brought up on both, and the same file saved.
std::vector<Row> ModeSelectionFunctions() {
    const char* menu[] = {"shift+F4 F8",    "shift+F4 F1 F1", "shift+F4 F2 F1", "shift+F4 F3 F1",
                          "shift+F4 F4 F1", "shift+F4 F5 F1", "shift+F4 F6 F1", "shift+F4 F7 F1"};
    const char* names[] = {"general",        "occupied bandwidth", "channel power",
                           "adjacent power", "time domain",        "field strength",
                           "demodulation",   "interference ratio"};
    std::vector<Row> rows;
    for (int language : {kEnglish, kMandarin})
        for (int i = 0; i < 8; ++i) {
            // The hint of the key last pressed differs by the roads; the
            // time a demodulation sweep takes varies from run to run with
            // the sound played between its sweeps.
            std::vector<std::string> skip = {"readout/row 6 caption"};
            if (i == 6) skip.push_back("readout/row 2 cell 3 value");
            std::string chosen = "shift+F2";
            for (int d = 0; d < i; ++d) chosen += " DOWN";
            rows.push_back({.name = std::string(names[i]) + " chosen on the mode selection",
                            .language = language,
                            .scene = QuietScene(),
                            .a = {2, std::string(menu[i]) + " sweeps:2 shift+F5"},
                            .b = {kModeSelection, chosen + " RETURN sweeps:2 shift+F5"},
                            .parts = kScreen | kSaved,
                            // A demodulation trace is saved by its own rows.
                            .save = i == 6 ? "" : "shift+F6 F1",
                            .skip = skip});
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

// Each analyzer's file page as its menu key shows it and as Escape or Enter
// brings it back from the full screen: the same keys and hint.
std::vector<Row> FullScreenHint() {
    const std::pair<const char*, int> screens[] = {{"network analyzer", 1},
                                                   {"spectrum analyzer", 2}};
    std::vector<Row> rows;
    for (int language : {kEnglish, kMandarin})
        for (const auto& [name, start] : screens)
            for (const char* back : {"ESCAPE", "RETURN"})
                rows.push_back({.name = std::string(name) +
                                        "'s file page back from the full screen by " + back,
                                .language = language,
                                .scene = QuietScene(),
                                .a = {start, "shift+F6"},
                                .b = {start, std::string("shift+F6 F6 F4 ") + back}});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(FullScreenHint, ModeListRoads, ::testing::ValuesIn(FullScreenHint()),
                         TestName);

}  // namespace
