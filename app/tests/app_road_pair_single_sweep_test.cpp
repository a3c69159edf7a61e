// Channel power, adjacent channel power and demodulation give their results
// and save them after a single sweep as in continuous sweep.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/tests/road_pair.h"

using namespace road_pair;

namespace {

class SingleSweepRoads : public ::testing::TestWithParam<Row> {};

TEST_P(SingleSweepRoads, ShowAndSaveTheSame) {
    Check(GetParam());
}

// Channel power, adjacent channel power and demodulation in continuous
// sweep and after a single sweep started by the manual trigger: the
// results and the saved file agree.
std::vector<Row> SingleSweepFaults() {
    const std::pair<const char*, const char*> functions[] = {
        {"channel power", "shift+F4 F2 F1"},
        {"adjacent power", "shift+F4 F3 F1"},
        {"demodulation", "shift+F4 F6 F1"},
    };
    std::vector<Row> rows;
    for (int language : {kEnglish, kMandarin})
        for (const auto& [name, keys] : functions)
            rows.push_back(
                {.name = std::string(name) + " in single sweep",
                 .language = language,
                 .scene = QuietScene(),
                 .a = {2, std::string(keys) + " sweeps:2 shift+F2 F8"},
                 .b = {2, std::string(keys) + " sweeps:2 shift+F2 F8 F1 F3 sweeps:1"},
                 .parts = kReadout | kGraph | kTrace | kSaved,
                 .save = "shift+F6 F1",
                 .skip = {"readout/row 2 cell 3", "readout/row 6 caption", "saved/trigger mode"}});
    return rows;
}

INSTANTIATE_TEST_SUITE_P(SingleSweep, SingleSweepRoads, ::testing::ValuesIn(SingleSweepFaults()),
                         TestName);

}  // namespace
