// The graph's markers: requests, searches, the delta cycle, the table and
// the flags and texts of the marker widget.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/units.h"
#include "platform/gfx/artwork.h"
#include "widgets/tests/graph_test_support.h"
#include "widgets/tests/text_overlap.h"
#include "widgets/text_fit.h"

using namespace graph_test;
using gallery::kCarrierPoint;

class GraphMarkers : public GraphFixture {
  protected:
    void SetUp() override {
        GraphFixture::SetUp();
        FillSweep(graph());
        graph().SetMarkerRecords(records.ptrs, double(kStartHz), double(kStepHz));
    }
    CValueRecord& R(int i) { return *records.owned[static_cast<size_t>(i)]; }
    Records records;
};

TEST_F(GraphMarkers, NextMarkerWrapsAndNumbersOutsideZeroToFiveAreRefused) {
    int i = -1;
    ASSERT_EQ(graph().GetCurrentMarker(i), 1);  // SetMarkerRecords made one current
    EXPECT_EQ(i, 0);
    graph().SetCurrentMarker(5);
    EXPECT_EQ(graph().NextMarker(), 1);
    EXPECT_TRUE(R(0).IsCurrent());
    EXPECT_FALSE(R(5).IsCurrent());
    for (int bad : {-1, 6, 1000, -1000}) {
        graph().TurnOnMarker(bad);
        graph().SetCurrentMarker(bad);
        EXPECT_EQ(graph().GetMarkerState(bad), 0);
        EXPECT_EQ(graph().GetMarkerLabel(bad), u"");
        EXPECT_EQ(graph().SetMarkerPosition(bad, 5), 0);
        int s = 7, t = 7, d = 7, o = 7;
        EXPECT_FALSE(graph().GetMarkerInfo(bad, s, t, d, o));
    }
    EXPECT_TRUE(R(0).IsCurrent());
}

TEST_F(GraphMarkers, ToggleDeltaCyclesThroughTheReferences) {
    graph().SetCurrentMarker(2);
    struct Step {
        int delta, index;
    };
    const Step cycle[] = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {1, 4}, {1, 5}, {0, 5}, {1, 0}};
    for (const Step& s : cycle) {
        graph().ToggleDelta();
        int d = -1, k = -1;
        ASSERT_TRUE(graph().GetCurrentDelta(d, k));
        EXPECT_EQ(d, s.delta);
        EXPECT_EQ(k, s.index);
    }
    EXPECT_EQ(R(2).GetState(), 1);  // turned on by the first toggle
    EXPECT_EQ(R(0).GetState(), 1);  // the reference was turned on
}

TEST_F(GraphMarkers, NearestPointSearchTable) {
    const struct {
        uint64_t target;
        int start, index, result;
    } cases[] = {
        {kStartHz, 0, 0, 1},                              // exact at the start index
        {kStartHz + 3 * kStepHz, 0, 3, 1},                // exact elsewhere
        {kStartHz + 3 * kStepHz + kStepHz / 2, 0, 4, 1},  // equal distance: the higher
        {kStartHz + 3 * kStepHz + kStepHz / 3, 0, 3, 1},
        {kStartHz - 5, 7, 0, 0},                 // below the first
        {kStartHz + 5000 * kStepHz, 7, 704, 0},  // beyond the last
    };
    for (const auto& c : cases) {
        int index = c.start;
        EXPECT_EQ(graph().FindFrequencyIndex(c.target, index), c.result) << c.target;
        EXPECT_EQ(index, c.index) << c.target;
    }
    {
        auto d = graph().LockData();
        d->received = 0;
    }
    int index = 42;
    EXPECT_EQ(graph().FindFrequencyIndex(kStartHz, index), 0);
    EXPECT_EQ(index, 42);  // nothing to search: the index stays
}

TEST_F(GraphMarkers, MovesRescalesAndRows) {
    graph().SetCurrentMarker(1);
    R(1).SetPixelIndex(3);
    graph().MoveCurrentMarkerBy(false, 10);
    EXPECT_EQ(R(1).Requests().index, 0);
    graph().MoveCurrentMarkerBy(true, 10);
    EXPECT_EQ(R(1).Requests().index, 10) << "from the point the request before asked for";

    R(1).SetPixelIndex(200);
    graph().RescaleMarkers(401, 705);
    EXPECT_EQ(R(1).GetPixelIndex(), 351);
    graph().RescaleMarkers(0, 705);
    EXPECT_EQ(R(1).GetPixelIndex(), 351);

    graph().StepActiveMarker(false, 5);
    EXPECT_EQ(R(1).GetRow(), 0);
    graph().StepActiveMarker(true, 10000);
    EXPECT_EQ(R(1).GetRow(), 424);
}

TEST_F(GraphMarkers, RequestsTakeEffectWhileDrawingAndStayInsideTheTrace) {
    graph().SetCurrentMarker(0);
    graph().TurnOnMarker(0);
    graph().MoveCurrentMarkerToIndex(1 << 30);  // far beyond the points
    panel->DrawGraph(nullptr, false);
    panel->DrawTrace();
    EXPECT_EQ(R(0).GetPixelIndex(), kSweepPoints - 1);
    {
        auto d = graph().LockData();
        d->indexA[3] = -99;
        d->indexB[3] = 1 << 20;
    }
    graph().PlaceAllMarkers(true);
    panel->DrawTrace();
    EXPECT_EQ(R(3).GetPixelIndex(), 0);
    graph().PlaceAllMarkers(false);
    panel->DrawTrace();
    EXPECT_EQ(R(3).GetPixelIndex(), kSweepPoints - 1);

    // A value request between two points lands on the nearer one and the
    // marker reads the live level there.
    graph().SetCurrentMarker(0);
    graph().MoveCurrentMarkerToValue(kStartHz + 500 * kStepHz + 1);
    panel->DrawTrace();
    EXPECT_EQ(R(0).GetPixelIndex(), 500);
    EXPECT_NEAR(R(0).GetAmplitude(), Level(500), 1e-9);
    EXPECT_EQ(R(0).GetLiveY(), ExpectedY(Level(500)));
}

// A sweep arrives in blocks of 64 points: with 64 of 705 received, a request
// for a point further on waits for it instead of landing on the block's last
// point, and the marker stands on it, measured, once its block has come. The
// positions beyond the points received are those of the sweep before (another
// span), as a screen leaves them.
TEST_F(GraphMarkers, RequestWaitsUntilItsPointHasArrived) {
    constexpr int kBlock = 64;
    constexpr uint64_t kOldSpanHz = 3000000000;
    constexpr uint64_t kCarrierHz = kStartHz + kCarrierPoint * kStepHz;
    auto receive = [&](int from, int to) {
        {
            auto d = graph().LockData();
            for (int k = from; k < to; ++k)
                d->positions[static_cast<size_t>(k)] = kStartHz + kStepHz * uint64_t(k);
            d->received = to;
            d->first = from;
            d->last = to;
        }
        panel->DrawTrace();
    };
    const struct {
        const char* name;
        std::function<void()> request;
    } cases[] = {
        {"index", [&] { graph().MoveCurrentMarkerToIndex(kCarrierPoint); }},
        {"value", [&] { graph().MoveCurrentMarkerToValue(kCarrierHz); }},
        {"list A",
         [&] {
             graph().LockData()->indexA[0] = kCarrierPoint;
             graph().PlaceAllMarkers(true);
             R(0).SetPixelIndex(30);
         }},
        {"turned on",
         [&] {
             graph().AllMarkersOff();
             graph().SetCurrentMarker(0);
             graph().ToggleCurrentMarker();  // asks for the middle point
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int expected = std::string(c.name) == "turned on" ? kSweepPoints / 2 : kCarrierPoint;
        FillSweep(graph());
        graph().SetCurrentMarker(0);
        graph().TurnOnMarker(0);
        panel->DrawGraph(nullptr, false);
        panel->DrawTrace();
        graph().MoveCurrentMarkerToIndex(30);
        panel->DrawTrace();
        ASSERT_EQ(R(0).GetPixelIndex(), 30);
        {
            auto d = graph().LockData();
            for (int k = kBlock; k < kSweepPoints; ++k)
                d->positions[static_cast<size_t>(k)] = kOldSpanHz + uint64_t(k);
        }
        receive(0, 0 + 1);  // a new sweep begins
        c.request();
        receive(0, kBlock);
        EXPECT_EQ(R(0).GetPixelIndex(), 30) << "the request waits for its point";
        for (int from = kBlock; from < kSweepPoints; from += kBlock)
            receive(from, std::min(from + kBlock, kSweepPoints));
        EXPECT_EQ(R(0).GetPixelIndex(), expected);
        EXPECT_EQ(R(0).GetFrequency(), kStartHz + kStepHz * uint64_t(expected));
        EXPECT_NEAR(R(0).GetAmplitude(), Level(expected), 1e-9);
        // The next drawing keeps it there.
        receive(0, kSweepPoints);
        EXPECT_EQ(R(0).GetPixelIndex(), expected);
    }
}

// Marker 1 on the last point, marker 2 on the middle point delta to it. A
// new sweep streams in block by block while a whole sweep on the same axis
// lies behind its front: marker 1 stays on its point and the delta counts
// from there. Without that sweep behind it the delta counts from marker
// 1's last reading, never from the last point received.
TEST_F(GraphMarkers, ADeltaToAMarkerPastTheSweepsFrontCountsFromItsPoint) {
    constexpr int kBlock = 64;
    constexpr int kLast = kSweepPoints - 1, kMiddle = kSweepPoints / 2;
    for (bool behind : {true, false}) {
        SCOPED_TRACE(behind ? "a whole sweep behind the front" : "nothing behind the front");
        FillSweep(graph());
        graph().AllMarkersOff();
        graph().SetCurrentMarker(0);
        graph().TurnOnMarker(0);
        panel->DrawGraph(nullptr, false);
        graph().MoveCurrentMarkerToIndex(kLast);
        panel->DrawTrace();
        ASSERT_EQ(R(0).GetPixelIndex(), kLast);
        graph().SetCurrentMarker(1);
        graph().TurnOnMarker(1);
        graph().ToggleDelta();
        panel->DrawTrace();
        ASSERT_EQ(R(1).GetPixelIndex(), kMiddle);
        for (int to = kBlock; to < kSweepPoints; to += kBlock) {
            {
                auto d = graph().LockData();
                d->received = to;
                d->first = to - kBlock;
                d->last = to;
                d->pastFrontOnAxis = behind;
            }
            panel->DrawTrace();
            EXPECT_EQ(R(0).GetPixelIndex(), kLast) << to;
            EXPECT_EQ(R(1).UpdateDeltaFrequency(), -int64_t(kLast - kMiddle) * int64_t(kStepHz))
                << to;
            EXPECT_NEAR(R(1).UpdateDeltaAmplitude(), Level(kMiddle) - Level(kLast), 1e-9) << to;
        }
    }
}

// A marker whose position the sweep has left (the band changed under it)
// has no point of the trace: its table line, the active marker's text and a
// delta taken against it read no level, neither the first nor the last
// point's, only where the marker stands; back on the sweep it reads its
// point's level again.
TEST_F(GraphMarkers, AMarkerOffTheSweepReadsNoLevel) {
    constexpr int kMiddle = kSweepPoints / 2;
    graph().SetMarkerTablePosition(0);
    for (int i : {0, 1, 2}) graph().TurnOnMarker(i);
    graph().SetCurrentMarker(1);
    graph().ToggleDelta();  // M2 against M1
    graph().SetCurrentMarker(0);
    panel->DrawGraph(nullptr, false);
    panel->DrawTrace();
    ASSERT_EQ(graph().GetMarkerLineText(0),
              u" M1:" + FormatLevel(Level(kMiddle), UNIT_DBM, true, false, true, false) + u"/" +
                  FormatFrequencyToStep(kStartHz + kMiddle * kStepHz, double(kStepHz), true));
    const auto has_level = [](const core::Text& t) { return t.find(u"dB") != core::Text::npos; };
    ASSERT_TRUE(has_level(graph().GetMarkerLineText(1)));
    // M1 well below the first point, M3 beyond the last: half a point's
    // spacing off an end is still on it.
    const uint64_t below = kStartHz - 50 * kStepHz;
    const uint64_t beyond = kStartHz + (kSweepPoints + 50) * kStepHz;
    const uint64_t last_but_half = kStartHz + (kSweepPoints - 1) * kStepHz + kStepHz / 2;
    R(0).SetFrequency(below);
    R(2).SetFrequency(beyond);
    panel->DrawTrace();
    EXPECT_TRUE(graph().MarkerOutsideSweep(0));
    EXPECT_TRUE(graph().MarkerOutsideSweep(2));
    EXPECT_FALSE(graph().MarkerOutsideSweep(1));
    const core::Text m1 = u"M1:---/" + FormatFrequencyToStep(below, double(kStepHz), true);
    EXPECT_EQ(graph().GetMarkerLineText(0), u" " + m1);
    EXPECT_EQ(graph().GetCurrentMarkerText(), m1);
    EXPECT_EQ(graph().GetMarkerLineText(2),
              u" M3:---/" + FormatFrequencyToStep(beyond, double(kStepHz), true));
    // The delta keeps its true distance to M1's position.
    EXPECT_EQ(graph().GetMarkerLineText(1),
              u" M2-M1: ---/" +
                  FormatFrequencyToStep(kMiddle * kStepHz + 50 * kStepHz, double(kStepHz), true));
    R(2).SetFrequency(last_but_half);
    EXPECT_FALSE(graph().MarkerOutsideSweep(2));
    // Moved back onto the sweep, M1 reads the level of its point.
    graph().MoveCurrentMarkerToIndex(kCarrierPoint);
    panel->DrawTrace();
    EXPECT_FALSE(graph().MarkerOutsideSweep(0));
    EXPECT_EQ(graph().GetCurrentMarkerText(),
              u"M1:" + FormatLevel(Level(kCarrierPoint), UNIT_DBM, true, false, true, false) +
                  u"/" +
                  FormatFrequencyToStep(kStartHz + kCarrierPoint * kStepHz, double(kStepHz), true));
    EXPECT_TRUE(has_level(graph().GetMarkerLineText(1)));
}

TEST_F(GraphMarkers, FlagStandsWhereThePlacementPutsIt) {
    graph().SetAllTypes0();
    graph().SetCurrentMarker(0);
    graph().TurnOnMarker(0);
    panel->DrawGraph(nullptr, false);
    panel->DrawTrace();
    const CMarkerWidget* w = graph().GetMarker(0);
    ASSERT_NE(w, nullptr);
    int left = 0, top = 0;
    CMarkerWidget::Flag flag{};
    w->ComputePlacement(graph().Edges(), left, top, flag);
    EXPECT_EQ(flag, CMarkerWidget::kStandardCurrent);
    const plat::Icon icon = plat::load_icon(CMarkerWidget::IconId(0, flag));
    int checked = 0;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            if (icon.opaque_at(x, y)) {
                EXPECT_EQ(Pixel(left + x, top + y), icon.image().pixel(x, y));
                ++checked;
            }
    EXPECT_GT(checked, 50);
}

// Line markers moved under the level labels on the plot's left run up
// their columns between the labels but leave the box each label is laid
// out in as the graticule drew it, for either pen (current or not): drawn
// at once where a block of the sweep far from them carries the move out,
// and again as the sweeps come in blocks over them.
TEST_F(GraphMarkers, LineMarkersLeaveTheScaleTextsWhole) {
    graph().TurnOnMarker(0);
    graph().TurnOnMarker(1);
    panel->DrawGraph(nullptr, false);
    const plat::Bitmap graticule = plat::screen_snapshot();
    ASSERT_EQ(panel->DrawTrace(), 1);
    DrawnTexts texts;
    graph().CollectTexts(texts);
    std::vector<plat::Rect> labels;
    for (const DrawnText& t : texts)
        if (t.where.rfind("level label", 0) == 0 && !t.text.empty())
            labels.push_back(text_overlap::InkRect(t));
    ASSERT_GT(labels.size(), 5u);
    const auto look = [&](const std::string& when) {
        const plat::Bitmap shot = plat::screen_snapshot();
        for (const int marker : {0, 1}) {
            const int x = graph().GetMarker(marker)->x;
            int crossed = 0, changed = 0, line = 0;
            for (const plat::Rect& box : labels) {
                if (x < box.left || x >= box.right) continue;
                ++crossed;
                // The trace drawn over the line is no crossing of the text.
                for (int y = box.top; y < box.bottom; ++y)
                    changed +=
                        shot.pixel(x, y) != graticule.pixel(x, y) && shot.pixel(x, y) != Color(28);
            }
            EXPECT_EQ(changed, 0) << when << ": marker " << marker + 1 << " at " << x;
            for (int y = labels.back().bottom + 2; y < labels.front().top - 2; ++y) {
                const bool on_label = std::any_of(
                    labels.begin(), labels.end(),
                    [&](const plat::Rect& b) { return y >= b.top - 1 && y < b.bottom + 1; });
                if (!on_label) line += shot.pixel(x, y) != graticule.pixel(x, y);
            }
            EXPECT_GT(crossed, 5) << when << ": marker " << marker + 1 << " at " << x;
            EXPECT_GT(line, 100) << when << ": marker " << marker + 1 << " shows no line";
        }
    };
    graph().SetCurrentMarker(0);
    graph().MoveCurrentMarkerToIndex(30);
    graph().SetCurrentMarker(1);
    graph().MoveCurrentMarkerToIndex(20);
    constexpr int kBlock = 47;
    const auto draw_block = [&](int first, bool past_front) {
        {
            auto d = graph().LockData();
            d->first = std::max(first - 1, 0);
            d->last = std::min(first + kBlock, kSweepPoints);
            d->pastFrontOnAxis = past_front;
        }
        ASSERT_EQ(panel->DrawTrace(), 1);
    };
    draw_block(400, true);
    ASSERT_EQ(graph().GetMarkerPixelIndex(0), 30);
    ASSERT_EQ(graph().GetMarkerPixelIndex(1), 20);
    look("moved by a block far off");
    for (int sweep = 0; sweep < 2; ++sweep)
        for (int first = 0; first < kSweepPoints; first += kBlock) draw_block(first, sweep > 0);
    look("after two sweeps in blocks");
}

TEST_F(GraphMarkers, TablePositionsPlaceTheLines) {
    graph().PlaceAllMarkers(true);
    const struct {
        int position, left, top;
    } cases[] = {{0, 495, 60}, {1, 495, 451 - 120 - 50}, {2, 60, 451 - 120 - 50}, {3, 60, 60}};
    for (const auto& c : cases) {
        graph().SetMarkerTablePosition(c.position);
        for (int i = 0; i < 6; ++i) {
            const plat::Rect r = graph().GetMarkerLineRect(i);
            EXPECT_EQ(r.left, c.left) << c.position;
            EXPECT_EQ(r.top, c.top + 18 * i) << c.position;
            EXPECT_EQ(r.width(), 200);
        }
    }
    graph().SetMarkerTablePosition(9);  // taken as 3, stored as 0
    EXPECT_EQ(graph().GetMarkerTablePosition(), 0);
    EXPECT_EQ(graph().GetMarkerLineRect(0).left, 60);
}

TEST_F(GraphMarkers, ToggleTypeOptionAndAllOff) {
    graph().SetCurrentMarker(4);
    EXPECT_EQ(graph().ToggleCurrentType(), 0);  // type 1 becomes 0
    EXPECT_EQ(graph().ToggleCurrentType(), 1);
    EXPECT_EQ(graph().ToggleCurrentMarkerOption(), 1);
    EXPECT_EQ(graph().ToggleCurrentMarkerOption(), 0);
    EXPECT_EQ(graph().PlaceAllMarkers(true), 6);
    graph().AllMarkersOff();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(R(i).GetState(), 0);
        EXPECT_FALSE(R(i).IsCurrent());
    }
    int i = 0;
    EXPECT_EQ(graph().GetCurrentMarker(i), 0);
    EXPECT_EQ(graph().GetCurrentMarkerText(), u"");
}

// --- the marker widget alone -------------------------------------------------------

TEST(MarkerWidget, PlacementNearTheEdges) {
    CValueRecord rec(0);
    CMarkerWidget w(&rec);
    const GraphEdges e{0, 705, 30, 451};
    const struct {
        int x, y;
        int left, top;
        CMarkerWidget::Flag flag;
    } cases[] = {
        {300, 200, 292, 184, CMarkerWidget::kStandard}, {3, 200, 4, 184, CMarkerWidget::kLeft},
        {700, 200, 682, 184, CMarkerWidget::kRight},    {300, 40, 292, 40, CMarkerWidget::kBelow},
        {300, 440, 292, 424, CMarkerWidget::kStandard},
    };
    for (const auto& c : cases) {
        w.x = c.x;
        w.y = c.y;
        int left = 0, top = 0;
        CMarkerWidget::Flag flag{};
        EXPECT_EQ(w.ComputePlacement(e, left, top, flag), 1);
        EXPECT_EQ(left, c.left) << c.x << "," << c.y;
        EXPECT_EQ(top, c.top) << c.x << "," << c.y;
        EXPECT_EQ(flag, c.flag) << c.x << "," << c.y;
    }
    w.x = 300;
    w.y = 200;
    w.PlaceLabel();
    EXPECT_EQ(w.GetLabelRect(), (plat::Rect{281, 183, 298, 199}));
}

TEST(MarkerWidget, IconIdsByNumber) {
    EXPECT_EQ(CMarkerWidget::IconId(5, CMarkerWidget::kBelowCurrent), 217);
    EXPECT_EQ(CMarkerWidget::IconId(0, CMarkerWidget::kRightCurrent), 244);
    EXPECT_EQ(CMarkerWidget::IconId(7, CMarkerWidget::kStandard), 187);  // M1's
    EXPECT_EQ(CMarkerWidget::IconId(-1, CMarkerWidget::kLeft), 241);
}

TEST(MarkerWidget, ReadoutTexts) {
    CValueRecord m1(0), m2(1);
    m1.SetFrequency(100000000);
    m1.SetAmplitude(-20.5);
    m2.SetFrequency(3000000000ull);
    m2.SetAmplitude(-30.0);
    m2.SetDelta(1);
    m2.SetDeltaIndex(0);
    m2.SetReferenceFrequency(m1.GetFrequency());
    m2.SetReferenceAmplitude(m1.GetAmplitude());
    CMarkerWidget w1(&m1), w2(&m2);
    const MarkerTextStyle s{};
    const auto lvl = [](double v) { return FormatLevel(v, 0, true, false, true, false); };
    const auto hz = [](uint64_t f) { return FormatValue(f, 0, false, true, false, 0); };
    EXPECT_EQ(w1.FormatMarkerText(nullptr, true, s, false),
              u"M1:" + lvl(-20.5) + u"/" + hz(100000000));
    // The delta of 2.9 GHz keeps its size and sign.
    // The difference of two dBm levels is in dB.
    EXPECT_EQ(w2.FormatMarkerText(nullptr, true, s, false), u"M2-M1:-9.5dB/" + hz(2900000000ull));
    m2.SetReferenceFrequency(3100000000ull);
    EXPECT_EQ(w2.FormatMarkerText(nullptr, true, s, false), u"M2-M1:-9.5dB/-" + hz(100000000));
    EXPECT_EQ(w2.FormatMarkerTableLine(s, 0, 0), u" M2-M1: -9.5dB/-" + hz(100000000));
    EXPECT_EQ(w1.FormatMarkerText(nullptr, false, s, false), u"");
    m1.SetAmplitude(1500.0);
    EXPECT_EQ(w1.FormatReadout(s, false), u">" + lvl(999.9) + u"/" + hz(100000000));
    m1.SetAmplitude(-1500.0);
    EXPECT_EQ(w1.FormatReadout(s, false), u"<" + lvl(-999.9) + u"/" + hz(100000000));
    m1.SetLabel(u"Peak");
    EXPECT_EQ(w1.FormatMarkerTableLine(s, 0, 0).substr(0, 8), u"Peak M1:");
}

// A level in a unit named by words stands a blank apart from its unit in
// every marker text; return loss in dB reads as the other dB levels.
TEST(MarkerWidget, WordUnitsStandApartFromTheirLevel) {
    CValueRecord m1(0), m2(1);
    m1.SetFrequency(1963000000ull);
    m2.SetFrequency(325000000ull);
    m2.SetDelta(1);
    m2.SetDeltaIndex(0);
    m2.SetReferenceFrequency(m1.GetFrequency());
    CMarkerWidget w1(&m1), w2(&m2);
    const struct {
        uint32_t unit;
        double m1, m2;
        const char16_t *line, *delta;
    } kCases[] = {
        {UNIT_VSWR, 1.5, 2.25, u" M1:1.500 VSWR/1.963 GHz", u" M2-M1: +0.750 VSWR/-1.638 GHz"},
        {UNIT_REFL_COEFF, 0.324, 0.2, u" M1:0.324 Refl. Coeff./1.963 GHz",
         u" M2-M1: -0.124 Refl. Coeff./-1.638 GHz"},
        {UNIT_MATCH_EFF, 89.5, 100.0, u" M1:89.5 Match Eff. %/1.963 GHz",
         u" M2-M1: +10.5 Match Eff. %/-1.638 GHz"},
        {UNIT_REFL_PERCENT, 10.5, 0.0, u" M1:10.5 Refl. %/1.963 GHz",
         u" M2-M1: -10.5 Refl. %/-1.638 GHz"},
        {UNIT_DB, -14.36, -20.0, u" M1:-14.36dB/1.963 GHz", u" M2-M1: -5.64dB/-1.638 GHz"},
    };
    for (const auto& c : kCases) {
        MarkerTextStyle s{};
        s.levelUnit = c.unit;
        s.pointSpacing = 1e6;
        m1.SetAmplitude(c.m1);
        m2.SetAmplitude(c.m2);
        m2.SetReferenceAmplitude(c.m1);
        EXPECT_EQ(w1.FormatMarkerTableLine(s, 0, 0), c.line) << c.unit;
        EXPECT_EQ(w2.FormatMarkerTableLine(s, 0, 0), c.delta) << c.unit;
    }
}

namespace {

// The marker table in every level unit: after the scale changes to the unit
// (which redraws the background) the line reads the marker's level in the
// unit and shows on the screen, in the current marker's green.
TEST_F(GraphMarkers, TableLineShowsInEveryUnitAfterTheScaleChanged) {
    constexpr COLORREF kCurrentGreen = plat::RGB(0, 0xC8, 0);
    const struct {
        uint32_t unit;
        double reference;  // in the unit
    } cases[] = {{UNIT_DBM, 0},    {UNIT_DBUV, 107}, {UNIT_DBMV, 47}, {UNIT_DBV, -13},
                 {UNIT_V, 0.2236}, {UNIT_W, 0.001},  {UNIT_MW, 1}};
    graph().SetMarkerTablePosition(0);
    graph().SetCurrentMarker(0);
    graph().TurnOnMarker(0);
    panel->DrawGraph(nullptr, false);
    panel->DrawTrace();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.unit);
        panel->SetReferenceLevel(c.reference, c.unit, 10);
        Poison();
        panel->DrawTrace();
        const core::Text line = graph().GetMarkerLineText(0);
        EXPECT_NE(line.find(UnitName(c.unit)), core::Text::npos) << core::LowBytes(line);
        EXPECT_TRUE(AnyPixel(graph().GetMarkerLineRect(0), kCurrentGreen));
    }
}

}  // namespace

namespace {

// The table renews only what its lines' texts cover: beside a short line the
// trace and the graticule stay as they are without a table.
TEST_F(GraphMarkers, TableTouchesOnlyItsTexts) {
    auto scene = [&](int table_position) {
        graph().AllMarkersOff();
        for (int i : {0, 2, 4}) graph().TurnOnMarker(i);
        graph().SetCurrentMarker(2);
        graph().SetMarkerTablePosition(table_position);
        panel->DrawGraph(nullptr, false);
        panel->DrawTrace();
        return plat::screen_snapshot();
    };
    const plat::Bitmap without = scene(4);
    const plat::Bitmap with = scene(0);
    std::vector<plat::Rect> texts;
    for (int i : {0, 2, 4}) {
        const plat::Rect line = graph().GetMarkerLineRect(i);
        const int w = graph().GetFont().text_extent(graph().GetMarkerLineText(i)).cx;
        ASSERT_LT(w, line.width() - 40) << "a short line leaves room beside it";
        texts.push_back({line.right - w, line.top, line.right, line.top + 18});
    }
    int changed = 0, outside = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            if (with.pixel(x, y) == without.pixel(x, y)) continue;
            ++changed;
            bool in = false;
            for (const plat::Rect& t : texts) in = in || t.contains({x, y});
            if (!in) ++outside;
        }
    EXPECT_GT(changed, 0) << "the table shows";
    EXPECT_EQ(outside, 0) << "pixels changed beside the lines' texts";
}

}  // namespace

namespace {

// A trace running through a table line, along its letters' strokes, is
// seen behind it between and beside its letters, on the sweep that draws
// the line and on the next; the letters read whole over it: every pixel a
// letter inks whole shows the line's colour, even where the trace runs
// along a stroke.
TEST_F(GraphMarkers, ATraceRunsBehindTheTableSeenBetweenItsLetters) {
    constexpr COLORREF kCurrentGreen = plat::RGB(0, 0xC8, 0);
    constexpr COLORREF kWhite = plat::RGB(255, 255, 255), kBlack = plat::RGB(0, 0, 0);
    graph().AllMarkersOff();
    graph().TurnOnMarker(0);
    graph().SetCurrentMarker(0);
    graph().SetMarkerTablePosition(0);
    panel->DrawGraph(nullptr, false);
    panel->DrawTrace();
    const plat::Rect line = graph().GetMarkerLineRect(0);
    ASSERT_FALSE(graph().GetMarkerLineText(0).empty()) << "the line has its text";
    const int row = line.top + 9;  // through the middle of the letters
    {
        auto d = graph().LockData();
        for (plat::Point& p : d->livePoints) p.y = row;
    }
    for (int pass : {1, 2}) {
        panel->DrawTrace();
        const plat::Bitmap shot = plat::screen_snapshot();
        // The line's text as it stands now, set alone black on white in the
        // line's place: its pixels inked whole, and those it touches at all.
        plat::Bitmap alone = plat::Bitmap::create(shot.width(), shot.height(), kWhite);
        plat::Dc dc(alone);
        dc.select_font(graph().GetFont());
        dc.set_bk_mode(plat::TRANSPARENT);
        dc.set_text_color(kBlack);
        plat::Rect box = line;
        dc.draw_text(graph().GetMarkerLineText(0), box,
                     plat::DT_RIGHT | plat::DT_VCENTER | plat::DT_SINGLELINE);
        int whole = 0, crossed = 0, hidden = 0, seen = 0;
        for (int x = line.left; x < line.right; ++x) {
            bool letter_on_row = false;
            for (int y = line.top; y < line.top + 18; ++y) {
                if (alone.pixel(x, y) == kBlack) {
                    ++whole;
                    crossed += shot.pixel(x, y) != kCurrentGreen;
                }
                letter_on_row = letter_on_row || (y == row && alone.pixel(x, y) != kWhite);
            }
            const bool trace = shot.pixel(x, row) == Color(28);
            if (!letter_on_row) trace ? ++seen : ++hidden;
        }
        ASSERT_GT(whole, 0) << "pass " << pass << ": the line has letters";
        EXPECT_EQ(crossed, 0) << "pass " << pass << ": " << crossed << " of the " << whole
                              << " pixels the letters ink whole show the trace over them";
        EXPECT_EQ(hidden, 0) << "pass " << pass << ": " << hidden
                             << " columns without a letter on the trace's row hide the trace";
        EXPECT_GT(seen, 0) << "pass " << pass << ": the trace is seen nowhere beside the letters";
    }
}

}  // namespace

namespace {

// Lines whose markers went off, and a table hidden, leave the screen: the
// table's texts do not stay behind in the image the stripes are restored
// from.
TEST_F(GraphMarkers, TableLinesGoWithTheirMarkers) {
    constexpr COLORREF kCurrentGreen = plat::RGB(0, 0xC8, 0);
    constexpr COLORREF kOtherBlue = plat::RGB(0, 0, 0xA0);
    auto table_pixels = [&](const std::vector<plat::Rect>& lines) {
        const plat::Bitmap s = plat::screen_snapshot();
        int n = 0;
        for (const plat::Rect& r : lines)
            for (int y = r.top; y < r.bottom; ++y)
                for (int x = r.left; x < r.right; ++x)
                    n += s.pixel(x, y) == kCurrentGreen || s.pixel(x, y) == kOtherBlue;
        return n;
    };
    graph().AllMarkersOff();
    graph().SetMarkerTablePosition(0);
    panel->DrawGraph(nullptr, false);
    panel->DrawTrace();
    const plat::Bitmap bare = plat::screen_snapshot();
    auto show_three = [&] {
        for (int i : {0, 2, 4}) graph().TurnOnMarker(i);
        graph().SetCurrentMarker(2);
        panel->DrawTrace();
        std::vector<plat::Rect> lines;
        for (int i : {0, 2, 4}) lines.push_back(graph().GetMarkerLineRect(i));
        return lines;
    };
    const std::vector<plat::Rect> lines = show_three();
    ASSERT_GT(table_pixels(lines), 0) << "the table shows";

    graph().AllMarkersOff();
    panel->DrawTrace();
    const plat::Bitmap off = plat::screen_snapshot();
    int differing = 0;
    plat::Rect where{};
    for (int y = 0; y < off.height(); ++y)
        for (int x = 0; x < off.width(); ++x)
            if (off.pixel(x, y) != bare.pixel(x, y)) {
                ++differing;
                where = where.unite({x, y, x + 1, y + 1});
            }
    EXPECT_EQ(differing, 0) << "all markers off: the screen as it was without them; "
                            << "differences within " << where.left << "," << where.top << " - "
                            << where.right << "," << where.bottom;

    show_three();
    graph().SetMarkerTablePosition(CGraphWidget::kTableHidden);
    panel->DrawTrace();
    EXPECT_EQ(table_pixels(lines), 0) << "the hidden table's lines stay";
}

}  // namespace

namespace {

// A long marker label at the lowest level and a seven-digit frequency: the
// readout's line, at either side of the graph, shows whole inside the plot.
TEST_F(GraphMarkers, ALongTableLineShowsWholeAtEitherSide) {
    graph().SetCurrentMarker(0);
    graph().TurnOnMarker(0);
    graph().SetMarkerLabel(u"ChanStartChanStartCh", 0);
    panel->SetReferenceLevel(-20, UNIT_DBUV, 10);
    for (int position : {0, 1, 2, 3}) {
        SCOPED_TRACE(position);
        graph().SetMarkerTablePosition(position);
        panel->DrawGraph(nullptr, false);
        panel->DrawTrace();
        DrawnTexts texts;
        graph().CollectTexts(texts);
        const auto line = std::find_if(texts.begin(), texts.end(), [](const DrawnText& t) {
            return t.where == "marker line 1";
        });
        ASSERT_NE(line, texts.end());
        ASSERT_EQ(line->text.substr(0, 23), u"ChanStartChanStartCh M1");
        EXPECT_TRUE(MeasureOverflow(*line).Fits())
            << core::LowBytes(line->text) << " is " << MeasureOverflow(*line).width
            << " px too wide";
        EXPECT_GE(line->box.left, 0) << "inside the plot, 705 px wide";
        EXPECT_LE(line->box.right, 705);
    }
}

}  // namespace

namespace {

// A limit label in the rows of the marker table on the right is not drawn
// under the table, whether the label or the table came first.
TEST_F(GraphMarkers, TheTableOnTheRightLeavesTheLimitLabelsClear) {
    const auto clear = [&](const char* order) {
        SCOPED_TRACE(order);
        DrawnTexts texts;
        graph().CollectTexts(texts);
        std::vector<plat::Rect> lines, labels;
        for (const DrawnText& t : texts)
            if (t.where.starts_with("marker line"))
                lines.push_back(t.box);
            else if (t.where.ends_with(" right"))
                labels.push_back(t.box);
        ASSERT_EQ(labels.size(), 2u);
        ASSERT_EQ(lines.size(), 2u);
        for (const plat::Rect& label : labels) {
            EXPECT_GE(label.bottom, label.top + 10);
            for (const plat::Rect& line : lines)
                EXPECT_TRUE(label.intersect(line).empty())
                    << label.top << ".." << label.bottom << " in " << line.top << ".."
                    << line.bottom;
        }
    };
    {
        // The labels name the limit lines, which are shown.
        auto d = graph().LockData();
        d->stored1Shown = d->stored2Shown = true;
    }
    for (int position : {0, 1}) {
        SCOPED_TRACE(position);
        graph().AllMarkersOff();
        graph().SetMarkerTablePosition(position);
        for (int i : {0, 1}) graph().TurnOnMarker(i);
        const int row = graph().GetMarkerLineRect(0).top;
        graph().SetUpperRightText(u"UL:+20.0 dBm", row, false);
        graph().SetLowerRightText(u"LL:-120.0 dBm", row + 18, false);
        panel->DrawGraph(nullptr, false);
        panel->DrawTrace();
        clear("labels after the table");
        graph().AllMarkersOff();
        graph().SetUpperRightText(u"UL:+20.0 dBm", row, false);
        graph().SetLowerRightText(u"LL:-120.0 dBm", row + 18, false);
        for (int i : {0, 1}) graph().TurnOnMarker(i);
        panel->DrawGraph(nullptr, false);
        panel->DrawTrace();
        clear("table after the labels");
    }
}

}  // namespace

// On the full screen a line marker near the right edge hangs its number box
// clear of the top-right label's text, wherever along the right it stands.
TEST_F(GraphMarkers, NumberBoxOnTheFullScreenLeavesTheTopRightLabelWhole) {
    ASSERT_EQ(panel->SetLayout(2), 1);
    graph().TurnOnMarker(0);
    graph().SetCurrentMarker(0);
    for (const int index : {kSweepPoints * 85 / 100, kSweepPoints * 92 / 100, kSweepPoints - 8}) {
        graph().MoveCurrentMarkerToIndex(index);
        panel->DrawGraph(nullptr, false);
        ASSERT_EQ(panel->DrawTrace(), 1);
        DrawnTexts texts;
        graph().CollectTexts(texts);
        plat::Rect top_right, number;
        for (const DrawnText& t : texts) {
            if (t.where == "top right") top_right = text_overlap::InkRect(t);
            if (t.where == "marker number 1") number = t.box;
        }
        ASSERT_FALSE(top_right.empty());
        ASSERT_FALSE(number.empty()) << "point " << index;
        EXPECT_TRUE(number.intersect(top_right).empty()) << "point " << index;
    }
}
