/*
 * Implements the per-point arithmetic of a sweep: blending a point by trace mode, mapping a level
 * to a 210-step column, detecting turning points with 3 dB hysteresis, ranking them, cutting a
 * sweep into limit segments, and timing sweeps from their completion ticks. PeakDetector and
 * LimitSegmenter keep state between Step calls. The detector restarts itself at index 0, and its
 * filled PointLists feed RankSort. The segmenter needs Reset before its first Step and Close after
 * its last.
 */
#include "screens/trace_processing.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace trace {

double ApplyTraceMode(int averagingMode, int averageOn, int peakHoldMode, int holdMode, double old,
                      double value, double w) {
    // Averaging is checked before either hold. With w 0.25, old -50 and value -40 give -47.5. Any
    // other switch pair falls through to clear/write.
    if (averagingMode == 1 && averageOn == 1) return old * (1.0 - w) + value * w;
    if (peakHoldMode == 1 && holdMode == 1) return std::max(old, value);
    if (peakHoldMode == 2 && holdMode == 2) return std::min(old, value);
    return value;
}

int32_t ColumnLevel(double level, double top, double bottom) {
    double range = top - bottom;
    // Clamping keeps the scale factor finite: top 0, bottom 0 and level -0.0005 give 0.0005 * 210
    // / 0.001 = 105.
    if (range < kMinScaleRange) range = kMinScaleRange;
    if (level > top) return 0;
    const double v = (top - level) * std::fabs(kColumnSteps / range);
    // Levels far below the bottom are capped rather than overflowing the cast.
    return v < INT32_MAX ? static_cast<int32_t>(v) : INT32_MAX;
}

void PointList::Reset(int capacity) {
    index.assign(static_cast<size_t>(std::max(capacity, 0)), 0);
    level.assign(static_cast<size_t>(std::max(capacity, 0)), 0.0);
    count = 0;
}

void PointList::Add(int32_t i, double l) {
    // Entries past capacity are dropped without notice.
    if (count >= static_cast<int>(index.size())) return;
    index[static_cast<size_t>(count)] = i;
    level[static_cast<size_t>(count)] = l;
    ++count;
}

void PeakDetector::Step(double level, int index, int last, double threshold, PointList& peaks,
                        PointList& valleys) {
    // Index 0 resets all state, so one detector can serve successive sweeps.
    if (index == 0) {
        max = min = level;
        maxIndex = minIndex = 0;
        first = true;
        direction = 0;
    } else {
        if (level > max) {
            max = level;
            maxIndex = index;
        }
        if (level < min) {
            min = level;
            minIndex = index;
        }
    }
    // The comparison is strict, so a move of exactly 3.0 dB is no turn.
    if (level > min + kHysteresisDb) {
        if (direction == 0 || first) {
            valleys.Add(minIndex, min);
            max = min = level;
            maxIndex = minIndex = index;
            first = false;
        }
        direction = 1;
        // A trace still rising at its last point lists that point as a peak once it reaches the
        // threshold.
        if (index >= last && level >= threshold) peaks.Add(index, level);
    }
    if (level < max - kHysteresisDb) {
        if (direction == 1 || first) {
            // A peak below the threshold is skipped, but the reset of max and min still happens.
            if (max >= threshold) peaks.Add(maxIndex, max);
            max = min = level;
            maxIndex = minIndex = index;
            first = false;
        }
        direction = 0;
        if (index >= last) valleys.Add(index, level);
    }
}

void RankSort(const PointList& list, bool highestFirst, std::vector<int32_t>& sortedIndex,
              std::vector<double>& sortedLevel) {
    std::vector<int> order(static_cast<size_t>(list.count));
    std::iota(order.begin(), order.end(), 0);
    // Rank = entries strictly beyond it, then equal ones found later first.
    std::sort(order.begin(), order.end(), [&](int a, int b) {
        const double la = list.level[static_cast<size_t>(a)];
        const double lb = list.level[static_cast<size_t>(b)];
        if (la != lb) return highestFirst ? la > lb : la < lb;
        // Equal levels rank the later entry first: equal peaks found at 1, 4, 7 come out 7, 4, 1.
        return a > b;
    });
    // Output stops at sortedIndex's length; sortedLevel must be at least as long.
    for (size_t r = 0; r < order.size() && r < sortedIndex.size(); ++r) {
        sortedIndex[r] = list.index[static_cast<size_t>(order[r])];
        sortedLevel[r] = list.level[static_cast<size_t>(order[r])];
    }
}

void LimitSegmenter::Reset(std::vector<int32_t>& starts, std::vector<int32_t>& codes, int cap,
                           int length) {
    start = &starts;
    code = &codes;
    // One slot is held back for the closing entry written by Close.
    capacity = std::min<int>(cap, static_cast<int>(starts.size()) - 1);
    count = 0;
    current = kCodeInside;
    origin = 0;
    outOfLimit = false;
    segmentLength = length;
    if (!starts.empty()) starts[0] = 0;
}

void LimitSegmenter::Open(int32_t c, int index) {
    if (count >= capacity) return;
    (*code)[static_cast<size_t>(count)] = c;
    // Reset already wrote starts[0] = 0.
    if (index > 0) (*start)[static_cast<size_t>(count)] = index;
    origin = index;
    current = c;
    ++count;
}

void LimitSegmenter::Step(double level, bool upperOn, double upper, bool lowerOn, double lower,
                          int index) {
    if (count >= capacity) return;
    const bool above = upperOn && level >= upper;
    // A level equal to a line fails it; a point meeting both lines counts only as above.
    const bool below = !above && lowerOn && level <= lower;
    if (above || below) {
        if (!outOfLimit) {
            Open(above ? kCodeAbove : kCodeBelow, index);
            (above ? upperFailed : lowerFailed) = true;
        }
        outOfLimit = true;
    } else {
        if (outOfLimit || count == 0) Open(kCodeInside, index);
        outOfLimit = false;
    }
    // This splits long runs: an inside segment opened at 21 with length 60 reopens at 81 with the
    // same code.
    if (index - origin == segmentLength) Open(current, index);
}

void LimitSegmenter::Close(int end) {
    // count is not incremented, so starts[count] holds the end.
    if (!start || count >= static_cast<int>(start->size())) return;
    (*start)[static_cast<size_t>(count)] = end;
    (*code)[static_cast<size_t>(count)] = current;
}

void SweepPeriod::Completed(uint32_t tick) {
    ticks_[completions_ % ticks_.size()] = tick;
    ++completions_;
}

uint32_t SweepPeriod::Ms() const {
    if (!Known()) return 0;
    // With ticks {1000, 1020, 1420}: sweeps = 2, (420 + 1) / 2 = 210.
    const size_t sweeps = std::min(completions_ - 1, kSpan);
    const uint32_t last = ticks_[(completions_ - 1) % ticks_.size()];
    const uint32_t first = ticks_[(completions_ - 1 - sweeps) % ticks_.size()];
    // Adding sweeps / 2 rounds to the nearest millisecond; the unsigned subtraction stays correct
    // across tick wraparound.
    return static_cast<uint32_t>((last - first + sweeps / 2) / sweeps);
}

}  // namespace trace
