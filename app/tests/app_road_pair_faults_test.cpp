// Roads to one state that showed something else than the main road: the
// return from the full screen, an alarm raised over the mode selection and
// a language changed without a restart.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/tests/road_pair.h"

using namespace road_pair;

namespace {

class RoadPairFaults : public ::testing::TestWithParam<Row> {};

TEST_P(RoadPairFaults, ShowTheSameScreen) {
    Check(GetParam());
}

std::vector<Row> OtherRoads() {
    const std::string alarm = QuietScene(R"("board": {"supply_v": 16})");
    std::vector<Row> rows;
    for (int language : {kEnglish, kMandarin}) {
        rows.push_back(
            {.name = "network analyzer back from the full screen",
             .language = language,
             .scene = QuietScene(),
             .a = {1, "shift+F1 F3 2 0 0 0 F3 sweeps:2 shift+F1"},
             .b = {1, "shift+F6 F6 F4 ESCAPE shift+F1 F3 2 0 0 0 F3 sweeps:2 shift+F1"}});
        // Sweeping continuously again after a single sweep, the sweep cell
        // reads the continuous sweep's letter with the time.
        rows.push_back({.name = "network analyzer sweeping continuously after a single sweep",
                        .language = language,
                        .scene = QuietScene(),
                        .a = {1, "sweeps:2 shift+F1"},
                        .b = {1, "shift+F3 F7 F1 F1 sweeps:2 shift+F1"}});
        rows.push_back({.name = "voltage alarm over the mode selection",
                        .language = language,
                        .scene = alarm,
                        .a = {2, "alarm"},
                        .b = {kModeSelection, "alarm"},
                        .parts = kOnTop});
    }
    // The screens entered after a language change answered No: by its keys
    // on the mode selection started in the new language, and by Escape
    // from the language key and the same keys.
    struct After {
        const char* name;
        const char* keys;
        const char* back;
    };
    const After after[] = {{"setup manager", "F20", "F20"},
                           {"mode selection", "", "ESCAPE"},
                           {"spectrum analyzer", "shift+F2 RETURN", "ESCAPE shift+F2 RETURN"},
                           {"network analyzer", "shift+F1 RETURN", "ESCAPE shift+F1 RETURN"}};
    for (const After& s : after)
        rows.push_back(
            {.name = std::string(s.name) + " after a language change answered No",
             .language = kMandarin,
             .scene = QuietScene(),
             .a = {kModeSelection, s.keys},
             .b = {kModeSelection, std::string("shift+F5 F6 DOWN RETURN RIGHT RETURN ") + s.back,
                   kEnglish},
             .parts = kScreen & ~kTrace,
             // The sweep cell shows how long the last sweep took.
             .skip = {"readout/row 2 cell 3 value"}});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Others, RoadPairFaults, ::testing::ValuesIn(OtherRoads()), TestName);

}  // namespace
