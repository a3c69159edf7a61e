#pragma once
// One data set of the network analyzer: the points of one sweep held by a
// device item manager as a single network-analyzer segment over the set's
// own areas. The filling thread begins a set, puts its points as they come
// and completes it; readers on other threads ask the manager (under its
// mutex) for the extremes and for the value at a point or a frequency.
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "instrument/device_item.h"
#include "instrument/device_item_manager.h"

class CVnaSweepSet {
  public:
    // The most points a sweep of the board has.
    static constexpr uint32_t kMaxPoints = 11265;

    struct Extreme {
        double value;
        uint64_t frequency;
    };
    // One point as the screen has it: the value the board measured, the
    // trace value after averaging or holding (what the set answers), its
    // display value and the held reference.
    struct Point {
        double measured, trace, display, held;
    };

    CVnaSweepSet();
    CVnaSweepSet(const CVnaSweepSet&) = delete;
    CVnaSweepSet& operator=(const CVnaSweepSet&) = delete;

    // Filling thread. Ends the last set and begins one of `points` points
    // (at most kMaxPoints), point i at start + i * step, of the trace of
    // measurement `kind`. The extremes of the last whole set are kept
    // while the new one fills, unless the points stand elsewhere now.
    void Begin(uint32_t points, uint64_t start, uint64_t step, int kind = 0);
    // Filling thread. A point of the set begun; ignored outside it.
    void Put(uint32_t index, const Point& point);
    // Filling thread. Points first, first + 1, ... of the set begun, taken in
    // together (readers see them all at once); those outside it are ignored.
    void Put(uint32_t first, std::span<const Point> points);
    // Filling thread, once the set holds every point: the extremes walked
    // again over every point of the set (unless no point put since the last
    // walk could move them).
    void Complete();

    // Any thread. The highest or lowest trace value of the set with its
    // frequency; nothing while the set holds no point.
    std::optional<Extreme> Maximum();
    std::optional<Extreme> Minimum();
    // Any thread. The trace value at frequency f; nothing outside the set.
    std::optional<double> ValueAt(uint64_t f);
    // Any thread. The highest and lowest trace value of the last whole set
    // of measurement `kind`; while none is whole, those of the set begun,
    // when it is of that kind. Nothing when no point of that kind is held.
    std::optional<std::pair<Extreme, Extreme>> TraceExtremes(int kind);
    // Any thread. The number of points of the set begun (0 before the first).
    uint32_t PointCount();

  private:
    // Owns the segment; its mutex also guards the four areas below, which
    // the filling thread writes while readers look points up.
    CDeviceItemManager manager_;
    // One float per point: the trace value.
    std::vector<float> values_;
    // A pair of floats per point (8 bytes): pairs A the measured and the
    // trace value, pairs B the display value and the held reference.
    std::vector<float> pairs_a_, pairs_b_;
    // The segment of the set begun, owned by the manager; filling thread.
    CVnaSweepItem* item_ = nullptr;

    // The extremes of the last whole set, with where its points stood.
    struct Whole {
        Extreme high, low;
        int kind;
        uint32_t points;
        uint64_t start, step;
    };
    // Guards whole_ and kind_: the filling thread writes them, any thread
    // reads them.
    std::mutex whole_lock_;
    std::optional<Whole> whole_;
    // The measurement kind of the set begun.
    int kind_ = 0;
    // Whether the manager's extremes are those of every point of the set
    // begun, as the last completion walked them and no point put since
    // moved them; filling thread.
    bool extremes_whole_ = false;
    // Where the points of the set begun stand; filling thread.
    uint32_t points_ = 0;
    uint64_t start_ = 0, step_ = 0;
};
