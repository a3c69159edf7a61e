#include "instrument/vna_sweep_set.h"

#include <algorithm>

namespace {

std::optional<CVnaSweepSet::Extreme> Measured(double value, uint64_t frequency) {
    if (value == kNotMeasured) return std::nullopt;
    return CVnaSweepSet::Extreme{value, frequency};
}

}  // namespace

CVnaSweepSet::CVnaSweepSet()
    : values_(kMaxPoints), pairs_a_(size_t{2} * kMaxPoints), pairs_b_(size_t{2} * kMaxPoints) {}

void CVnaSweepSet::Begin(uint32_t points, uint64_t start, uint64_t step, int kind) {
    // The areas stay the set's: the clear only lets go of the segment.
    manager_.ClearAll(false);
    item_ = nullptr;
    points = std::min(points, kMaxPoints);
    points_ = points;
    start_ = start;
    step_ = step;
    {
        std::lock_guard<std::mutex> guard(whole_lock_);
        kind_ = kind;
        if (whole_ && (whole_->kind != kind || whole_->points != points || whole_->start != start ||
                       whole_->step != step))
            whole_.reset();
    }
    extremes_whole_ = false;
    if (points == 0) return;
    auto* item = new CVnaSweepItem;
    // The segment's step is (stop - start) / count.
    item->SetRange(0, points, start, start + uint64_t{points} * step);
    item->SetArrays(values_.data(), pairs_a_.data(), pairs_b_.data());
    manager_.AddItem(item);
    item_ = item;
}

void CVnaSweepSet::Put(uint32_t index, const Point& p) {
    Put(index, std::span(&p, 1));
}

void CVnaSweepSet::Put(uint32_t first, std::span<const Point> points) {
    if (!item_ || first >= item_->GetCount()) return;
    const size_t n = std::min<size_t>(points.size(), item_->GetCount() - first);
    if (n == 0) return;
    // The extremes the manager holds stay those of the whole set while no
    // point put was one of them and none reaches them.
    uint64_t f_high = 0, f_low = 0;
    const double high_before = manager_.GetMaximum(&f_high);
    const double low_before = manager_.GetMinimum(&f_low);
    if (high_before == kNotMeasured || low_before == kNotMeasured) extremes_whole_ = false;
    manager_.Lock();
    for (size_t i = 0; i < n; ++i) {
        const Point& p = points[i];
        const auto index = static_cast<uint32_t>(first + i);
        item_->SetValue(index, p.trace);
        item_->SetPair(index, static_cast<float>(p.measured), static_cast<float>(p.trace));
        if (float* b = item_->GetPairB(index)) {
            b[0] = static_cast<float>(p.display);
            b[1] = static_cast<float>(p.held);
        }
    }
    manager_.Unlock();
    // The segment's own extremes are the filling thread's; the set takes
    // them over, under its mutex, when they moved.
    const double high = item_->GetMaximum(), low = item_->GetMinimum();
    for (size_t i = 0; i < n; ++i) {
        const auto index = static_cast<uint32_t>(first + i);
        const double value = item_->GetValue(index);
        const uint64_t f = item_->GetFrequencyOfPoint(index);
        if (f == f_high || f == f_low || !(value < high_before && value > low_before))
            extremes_whole_ = false;
        item_->UpdateMinMax(value, item_->GetStart(), item_->GetStop(), f);
    }
    if (item_->GetMaximum() != high || item_->GetMinimum() != low) manager_.UpdateMinMaxFrom(item_);
}

void CVnaSweepSet::Complete() {
    if (!item_) return;
    if (!extremes_whole_) manager_.RecomputeMinMax();
    extremes_whole_ = true;
    const auto high = Maximum(), low = Minimum();
    std::lock_guard<std::mutex> guard(whole_lock_);
    if (high && low)
        whole_ = Whole{*high, *low, kind_, points_, start_, step_};
    else
        whole_.reset();
}

std::optional<std::pair<CVnaSweepSet::Extreme, CVnaSweepSet::Extreme>> CVnaSweepSet::TraceExtremes(
    int kind) {
    {
        std::lock_guard<std::mutex> guard(whole_lock_);
        if (whole_ && whole_->kind == kind) return std::pair{whole_->high, whole_->low};
        if (kind_ != kind) return std::nullopt;
    }
    const auto high = Maximum(), low = Minimum();
    if (!high || !low) return std::nullopt;
    return std::pair{*high, *low};
}

std::optional<CVnaSweepSet::Extreme> CVnaSweepSet::Maximum() {
    uint64_t f = 0;
    const double v = manager_.GetMaximum(&f);
    return Measured(v, f);
}

std::optional<CVnaSweepSet::Extreme> CVnaSweepSet::Minimum() {
    uint64_t f = 0;
    const double v = manager_.GetMinimum(&f);
    return Measured(v, f);
}

std::optional<double> CVnaSweepSet::ValueAt(uint64_t f) {
    manager_.Lock();
    CDeviceItem* item = manager_.FindByFrequency(f);
    const double v = item ? item->GetValueAtFrequency(f) : kNotMeasured;
    manager_.Unlock();
    if (v == kNotMeasured) return std::nullopt;
    return v;
}

uint32_t CVnaSweepSet::PointCount() {
    return manager_.GetTotalPoints();
}
