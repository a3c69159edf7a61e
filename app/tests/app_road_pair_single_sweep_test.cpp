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
    return SingleSweepRows({{"channel power", "shift+F4 F2 F1"},
                            {"adjacent power", "shift+F4 F3 F1"},
                            {"demodulation", "shift+F4 F6 F1"}});
}

INSTANTIATE_TEST_SUITE_P(SingleSweep, SingleSweepRoads, ::testing::ValuesIn(SingleSweepFaults()),
                         TestName);

}  // namespace
