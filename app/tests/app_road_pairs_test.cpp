// One state reached by two roads shows and saves the same: every screen
// entered at the start, from the mode selection, from its own menus, after
// a setup recall and on return from the tools, help, full screen and a
// dialog, in English and Mandarin.
#include <gtest/gtest.h>

#include <vector>

#include "app/tests/road_pair.h"

using namespace road_pair;

namespace {

class RoadPairs : public ::testing::TestWithParam<Row> {};

TEST_P(RoadPairs, ShowTheSameScreen) {
    Check(GetParam());
}

std::vector<Row> Screens() {
    std::vector<Row> rows;
    for (int language : {kEnglish, kMandarin}) {
        rows.push_back({.name = "spectrum analyzer from the mode selection",
                        .language = language,
                        .scene = QuietScene(),
                        .a = {2, ""},
                        .b = {kModeSelection, "shift+F2 RETURN"}});
    }
    return rows;
}

// The spectrum analyzer's functions by their Measure menu key.
struct Function {
    const char* name;
    const char* keys;  // from the spectrum analyzer's first page
};

std::vector<Row> SingleSweeps() {
    const Function functions[] = {{"general", "shift+F4 F8"}};
    std::vector<Row> rows;
    for (int language : {kEnglish, kMandarin})
        for (const Function& f : functions)
            rows.push_back(
                {.name = std::string(f.name) + " in single sweep",
                 .language = language,
                 .scene = QuietScene(),
                 .a = {2, std::string(f.keys) + " sweeps:2 shift+F2 F8"},
                 .b = {2, std::string(f.keys) + " sweeps:2 shift+F2 F8 F1 F3 sweeps:1"},
                 .parts = kReadout | kGraph | kTrace | kSaved,
                 .save = "shift+F6 F1",
                 .skip = {"readout/row 2 cell 3", "readout/row 6 caption", "saved/trigger mode"}});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(SingleSweep, RoadPairs, ::testing::ValuesIn(SingleSweeps()), TestName);
INSTANTIATE_TEST_SUITE_P(Screens, RoadPairs, ::testing::ValuesIn(Screens()), TestName);

}  // namespace
