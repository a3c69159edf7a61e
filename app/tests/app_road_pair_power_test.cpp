// The power meter reached by two roads shows the same, with a sensor of
// each family on the port it answers on: chosen on the mode selection at
// the start, and after a setup recalled on another screen.
#include <gtest/gtest.h>

#include <string>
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

}  // namespace
