// A recalled spectrum trace in the program itself on the simulated board,
// on a sweep slow enough that a live sweep's front takes seconds to cross
// the graph: the graph holds the recalled trace whole, every point at the
// row of its level on the scale shown, at once after the recall, after a
// new reference level and after a quick save of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "app/tests/specan_functions_support.h"
#include "widgets/graph_data.h"
#include "widgets/graph_panel.h"
#include "widgets/graph_widget.h"

using namespace specan_functions;

namespace {

constexpr double kSlowCarrierHz = 940.001234e6;

class RecallDraw : public MeasureRun {
  protected:
    // The points of the recalled trace whose row is not that of their level
    // on the scale the setup shows (its reference level in dBm at the top row
    // of the plot and ten divisions down to its bottom row), as "point:
    // row/expected" texts; and how many points the graph holds.
    std::string MisplacedPoints(CSpecAnMode& s, int& points) {
        CGraphWidget* graph = s.GetGraphPanel()->GetGraph();
        const CGraphWidget::Layout& layout = graph->GetLayoutRect(graph->GetLayout());
        const int top = layout.top, bottom = graph->GetPlotBottom() - 1;
        const double reference = s.GetSASetup()->GetReferenceLevelDbm();
        const double range = 10 * s.GetSASetup()->GetReferenceStepping();
        std::string out;
        auto data = graph->LockData();
        points = data->referenceShown ? data->total : 0;
        int wrong = 0;
        for (int i = 0; i < points; ++i) {
            const double level = data->referenceLevels[static_cast<size_t>(i)];
            const double y = top + (bottom - top) * (reference - level) / range;
            const int expected = static_cast<int>(std::clamp(y, double(top), double(bottom)));
            const int row = data->referencePoints[static_cast<size_t>(i)].y;
            if (std::abs(row - expected) > 1 && ++wrong <= 5)
                out += " " + std::to_string(i) + ":" + std::to_string(row) + "/" +
                       std::to_string(expected);
        }
        if (wrong)
            out += " (" + std::to_string(wrong) + " points; plot rows " + std::to_string(top) +
                   " to " + std::to_string(bottom) + ", layout " +
                   std::to_string(graph->GetLayout()) + ", live row " +
                   std::to_string(data->livePoints[0].y) + ", level " +
                   std::to_string(data->referenceLevels[0]) + ", reference " +
                   std::to_string(reference) + " over " + std::to_string(range) + ")";
        return out;
    }
    // Waits until `ready` holds, then expects the recalled trace whole on
    // the scale in that same look at the screen.
    void ExpectWholeOnScaleWhen(const std::function<bool(CSpecAnMode&)>& ready) {
        std::string misplaced = "not looked at";
        int points = 0;
        ASSERT_TRUE(Until([&](CSpecAnMode& s) {
            if (!ready(s)) return false;
            misplaced = MisplacedPoints(s, points);
            return true;
        }));
        EXPECT_GT(points, 100) << "the graph holds the recalled trace";
        EXPECT_EQ(misplaced, "") << "points off their level's row";
    }
};

TEST_F(RecallDraw, ARecalledTraceIsDrawnWholeOnTheScaleShownAtOnce) {
    Begin(SceneOf({{kSlowCarrierHz, -30, 0, ""}}));
    CentreAndSpan("940.001234", "0.1", 100000);
    WholeSweeps(1);
    ASSERT_FALSE(QuickSaved().empty());
    // Recalled from the file list, the first row shown alone.
    Keys({"shift+F6", "F4", "F1"});
    {
        SCOPED_TRACE("recalled");
        ExpectWholeOnScaleWhen([](CSpecAnMode& s) { return s.IsRecalled(); });
    }
    // The reference level one step down on the amplitude page.
    double reference = 0;
    OnScreen([&](CSpecAnMode& s) { reference = s.GetSASetup()->GetReferenceLevel(false); });
    Keys({"ESCAPE", "shift+F3", "F2", "DOWN"});
    {
        SCOPED_TRACE("a new reference level");
        ExpectWholeOnScaleWhen(
            [&](CSpecAnMode& s) { return s.GetSASetup()->GetReferenceLevel(false) != reference; });
    }
    // A quick save of the recalled trace, once it has ended: the graph
    // shows the trace, not a graticule waiting for it.
    ASSERT_FALSE(QuickSaved().empty());
    {
        SCOPED_TRACE("saved");
        bool ready = false;
        ExpectWholeOnScaleWhen([&](CSpecAnMode& s) {
            if (s.IsSaveBusy()) return false;
            ready = s.GetGraphPanel()->IsDisplayReady();
            return true;
        });
        EXPECT_TRUE(ready) << "the graph waits for the next sweep block";
    }
}

}  // namespace
