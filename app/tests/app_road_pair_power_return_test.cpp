// The power meter's Tools and Help keys, with a sensor of each family: the
// tools screen they open is the one the mode selection opens, and the meter
// chosen again from there shows what it showed before. The tools screen
// leaves by the mode key (its Escape goes back to the analyzers only).
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/tests/power_roads.h"

using namespace road_pair;

namespace {

class PowerTools : public ::testing::TestWithParam<Row> {};

TEST_P(PowerTools, ShowTheSameScreen) {
    Check(GetParam());
}

std::vector<Row> ToolsAndBack() {
    const std::pair<const char*, const char*> keys[] = {{"Tools", "shift+F6 F7"},
                                                        {"Help", "shift+F6 F8"}};
    std::vector<Row> rows;
    for (int language : {kEnglish, kMandarin})
        for (const PowerSensor& s : kPowerSensors)
            for (const auto& [key, press] : keys) {
                const std::string meter = std::string(s.chosen) + " readings:2";
                rows.push_back({.name = std::string("tools screen by the power meter's ") + key +
                                        " key with a " + s.model,
                                .language = language,
                                .scene = PowerScene(s),
                                .a = {kModeSelection, "shift+F5"},
                                .b = {kModeSelection, meter + " " + press},
                                // The information box's figures are drawn
                                // right of the graph's first 540 columns.
                                .trace_columns = 540});
                rows.push_back({.name = std::string("power meter with a ") + s.model +
                                        " back from its " + key + " key",
                                .language = language,
                                .scene = PowerScene(s),
                                .a = {kModeSelection, meter},
                                .b = {kModeSelection, meter + " " + press + " F19 " + meter},
                                .parts = kScreen & ~kTrace,
                                // A reading moves within the sensor's accuracy
                                // from one moment to the next.
                                .skip = {"meter/big value", "meter/column", "meter/left value",
                                         "meter/right value"}});
            }
    return rows;
}

INSTANTIATE_TEST_SUITE_P(Keys, PowerTools, ::testing::ValuesIn(ToolsAndBack()), TestName);

}  // namespace
