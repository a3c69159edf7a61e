// The power meter reached by two roads shows the same, with a sensor of
// each family on the port it answers on: chosen on the mode selection at
// the start, and after a setup recalled on another screen; and the meter
// whose language changed while it showed, beside the one that spoke that
// language from the start.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/tests/power_roads.h"

using namespace road_pair;

namespace {

class PowerRoads : public ::testing::TestWithParam<Row> {};

TEST_P(PowerRoads, ShowTheSameScreen) {
    Check(GetParam());
}

std::vector<Row> AfterRecall() {
    std::vector<Row> rows;
    for (int language : {kEnglish, kMandarin})
        for (const PowerSensor& s : kPowerSensors)
            rows.push_back(
                {.name = std::string("power meter with a ") + s.model + " after a setup recall",
                 .language = language,
                 .scene = PowerScene(s),
                 .a = {kModeSelection, std::string(s.chosen) + " readings:2"},
                 .b = {kModeSelection,
                       std::string("F20 F3 sweeps:1 F19 ") + s.chosen + " readings:2"},
                 .parts = kScreen & ~kTrace});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Entries, PowerRoads, ::testing::ValuesIn(AfterRecall()), TestName);

// The meter whose language changed while it showed reads as at its first
// entry in that language, whatever the keys pressed before: the meter as it
// came up, a range choice open, a display kind chosen.
std::vector<Row> AfterLanguageChange() {
    const PowerSensor k610m{"K610M", "K610M", "none", "shift+F3 RETURN"};
    std::vector<Row> rows;
    for (int language : {kEnglish, kMandarin})
        for (const PowerSensor& s : {kPowerSensors[0], k610m, kPowerSensors[1], kPowerSensors[2]})
            for (const char* before : {"", "F2", "F13 F2"}) {
                const std::string meter = std::string(s.chosen) + " readings:2";
                const int other = language == kMandarin ? kEnglish : kMandarin;
                rows.push_back({.name = std::string("power meter with a ") + s.model +
                                        " after a language change, keys " + before,
                                .language = language,
                                .scene = PowerScene(s),
                                .a = {kModeSelection, meter},
                                .b = {kModeSelection,
                                      meter + " " + before +
                                          " language:" + std::to_string(language) + " readings:2",
                                      other},
                                .parts = kScreen & ~kTrace,
                                .skip = {"meter/big value", "meter/column", "meter/left value",
                                         "meter/right value"}});
            }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Language, PowerRoads, ::testing::ValuesIn(AfterLanguageChange()),
                         TestName);

}  // namespace
