// A 705- and an 11,265-point sweep through a measurement screen's intake and
// commit (trace mode, peaks, column levels, display copy) in 64-point
// blocks, beside the same sweep taken in as one block; and the 705-point
// sweep in blocks placed on a graph panel, with the mutex locks a block
// takes beside those of the same block without a graph.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <pthread.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_view.h"
#include "instrument/device_item.h"
#include "screens/tests/intake_screen.h"
#include "widgets/color_scheme.h"
#include "widgets/graph_panel.h"

namespace {

// Every mutex lock of the process (std::mutex and std::recursive_mutex lock
// through pthread_mutex_lock), counted on its way to the C library's.
std::atomic<uint64_t> mutexLocks{0};

}  // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) {
    using Lock = int (*)(pthread_mutex_t*);
    static const auto next = reinterpret_cast<Lock>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
    mutexLocks.fetch_add(1, std::memory_order_relaxed);
    return next(mutex);
}

namespace {

constexpr int kBlock = 64;

// A sweep of `points` (state.range(0)) through the intake and commit, in
// blocks of `block` points, on `graph` when given: as the spectrum
// analyzer's records, each block holds the sweep's points up to its end
// index, which is also its count. The trace: a carrier over noise. Counts
// the mutex locks of a block.
void SweepIntake(benchmark::State& state, int block, CGraphPanel* graph = nullptr) {
    const int points = static_cast<int>(state.range(0));
    IntakeScreen screen(points);
    screen.UseGraph(graph);
    screen.sa_.SetPeakHoldMode(1);
    screen.Retake();
    std::vector<float> trace(static_cast<size_t>(points));
    for (int i = 0; i < points; ++i)
        trace[static_cast<size_t>(i)] =
            static_cast<float>(-100.0 + 70.0 * std::exp(-std::pow((i - points / 2) / 6.0, 2)) +
                               2.0 * std::sin(i * 1.7));
    std::vector<std::unique_ptr<CSweepItem>> blocks;
    for (int end = block;; end += block) {
        end = std::min(end, points);
        auto item = std::make_unique<CSweepItem>();
        item->SetData(reinterpret_cast<const uint8_t*>(trace.data()),
                      static_cast<uint32_t>(points) * 4, 0, 0);
        item->SetRange(static_cast<uint32_t>(end), static_cast<uint32_t>(end), 0, 0);
        blocks.push_back(std::move(item));
        if (end == points) break;
    }
    uint64_t locks = 0;
    for (auto _ : state) {
        const uint64_t before = mutexLocks.load();
        for (auto& b : blocks) screen.ProcessSweepBlock(b.get());
        locks += mutexLocks.load() - before;
        // The refreshes the commits posted, outside the timing.
        state.PauseTiming();
        bench_view::Drain();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * points);
    state.counters["mutex_locks_per_block"] =
        static_cast<double>(locks) / static_cast<double>(state.iterations() * blocks.size());
}

// The sweep in 64-point blocks, beside the same sweep as one block.
void BM_SweepIntakeInBlocks(benchmark::State& state) {
    SweepIntake(state, kBlock);
}
void BM_SweepIntakeInOneBlock(benchmark::State& state) {
    SweepIntake(state, static_cast<int>(state.range(0)));
}
// The sweep in 64-point blocks placed on a graph panel's graph: the locks
// of a block less those of BM_SweepIntakeInBlocks are the graph's.
void BM_SweepIntakeOnTheGraph(benchmark::State& state) {
    bench_view::ScreenView view("SweepDataBench");
    auto scheme = CreateColorScheme(1);
    CGraphPanel panel(1, 0);
    panel.Create(&view, 0, 30, 705, 455, 18, 90, scheme.get());
    SweepIntake(state, kBlock, &panel);
}
BENCHMARK(BM_SweepIntakeInBlocks)
    ->Arg(705)
    ->Arg(11265)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SweepIntakeInOneBlock)
    ->Arg(705)
    ->Arg(11265)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(BM_SweepIntakeOnTheGraph)
    ->Arg(705)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
