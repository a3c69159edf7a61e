// The traces' lines: each segment of a sweep in its pens, and the same lines
// again in the column of a marker's line.
#include <algorithm>

#include "widgets/graph_widget.h"

namespace {

constexpr ColorSchemeIndex kReferencePen = 36;
constexpr ColorSchemeIndex kPassPen = 24;
constexpr ColorSchemeIndex kFailPen = 25;
constexpr ColorSchemeIndex kPlainPen = 28;

bool LeftOf(const plat::Point& p, int x) {
    return p.x < x;
}
bool RightOf(int x, const plat::Point& p) {
    return x < p.x;
}

// Of `line`, its points joined in turn by a pen one pixel wide (a join puts
// pixels only in the columns from one of its ends to the other), the part
// from the first join that reaches column x to the last one; empty when no
// join does. With `ordered` (the points' columns never go back) the joins
// are found by a search, else by a walk from either end.
std::span<const plat::Point> JoinsThroughColumn(std::span<const plat::Point> line, int x,
                                                bool ordered) {
    if (line.size() < 2) return {};
    size_t first = 0, last = 0;  // the joins' first points
    if (ordered) {
        const size_t from = static_cast<size_t>(
            std::lower_bound(line.begin(), line.end(), x, LeftOf) - line.begin());
        const size_t past = static_cast<size_t>(
            std::upper_bound(line.begin(), line.end(), x, RightOf) - line.begin());
        if (past == 0 || from == line.size()) return {};
        first = from == 0 ? 0 : from - 1;
        last = std::min(past - 1, line.size() - 2);
    } else {
        auto reaches = [&](size_t i) {
            return std::min(line[i].x, line[i + 1].x) <= x &&
                   x <= std::max(line[i].x, line[i + 1].x);
        };
        while (first + 1 < line.size() && !reaches(first)) ++first;
        if (first + 1 == line.size()) return {};
        last = line.size() - 2;
        while (!reaches(last)) --last;
    }
    return line.subspan(first, last - first + 2);
}

}  // namespace

int CGraphWidget::LineStart(int from) const {
    // A line starts a point (or, with more points than columns, a column's
    // points) before the first new one, so that it joins the one before.
    const int k = data_.total / 705 + 1;
    return from - k >= 0 ? from - k : from;
}

void CGraphWidget::DrawSegmentLines(plat::Dc& dc, int from, int to, int32_t state,
                                    const ColumnCut* cut) {
    const GraphData& d = data_;
    const int start = LineStart(from);
    const std::span<const plat::Point>::size_type n = static_cast<size_t>(to - start + 1);
    // The state rule: the pass pen when `pass` holds or the segment passed,
    // the fail pen for a failed segment, else the plain pen.
    auto pen_for = [&](bool pass) {
        if (pass || state == kSegmentPass) return SchemeColor(kPassPen);
        if (state == kSegmentFail) return SchemeColor(kFailPen);
        return SchemeColor(kPlainPen);
    };
    auto line = [&](Trace trace, COLORREF c) {
        const std::vector<plat::Point>& pts = TracePoints(trace);
        dc.select_pen(plat::Pen::solid(1, c));
        std::span<const plat::Point> joins =
            std::span<const plat::Point>(pts).subspan(static_cast<size_t>(start), n);
        // In one column only the joins that reach it are drawn again.
        if (cut) joins = JoinsThroughColumn(joins, cut->x, cut->ordered[trace]);
        if (!joins.empty()) dc.polyline(joins);
        // A polyline leaves its last point out: the point at the sweep's
        // front, or on the plot's last column, is drawn all the same.
        dc.set_pixel(pts[static_cast<size_t>(to)], c);
    };
    // A held trace shown alone (recalled or frozen) is the one the limits
    // test: its pieces beyond a limit take that limit's pen as the live
    // trace's do.
    const bool heldBeyond =
        d.referenceShown && !d.liveShown && (state == kSegmentPass || state == kSegmentFail);
    if (d.referenceShown)
        line(kReferenceTrace, heldBeyond ? pen_for(false) : SchemeColor(kReferencePen));
    if (d.stored1Shown) line(kStored1Trace, pen_for(!d.segmentColoring));
    if (d.stored2Shown)
        line(kStored2Trace, d.segmentColoring ? pen_for(false) : SchemeColor(kFailPen));
    if (d.liveShown) line(kLiveTrace, pen_for(d.segmentColoring));
}

const std::vector<plat::Point>& CGraphWidget::TracePoints(Trace trace) const {
    switch (trace) {
        case kReferenceTrace:
            return data_.referencePoints;
        case kStored1Trace:
            return data_.stored1Points;
        case kStored2Trace:
            return data_.stored2Points;
        default:
            return data_.livePoints;
    }
}

void CGraphWidget::DrawTracesInColumn(plat::Dc& dc, std::span<const Segment> segments, int x,
                                      const plat::Rect& clip) {
    ColumnCut cut;
    cut.x = x;
    // Whether each trace's points run left to right over all the points
    // the segments draw.
    int first = segments.front().from, last = segments.front().to;
    for (const Segment& s : segments) {
        first = std::min(first, LineStart(s.from));
        last = std::max(last, s.to);
    }
    for (Trace t : {kReferenceTrace, kStored1Trace, kStored2Trace, kLiveTrace}) {
        const std::vector<plat::Point>& pts = TracePoints(t);
        cut.ordered[t] =
            std::is_sorted(pts.begin() + first, pts.begin() + last + 1,
                           [](const plat::Point& a, const plat::Point& b) { return a.x < b.x; });
    }
    const plat::Rect whole_clip = dc.clip();
    dc.intersect_clip(clip);
    for (const Segment& s : segments) DrawSegmentLines(dc, s.from, s.to, s.state, &cut);
    dc.set_clip(whole_clip);
}

std::vector<const std::vector<plat::Point>*> CGraphWidget::ShownTracePoints() const {
    const GraphData& d = data_;
    std::vector<const std::vector<plat::Point>*> shown;
    for (const auto& [on, trace] :
         {std::pair{d.referenceShown, kReferenceTrace}, std::pair{d.stored1Shown, kStored1Trace},
          std::pair{d.stored2Shown, kStored2Trace}, std::pair{d.liveShown, kLiveTrace}})
        if (on) shown.push_back(&TracePoints(trace));
    return shown;
}

void CGraphWidget::DrawTracesOverMarkerLines(plat::Dc& dc, std::span<const Segment> segments,
                                             int x1, int x2) {
    const Layout& L = Cur();
    for (int i = 0; i < kMarkers; ++i) {
        const CValueRecord* r = Record(i);
        const CMarkerWidget* w = markers_[static_cast<size_t>(i)].get();
        if (!r || !w || r->GetState() == 0 || r->GetType() == 0) continue;
        const int x = MarkerLineX(*w);
        if (x >= x1 && x <= x2) DrawTracesInColumn(dc, segments, x, {x, L.top, x + 1, L.bottom});
    }
    if (linePiecesAway_.empty()) return;
    // Away from the stripe the plot shows the points drawn before it: this
    // sweep's left of its front, the one before's beyond.
    std::vector<Segment> whole;
    CollectSegments(0, ValidPoints(), ValidPoints(), whole);
    if (whole.empty()) return;
    for (const plat::Rect& piece : linePiecesAway_)
        DrawTracesInColumn(dc, whole, piece.left, piece);
    linePiecesAway_.clear();
}
