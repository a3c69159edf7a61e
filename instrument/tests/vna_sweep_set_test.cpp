// The network analyzer's sweep data set: whatever run of points a block puts
// into a whole set, its extremes afterwards are those of every point the set
// then holds (the first of equal ones), as a walk over the set's points finds
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "instrument/vna_sweep_set.h"

namespace {

constexpr uint64_t kStart = 1'000'000, kStep = 10'000;

CVnaSweepSet::Point TracePoint(double v) {
    return {v, v, v, v};
}

void PutRun(CVnaSweepSet& set, uint32_t first, const std::vector<double>& values) {
    std::vector<CVnaSweepSet::Point> points;
    for (double v : values) points.push_back(TracePoint(v));
    set.Put(first, points);
}

TEST(VnaSweepSet, ExtremesFollowEveryRunPutIntoAWholeSet) {
    struct Run {
        const char* name;
        uint32_t first;
        std::vector<double> values;
    };
    const Run runs[] = {
        {"the whole sweep", 0, {-10, -20, -5, -30, -15, -25, -12, -18}},
        {"the highest point falls", 2, {-40}},
        {"points between the extremes move", 4, {-16, -24}},
        {"the lowest point rises", 2, {-11, -13}},
        {"a point climbs over the highest", 6, {-1}},
        {"an earlier point equals the highest", 0, {-1, -19}},
        {"a point sinks under the lowest", 7, {-50}},
        {"the last run reaches the end", 5, {-2, -3, -4}},
    };
    CVnaSweepSet set;
    set.Begin(8, kStart, kStep);
    std::vector<double> trace(8, 0.0);
    for (const Run& run : runs) {
        SCOPED_TRACE(run.name);
        std::copy(run.values.begin(), run.values.end(), trace.begin() + run.first);
        PutRun(set, run.first, run.values);
        set.Complete();
        const auto high = std::max_element(trace.begin(), trace.end());
        const auto low = std::min_element(trace.begin(), trace.end());
        const auto at = [&](auto it) { return kStart + kStep * uint64_t(it - trace.begin()); };
        const auto max = set.Maximum(), min = set.Minimum();
        ASSERT_TRUE(max && min);
        EXPECT_EQ(max->value, *high);
        EXPECT_EQ(max->frequency, at(high));
        EXPECT_EQ(min->value, *low);
        EXPECT_EQ(min->frequency, at(low));
        const auto whole = set.TraceExtremes(0);
        ASSERT_TRUE(whole);
        EXPECT_EQ(whole->first.value, *high);
        EXPECT_EQ(whole->second.frequency, at(low));
    }
}

}  // namespace
