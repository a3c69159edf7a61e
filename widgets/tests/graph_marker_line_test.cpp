// Where a line marker's line stands and what it leaves of the trace: on its
// point's column, the frame's at the span's ends, with the trace over it
// wherever it is drawn; and the table its lines keep clear of, where the
// layout shown puts it.
#include <gtest/gtest.h>

#include <algorithm>

#include "widgets/tests/graph_test_support.h"

using namespace graph_test;

namespace {

constexpr ColorSchemeIndex kCurrentLine = 21;
constexpr ColorSchemeIndex kLiveTrace = 28;

class GraphMarkerLines : public GraphFixture {
  protected:
    void SetUp() override {
        GraphFixture::SetUp();
        FillSweep(graph());
        graph().SetMarkerRecords(records.ptrs, double(kStartHz), double(kStepHz));
        records.owned[0]->SetType(1);
        graph().SetCurrentMarker(0);
        graph().TurnOnMarker(0);
        panel->DrawGraph(nullptr, false);
    }
    // The pixels of the screen's column x in the plot's rows in `colour`.
    int PixelsIn(int x, COLORREF colour) {
        const plat::Bitmap shot = plat::screen_snapshot();
        int n = 0;
        for (int y = graph().GetPlotTop(); y < graph().GetPlotBottom(); ++y)
            n += shot.pixel(x, y) == colour;
        return n;
    }
    // Draws the points from `first` on, one block, as a sweep brings them.
    void DrawBlock(int first, int count) {
        {
            auto d = graph().LockData();
            d->first = std::max(first - 1, 0);
            d->last = std::min(first + count, kSweepPoints);
            d->pastFrontOnAxis = true;
        }
        ASSERT_EQ(panel->DrawTrace(), 1);
    }
    Records records;
};

TEST_F(GraphMarkerLines, ALineOnTheSpansEndStandsOnTheFramesLine) {
    const int height = graph().GetPlotBottom() - graph().GetPlotTop();
    for (const auto& [point, column] : {std::pair{0, 0}, std::pair{kSweepPoints - 1, 704}}) {
        graph().MoveCurrentMarkerToIndex(point);
        ASSERT_EQ(panel->DrawTrace(), 1);
        ASSERT_EQ(graph().GetMarkerPixelIndex(0), point);
        EXPECT_GT(PixelsIn(column, Color(kCurrentLine)), height / 2)
            << "the line of the marker on point " << point << " is not on column " << column;
    }
}

TEST_F(GraphMarkerLines, ALineDrawnAwayFromTheNewPointsLeavesTheTraceOverIt) {
    constexpr int kBlock = 47;
    for (int first = 0; first < kSweepPoints; first += kBlock) DrawBlock(first, kBlock);
    ASSERT_GT(PixelsIn(200, Color(kLiveTrace)), 0) << "the trace shows no pixel in column 200";
    // The marker moves to a point far from the block that comes next: its
    // line is drawn at once, over the trace drawn before.
    graph().MoveCurrentMarkerToIndex(200);
    DrawBlock(600, kBlock);
    ASSERT_EQ(graph().GetMarker(0)->x, 200);
    EXPECT_GT(PixelsIn(200, Color(kCurrentLine)), 100) << "the marker's line is not drawn";
    EXPECT_GT(PixelsIn(200, Color(kLiveTrace)), 0) << "the marker's line hides the trace";
}

TEST_F(GraphMarkerLines, OnTheFullScreenTheTableStandsAtItsRightEdge) {
    ASSERT_EQ(panel->DrawTrace(), 1);  // the table's line read on the panel
    ASSERT_EQ(panel->SetLayout(CGraphWidget::kScreenLayout), 1);
    panel->DrawGraph(nullptr, false);
    ASSERT_EQ(panel->DrawTrace(), 1);
    // 10 pixels off the full screen's right edge, 200 wide for a short line
    // and a line step high: the marker lines keep clear of it there.
    const plat::Rect line = graph().GetMarkerLineRect(0);
    EXPECT_EQ(line.right, 790);
    EXPECT_EQ(line.left, 590);
    EXPECT_EQ(line.height(), 20);
}

}  // namespace
