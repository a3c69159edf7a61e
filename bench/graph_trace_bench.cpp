// The graph widget alone: one 64-point block of a 705-point sweep drawn on
// the screen, plain (one segment) beside the same block with the upper and
// lower limit lines on and the trace cut into limit segments of 60 points,
// as the spectrum screen hands them over, and the plain block with markers 1
// to 4 on (two lines with their number boxes, two flags). Real time and CPU
// time of a block.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/bench_view.h"
#include "widgets/color_scheme.h"
#include "widgets/gallery/graph_scene.h"
#include "widgets/graph_panel.h"

namespace {

constexpr int kBlockPoints = 64;
constexpr int kSegmentPoints = 60;

void BlockOnTheGraph(benchmark::State& state, bool limit_lines, bool markers = false) {
    bench_view::ScreenView view("GraphTraceBench");
    auto scheme = CreateColorScheme(1);
    CGraphPanel panel(1, 0);
    panel.Create(&view, 0, 30, 705, 455, 18, 90, scheme.get());
    CGraphWidget& graph = *panel.GetGraph();
    gallery::FillSweep(graph, gallery::kSweepPoints, kSegmentNone, limit_lines);
    if (limit_lines) {
        auto d = graph.LockData();
        int s = 0;
        for (int end = 0; end < gallery::kSweepPoints; end += kSegmentPoints, ++s) {
            d->segmentEnds[static_cast<size_t>(s)] = end;
            d->stateCodes[static_cast<size_t>(s)] = s % 3 == 1 ? kSegmentFail : kSegmentPass;
        }
        d->segmentEnds[static_cast<size_t>(s)] = gallery::kSweepPoints;
        d->segmentCount = s;
    }
    gallery::MarkerRecords records;
    if (markers) gallery::PlaceSampleMarkers(panel, records);
    panel.DrawGraph(nullptr, false);
    int from = 0;
    for (auto _ : state) {
        const int to = std::min(from + kBlockPoints, gallery::kSweepPoints);
        {
            auto d = graph.LockData();
            d->first = from;
            d->last = to;
        }
        panel.DrawTrace();
        from = to >= gallery::kSweepPoints ? 0 : to;
    }
}

void BM_PlainBlockOnTheGraph(benchmark::State& state) {
    BlockOnTheGraph(state, false);
}
void BM_LimitLineBlockOnTheGraph(benchmark::State& state) {
    BlockOnTheGraph(state, true);
}
void BM_MarkersBlockOnTheGraph(benchmark::State& state) {
    BlockOnTheGraph(state, false, true);
}
BENCHMARK(BM_PlainBlockOnTheGraph)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_MarkersBlockOnTheGraph)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();
BENCHMARK(BM_LimitLineBlockOnTheGraph)
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5)
    ->ReportAggregatesOnly();

}  // namespace
