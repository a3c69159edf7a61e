// The graph panel and the graph: layouts, forwarders, value-to-pixel
// conversions and the traces as drawn on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include "core/res_string.h"
#include "core/units.h"
#include "platform/gfx/dc.h"
#include "platform/text/utf.h"
#include "platform/window/paint.h"
#include "widgets/tests/graph_test_support.h"
#include "widgets/tests/text_overlap.h"
#include "widgets/text_fit.h"

using namespace graph_test;
using widget_test::kPoison;

TEST(GraphPanelLayouts, PaneGivesQuarterPaneAndScreen) {
    const auto l = CGraphPanel::GraphLayouts(0, 30, 705, 455, 1);
    EXPECT_EQ(l.left, (std::array<int, 3>{352, 0, 0}));
    EXPECT_EQ(l.top, (std::array<int, 3>{31, 30, 0}));
    EXPECT_EQ(l.right, (std::array<int, 3>{705, 705, 800}));
    EXPECT_EQ(l.bottom, (std::array<int, 3>{242, 455, 597}));
}

TEST(GraphPanelWithoutGraph, ForwardersAnswerTheirFixedValues) {
    CGraphPanel p(1, 0);
    int i = 0, a = 0, b = 0, c = 0, d = 0;
    double amp = 0;
    uint64_t pos = 0;
    EXPECT_EQ(p.GetCurrentMarkerText(), u" ");
    EXPECT_EQ(p.GetMarkerLabel(0), u"");
    EXPECT_EQ(p.GetMarkerSecondText(0), u"");
    const struct {
        const char* name;
        int got, want;
    } table[] = {
        {"SetLayout", p.SetLayout(2), 0},
        {"ValueToY", p.ValueToY(1, 2, 0), 0},
        {"ValueToX", p.ValueToX(1, 0, 2), 0},
        {"GetPlotTop", p.GetPlotTop(), 0},
        {"DrawTrace", p.DrawTrace(), 0},
        {"AddWaterfallLine", p.AddWaterfallLine(), 0},
        {"RestoreWaterfall", p.RestoreWaterfall(), 0},
        {"ClearWaterfall", p.ClearWaterfall(), 0},
        {"NextMarker", p.NextMarker(), 0},
        {"GetMarkerState", p.GetMarkerState(0), 0},
        {"MoveCurrentMarkerToIndex", p.MoveCurrentMarkerToIndex(3), 1},
        {"ToggleDelta", p.ToggleDelta(), 1},
        {"GetCurrentDelta", p.GetCurrentDelta(a, b), 1},
        {"ToggleCurrentType", p.ToggleCurrentType(), 1},
        {"SetAllTypes0", p.SetAllTypes0(), 0},
        {"SetAllTypes1", p.SetAllTypes1(), 1},
        {"ToggleCurrentMarkerOption", p.ToggleCurrentMarkerOption(), 1},
        {"SetMarkerTablePosition", p.SetMarkerTablePosition(2), 1},
        {"GetMarkerTablePosition", p.GetMarkerTablePosition(), 0},
        {"AllMarkersOff", p.AllMarkersOff(), 1},
        {"PlaceAllMarkers", p.PlaceAllMarkers(true), 1},
        {"GetCurrentMarker", p.GetCurrentMarker(i), 0},
        {"GetMarkerInfo", p.GetMarkerInfo(0, a, b, c, d), 0},
        {"MoveCurrentMarkerBy", p.MoveCurrentMarkerBy(true, 3), 1},
        {"GetMarkerValues", p.GetMarkerValues(0, amp, pos), 0},
        {"MoveCurrentMarkerToValue", p.MoveCurrentMarkerToValue(5), 0},
        {"SetXAxisKind", p.SetXAxisKind(1), 0},
        {"RescaleMarkers", p.RescaleMarkers(401, 705), 0},
        {"SaveScreenImage", p.SaveScreenImage(), 0},
        {"PrintScreen", p.PrintScreen(0), 0},
        {"StepActiveMarker", p.StepActiveMarker(true, 1), 1},
        {"GetLayout", p.GetLayout(), 0},
        {"IsDisplayReady", p.IsDisplayReady(), 0},
        {"GetWaterfallTimeStamp", p.GetWaterfallTimeStamp(), 0},
    };
    for (const auto& row : table) EXPECT_EQ(row.got, row.want) << row.name;
    // The setters without an answer do nothing.
    p.SetPerMetre(1);
    p.SetWaterfallMode(2);
    p.HideMarkerTable();
    p.SetAxisText(0, u"x");
    p.ClearDisplayReady();
    p.SetWaterfallTimeStamp(true);
}

class GraphPanelTest : public GraphFixture {
  protected:
    // Each of the three bottom labels ends in its text.
    void ExpectBottomLabelsEndIn(const char16_t* const (&texts)[3]) {
        for (int i = 0; i < 3; ++i) {
            const std::u16string label = graph().GetBottomLabel(i);
            const std::u16string text = texts[i];
            EXPECT_TRUE(label.size() > text.size() &&
                        label.compare(label.size() - text.size(), text.size(), text) == 0)
                << plat::to_utf8(label) << " should end in " << plat::to_utf8(text);
        }
    }
};

TEST_F(GraphPanelTest, CreatesTheGraphInThePaneAndAHiddenTooltip) {
    EXPECT_EQ(graph().GetRect(), (plat::Rect{0, 30, 705, 455}));
    const auto& screen = graph().GetLayoutRect(CGraphWidget::kScreenLayout);
    EXPECT_EQ((plat::Rect{screen.left, screen.top, screen.right, screen.bottom}),
              (plat::Rect{0, 0, 800, 597}));
    ASSERT_NE(panel->GetTooltip(), nullptr);
    EXPECT_FALSE(panel->GetTooltip()->is_visible());
    EXPECT_EQ(panel->GetTooltip()->class_name(), "tooltips_class32");
    EXPECT_EQ(panel->PrintScreen(0), 0);  // no print object yet
    panel->SetAxisText(10, u"x");         // ignored
    EXPECT_EQ(graph().GetLevelLabel(9), u"+10.0");
}

// The axis's start stands on the frame's left line, column 0, and its stop on
// the right line, the plot's last column (704 in the panel).
TEST_F(GraphPanelTest, ValueToXKeepsInsideThePlot) {
    const struct {
        double v, start, span;
        int x;
    } cases[] = {
        {5, 0, 0, 0},       {5, 0, -3, 0},       {0, 0, 705, 0},   {352.4, 0, 705, 352},
        {705, 0, 705, 704}, {5000, 0, 705, 704}, {-10, 0, 705, 0}, {std::nan(""), 0, 705, 0},
        {200, 0, 400, 352}};
    for (const auto& c : cases)
        EXPECT_EQ(panel->ValueToX(c.v, c.start, c.span), c.x) << c.v << " " << c.span;
    // With 401 points (0..400) x advances by 704/400.
    EXPECT_EQ(panel->ValueToX(1, 0, 400) - panel->ValueToX(0, 0, 400), 2);
}

TEST_F(GraphPanelTest, ValueToYKeepsInsideThePlotAndInTheUpperHalfOfASplit) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double v, top, bottom;
        int y;
    } cases[] = {{30, 20, -80, 30},    {20, 20, -80, 30},    {-80, 20, -80, 450},
                 {-500, 20, -80, 450}, {-inf, 20, -80, 450}, {-30, 20, -80, ExpectedY(-30)},
                 {-30, 20, 20, 450},   {-30, -80, 20, 450},  {std::nan(""), 20, -80, 450}};
    for (const auto& c : cases) EXPECT_EQ(panel->ValueToY(c.v, c.top, c.bottom), c.y) << c.v;
    panel->SetWaterfallMode(2);
    for (double v = 30; v >= -90; v -= 7.5) {
        const int y = panel->ValueToY(v, 20, -80);
        EXPECT_GE(y, 30);
        EXPECT_LE(y, 30 + (450 - 30) / 2) << v;
    }
}

TEST_F(GraphPanelTest, ReferenceLevelSetsTheLevelLabelsAndTitle) {
    panel->SetReferenceLevel(0.001, 0, 10.0);  // 1 mW shown in dBm, 10 dB a division
    EXPECT_EQ(graph().GetLevelLabel(0), u"-100.0");
    EXPECT_EQ(graph().GetLevelLabel(9), u"-10.0");
    EXPECT_EQ(graph().GetTitleText(), u"0.0 dBm " + LoadResString(982));
    EXPECT_TRUE(panel->IsDisplayReady());  // the panel redraws the background
    panel->ClearDisplayReady();
    EXPECT_FALSE(panel->IsDisplayReady());
}

// Each scheme: the live trace has a pixel at every point's closed-form y in
// the pen the state rule picks; the reference trace is in entry 36.
class GraphSchemeProbe : public GraphFixture, public ::testing::WithParamInterface<int> {};

// The scale's texts (the level labels and the title), each drawn alone in
// black on white: its letter pixels are those it darkens more than half.
struct ScaleText {
    plat::Rect box;
    plat::Bitmap alone;
    // Where the text is laid out in its box: the trace keeps out of it.
    plat::Rect laidOut;
    // That place with a margin of two pixels.
    plat::Rect Ink() const { return laidOut.inflate(2, 2); }
    bool IsLetter(int x, int y) const {
        return box.contains({x, y}) && plat::GetRValue(alone.pixel(x, y)) < 128;
    }
    // A letter pixel, or one beside it.
    bool IsNear(int x, int y) const {
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (IsLetter(x + dx, y + dy)) return true;
        return false;
    }
};

std::vector<ScaleText> ScaleTexts(CGraphWidget& graph) {
    DrawnTexts texts;
    graph.CollectTexts(texts);
    std::vector<ScaleText> out;
    for (const DrawnText& t : texts) {
        if (t.text.empty() || (t.where != "title" && t.where.rfind("level label", 0) != 0))
            continue;
        ScaleText s{t.box.inflate(1, 1), plat::Bitmap::create(800, 600, plat::RGB(255, 255, 255)),
                    text_overlap::InkRect(t)};
        plat::Dc dc(s.alone);
        dc.select_font(t.font);
        dc.set_bk_mode(plat::TRANSPARENT);
        dc.set_text_color(plat::RGB(0, 0, 0));
        plat::Rect box = t.box;
        dc.draw_text(t.text, box, t.format);
        out.push_back(std::move(s));
    }
    return out;
}

// Every column holds the trace in its state's pen, but where the trace would
// stand on a text of the scale: the scale's texts read whole.
TEST_P(GraphSchemeProbe, LiveTraceHasAPixelInEveryColumnInThePenOfItsState) {
    CreatePanel(GetParam());
    std::vector<plat::Rect> scale;
    for (const ScaleText& t : ScaleTexts(graph())) scale.push_back(t.Ink());
    auto on_scale_text = [&](int x, int y) {
        return std::any_of(scale.begin(), scale.end(), [&](const plat::Rect& r) {
            return r.contains({x, y});
        });
    };
    for (const int32_t state : {kSegmentNone, kSegmentPass, kSegmentFail}) {
        const ColorSchemeIndex pen = state == kSegmentPass ? 24 : state == kSegmentFail ? 25 : 28;
        ASSERT_NE(Color(pen), Color(18)) << "pen and plot share a colour";
        panel->DrawGraph(nullptr, false);
        FillSweep(graph(), kSweepPoints, state);
        ASSERT_EQ(panel->DrawTrace(), 1);
        const plat::Bitmap shot = plat::screen_snapshot();
        int missing = 0;
        for (int x = 0; x < kSweepPoints - 1; ++x) {
            const int y = ExpectedY(Level(x));
            if (on_scale_text(x, y)) continue;
            bool found = false;
            for (int dy = -1; dy <= 1; ++dy) found |= shot.pixel(x, y + dy) == Color(pen);
            if (!found) {
                ++missing;
                ADD_FAILURE() << "column " << x << " y " << y;
            }
        }
        EXPECT_EQ(missing, 0) << "scheme " << GetParam() << " state " << state;
    }
    {
        auto d = graph().LockData();
        d->referenceShown = true;
    }
    panel->DrawGraph(nullptr, false);
    panel->DrawTrace();
    const int ry = ExpectedY(ReferenceLevel(0));
    for (int x : {10, 70, 100, 300, 650}) {
        if (!on_scale_text(x, ry)) {
            EXPECT_EQ(Pixel(x, ry), Color(36)) << x;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Schemes, GraphSchemeProbe, ::testing::Range(0, 6));

// A sweep across the level labels (its noise runs through "-70.0") leaves
// their letters as the graticule drew them, a column of the trace that runs
// along a stroke hidden there too, and the trace seen between the letters
// and on either side of the texts; so again once the labels read other,
// wider texts in the same places, and on a percentage scale; and so when the
// sweep arrives a few points at a time, each block's lines joining the
// points before it across letters put back before.
TEST_F(GraphPanelTest, ScaleTextsReadWholeOverATraceRunningThroughThem) {
    struct PercentScale : IGraphScale {
        uint32_t GetUnit() const override { return UNIT_MATCH_EFF; }
        double GetFirst() const override { return 0; }
        double GetSecond() const override { return 100; }
        double GetStep() const override { return 10; }
    };
    for (const int pass : {0, 1, 2}) {
        if (pass == 1)
            for (int k = 0; k < 10; ++k)
                panel->SetAxisText(k, u"8" + graph().GetLevelLabel(k) + u"8");
        if (pass == 2) {
            const PercentScale percent;
            panel->SetScale(&percent);
        }
        for (const int block : {kSweepPoints, 3}) {
            panel->DrawGraph(nullptr, false);
            const plat::Bitmap graticule = plat::screen_snapshot();
            FillSweep(graph());
            for (int from = 0; from < kSweepPoints; from += block) {
                {
                    auto d = graph().LockData();
                    d->first = from;
                    d->received = d->last = std::min(from + block, kSweepPoints);
                }
                ASSERT_EQ(panel->DrawTrace(), 1);
            }
            const plat::Bitmap shot = plat::screen_snapshot();
            const std::vector<ScaleText> scale = ScaleTexts(graph());
            ASSERT_GT(scale.size(), 5u);
            int crossed = 0, under = 0;
            for (const ScaleText& t : scale) {
                int letters = 0, changed = 0, trace_beside = 0;
                for (int y = t.box.top; y < t.box.bottom; ++y)
                    for (int x = std::max(0, t.box.left - 4); x < t.box.right + 4; ++x) {
                        if (t.IsLetter(x, y)) {
                            ++letters;
                            changed += shot.pixel(x, y) != graticule.pixel(x, y);
                        } else if (!t.IsNear(x, y)) {
                            trace_beside += shot.pixel(x, y) == Color(28);
                        }
                    }
                EXPECT_EQ(changed, 0)
                    << "text at " << t.box.left << "," << t.box.top << " pass " << pass
                    << " in blocks of " << block << " points, of " << letters << " letter pixels";
                crossed += trace_beside > 0;
            }
            EXPECT_GT(crossed, 0) << "the sweep runs across no text";
            // The trace passing behind a text is seen there, between its letters.
            for (const ScaleText& t : scale)
                for (int y = t.laidOut.top; y < t.laidOut.bottom; ++y)
                    for (int x = t.laidOut.left; x < t.laidOut.right; ++x)
                        under += shot.pixel(x, y) == Color(28);
            EXPECT_GT(under, 0) << "pass " << pass << ": no trace seen behind the texts";
        }
    }
}

TEST_F(GraphPanelTest, CountersOutsideTheBuffersAreClamped) {
    FillSweep(graph());
    {
        auto d = graph().LockData();
        d->total = 1 << 30;
        d->received = 1 << 30;
        d->last = -5;
        d->first = 99999;
        d->segmentCount = 2;
        d->segmentEnds[1] = 1 << 29;  // beyond every buffer
        d->segmentEnds[2] = -7;       // runs backwards: drawing stops
    }
    EXPECT_EQ(panel->DrawTrace(), 1);
    auto d = graph().LockData();
    EXPECT_EQ(d->total, kGraphPoints);
    EXPECT_EQ(d->first, 0);
    EXPECT_EQ(d->last, kGraphPoints);
}

TEST_F(GraphPanelTest, FullScreenLayoutDrawsTheBottomLabels) {
    EXPECT_EQ(panel->SetLayout(2), 1);
    FillSweep(graph());
    panel->DrawGraph(nullptr, false);
    EXPECT_NE(graph().GetBottomLabel(0).find(u"100"), std::u16string::npos);
    EXPECT_EQ(panel->GetPlotBottom(), 593);
    Poison();
    panel->DrawTrace();
    // Layout 2 spans the screen: a trace point lands at its y on 800 columns.
    const int x = static_cast<int>(std::lround(200 * 800 / 705.0));
    const int y = ExpectedY(Level(200), 0, 593);
    bool found = false;
    for (int dy = -1; dy <= 1; ++dy) found |= Pixel(x, y + dy) == Color(28);
    EXPECT_TRUE(found);
}

// The full screen's start, centre and stop read with one resolution, each
// its own value whole: close values are told apart, none has more digits
// than the others.
TEST_F(GraphPanelTest, FullScreenBottomLabelsReadOneResolution) {
    struct Case {
        uint64_t start, centre, stop;
        const char16_t* texts[3];
    };
    const Case cases[] = {
        {3'599'999'000,
         3'599'999'500,
         3'600'000'000,
         {u"3.5999990 GHz", u"3.5999995 GHz", u"3.6000000 GHz"}},
        {1'842'599'500,
         1'842'600'000,
         1'842'600'500,
         {u"1.8425995 GHz", u"1.8426000 GHz", u"1.8426005 GHz"}},
        {0, 1'800'000'000, 3'600'000'000, {u"0 Hz", u"1.8 GHz", u"3.6 GHz"}},
        {930'000'000, 940'000'000, 950'000'000, {u"930.0 MHz", u"940.0 MHz", u"950.0 MHz"}},
    };
    EXPECT_EQ(panel->SetLayout(2), 1);
    FillSweep(graph());
    for (const Case& c : cases) {
        {
            auto d = graph().LockData();
            d->startFrequency = c.start;
            d->centerFrequency = c.centre;
            d->stopFrequency = c.stop;
        }
        panel->DrawGraph(nullptr, false);
        ExpectBottomLabelsEndIn(c.texts);
    }
}

// On the distance axis the full screen names its distances, in metres or in
// feet as the readout row does, never in hertz; the time axis its times from
// "0 s" on the centre frequency, as the readout row does.
TEST_F(GraphPanelTest, FullScreenBottomLabelsNameTheAxisInItsUnit) {
    struct Case {
        int axis;
        bool metres;
        uint64_t start, stop;  // millimetres or milliseconds
        const char16_t* texts[3];
        uint64_t centre = 0;  // the centre frequency under a time axis
    };
    // 0.1 m = 0.328 ft, 14.389 m = 47.208 ft, 28.678 m = 94.088 ft.
    const Case cases[] = {
        {2, true, 100, 28'678, {u"0.100 m", u"14.389 m", u"28.678 m"}},
        {2, false, 100, 28'678, {u"0.328 ft", u"47.208 ft", u"94.088 ft"}},
        {1, true, 0, 2'000, {u"0 s", u" 940.0 MHz", u"2.000 s"}, 940'000'000},
    };
    EXPECT_EQ(panel->SetLayout(2), 1);
    FillSweep(graph());
    for (const Case& c : cases) {
        panel->SetXAxisKind(c.axis);
        panel->SetDistanceInMetres(c.metres);
        {
            auto d = graph().LockData();
            d->startFrequency = c.start;
            d->centerFrequency = c.centre ? c.centre : (c.start + c.stop) / 2;
            d->stopFrequency = c.stop;
        }
        panel->DrawGraph(nullptr, false);
        ExpectBottomLabelsEndIn(c.texts);
    }
}

// A trace along the full screen's bottom labels runs behind them: it is seen
// between their letters, and the letters read over it.
TEST_F(GraphPanelTest, TraceAlongTheBottomLabelsLeavesTheirTextsClear) {
    ASSERT_EQ(panel->SetLayout(2), 1);
    FillSweep(graph());
    panel->DrawGraph(nullptr, false);
    DrawnTexts texts;
    graph().CollectTexts(texts);
    std::vector<plat::Rect> boxes;
    for (const DrawnText& t : texts)
        if (t.where == "bottom label") boxes.push_back(text_overlap::InkRect(t));
    ASSERT_EQ(boxes.size(), 3u);
    {
        auto d = graph().LockData();
        for (plat::Point& p : d->livePoints) p.y = (boxes[0].top + boxes[0].bottom) / 2;
    }
    const plat::Bitmap graticule = plat::screen_snapshot();
    panel->DrawTrace();
    const plat::Bitmap shot = plat::screen_snapshot();
    // Only the trace's own row takes letter pixels, in the columns where the
    // letters would hide the trace whole.
    const int row = (boxes[0].top + boxes[0].bottom) / 2;
    for (const plat::Rect& box : boxes) {
        int trace = 0, lost = 0;
        for (int y = box.top; y < box.bottom; ++y)
            for (int x = box.left; x < box.right; ++x) {
                trace += shot.pixel(x, y) == Color(28);
                lost +=
                    y != row && graticule.pixel(x, y) == Color(31) && shot.pixel(x, y) != Color(31);
            }
        EXPECT_GT(trace, 0) << "bottom label at " << box.left;
        EXPECT_EQ(lost, 0) << "bottom label at " << box.left;
    }
    int beside = 0;
    for (int x = 0; x < 800; ++x)
        beside += shot.pixel(x, (boxes[0].top + boxes[0].bottom) / 2) == Color(28);
    EXPECT_GT(beside, 100) << "the trace runs along the labels";
}

// Redrawing the panel (what the screens do for pane 19, after a wake, a
// marker change or a scale change) gives back the graph it showed: the
// graticule and every point of the trace, not a blank pane.
TEST_F(GraphPanelTest, RedrawingThePanelGivesTheWholeGraphBack) {
    FillSweep(graph());
    panel->DrawGraph(nullptr, false);
    ASSERT_EQ(panel->DrawTrace(), 1);
    const plat::Bitmap drawn = plat::screen_snapshot();
    Poison();
    panel->Redraw();
    const plat::Bitmap again = plat::screen_snapshot();
    int differing = 0;
    for (int y = 30; y < 455; ++y)
        for (int x = 0; x < 705; ++x) differing += drawn.pixel(x, y) != again.pixel(x, y);
    EXPECT_EQ(differing, 0);
}

// The colour scheme changes while the graph stands (the program copies the
// new scheme into the object the widgets hold, or the user edits a colour of
// the custom scheme): the next graticule is drawn
// in the new plot and grid colours, its labels in the new text colour.
TEST_F(GraphPanelTest, ASchemeChangeDrawsTheNextGraticuleInTheNewColours) {
    panel->DrawGraph(nullptr, false);
    const COLORREF old_plot = Color(18), old_grid = Color(16), old_text = Color(31);
    // The dark scheme, with grid and label colours of the user's own as the
    // custom scheme allows (the fixed schemes share them).
    scheme->CopyFrom(*CreateColorScheme(3));
    scheme->SetColor(16, plat::RGB(0, 128, 255));
    scheme->SetColor(31, plat::RGB(255, 128, 0));
    ASSERT_NE(Color(18), old_plot);
    ASSERT_NE(Color(16), old_grid);
    ASSERT_NE(Color(31), old_text);
    Poison();
    panel->DrawGraph(nullptr, false);
    std::map<COLORREF, int> count;
    for (int y = 30; y < 455; ++y)
        for (int x = 0; x < 705; ++x) ++count[Pixel(x, y)];
    const auto most = std::max_element(count.begin(), count.end(),
                                       [](auto& a, auto& b) { return a.second < b.second; });
    EXPECT_EQ(most->first, Color(18)) << "the plot area's fill";
    EXPECT_GT(count[Color(16)], 1000) << "the grid lines";
    EXPECT_GT(count[Color(31)], 20) << "the level labels' text";
    EXPECT_EQ(count[old_plot], 0);
    EXPECT_EQ(count[old_grid], 0);
}
