// The graph's six markers: requests posted by the screens, carried out while
// the trace is drawn, the flags and the marker table.
#include <algorithm>
#include <cmath>
#include <vector>

#include "widgets/graph_widget.h"
#include "widgets/letters_over.h"
#include "widgets/text_shorten.h"

namespace {
constexpr int kRequestIndex = 0;
constexpr int kRequestListA = 1;
constexpr int kRequestListB = 2;
constexpr int kRequestValue = 3;
constexpr COLORREF kTableCurrent = plat::RGB(0, 200, 0);
constexpr COLORREF kDarkBlue = plat::RGB(0, 0, 160);
constexpr ColorSchemeIndex kCurrentLine = 21;
constexpr int kLineStep = CGraphWidget::kTableLineStep;
constexpr int kTableBoxW = 205;
constexpr int kTableBoxH = 150;
constexpr plat::Point kTableBoxes[4] = {{500, 50}, {500, 260}, {60, 260}, {60, 50}};

void ClearRequests(CValueRecord& r) {
    auto& q = r.Requests();
    q = {};
}
}  // namespace

CValueRecord* CGraphWidget::Record(int i) const {
    if (i < 0 || i >= kMarkers || !markers_[static_cast<size_t>(i)]) return nullptr;
    return markers_[static_cast<size_t>(i)]->GetRecord();
}

const CMarkerWidget* CGraphWidget::GetMarker(int i) const {
    Guard g(mutex_);
    return i < 0 || i >= kMarkers ? nullptr : markers_[static_cast<size_t>(i)].get();
}

GraphEdges CGraphWidget::Edges() const {
    Guard g(mutex_);
    return {Cur().left, Cur().right, Cur().top, Cur().PlotBottom()};
}

int CGraphWidget::CurrentIndex() const {
    for (int i = 0; i < kMarkers; ++i)
        if (CValueRecord* r = Record(i); r && r->IsCurrent()) return i;
    return -1;
}

int CGraphWidget::ValidPoints() const {
    return std::min(data_.pastFrontOnAxis ? data_.total : data_.received, kGraphPoints);
}

int CGraphWidget::ClampIndex(int index) const {
    const int n = ValidPoints();
    if (n <= 0) return 0;
    return std::clamp(index, 0, n - 1);
}

int CGraphWidget::LastPoint() const {
    return std::max(std::min(data_.total, kGraphPoints) - 1, 0);
}

bool CGraphWidget::PositionArrived(uint64_t position) const {
    const int n = ValidPoints();
    if (n <= 0) return false;
    return n > LastPoint() || position <= data_.positions[static_cast<size_t>(n - 1)];
}

CGraphWidget::RequestedPoint CGraphWidget::PendingRequest(int i) const {
    RequestedPoint p;
    CValueRecord* r = Record(i);
    if (!r) return p;
    const CValueRecord::MoveRequests& q = r->Requests();
    const auto k = static_cast<size_t>(i);
    int index = -1;
    if (q.flags[kRequestValue]) {
        // Only the points received so far hold this sweep's positions.
        p.pending = true;
        p.arrived = PositionArrived(q.value) && !data_.axisAwaited;
        if (!p.arrived) return p;
        index = ClampIndex(r->GetPixelIndex());
        FindFrequencyIndex(q.value, index);
    } else if (q.flags[kRequestIndex]) {
        index = q.index;
    } else if (q.flags[kRequestListB]) {
        index = data_.indexB[k];
    } else if (q.flags[kRequestListA]) {
        index = data_.indexA[k];
    } else {
        return p;
    }
    p.pending = true;
    p.index = std::clamp(index, 0, LastPoint());
    p.arrived = p.index < ValidPoints() && !data_.axisAwaited;
    return p;
}

bool CGraphWidget::MarkerWaits(int i) const {
    const CValueRecord* r = Record(i);
    if (!r) return true;
    const RequestedPoint p = PendingRequest(i);
    return p.pending ? !p.arrived : !PositionArrived(RecordPosition(*r));
}

uint64_t CGraphWidget::RecordPosition(const CValueRecord& r) const {
    return xAxisKind_ == 1   ? r.GetPosition2()
           : xAxisKind_ == 2 ? r.GetPosition3()
                             : r.GetFrequency();
}

void CGraphWidget::StoreMarkerPosition(int i, uint64_t position) {
    CValueRecord* r = Record(i);
    if (!r) return;
    if (xAxisKind_ == 1)
        r->SetPosition2(position);
    else if (xAxisKind_ == 2)
        r->SetPosition3(position);
    else
        r->SetFrequency(position);
}

MarkerTextStyle CGraphWidget::TextStyle() const {
    MarkerTextStyle s;
    s.xAxisKind = xAxisKind_;
    s.levelUnit = unit_;
    s.metric = distanceInMetres_;
    const GraphData& d = data_;
    const int points = std::min(d.total, kGraphPoints);
    if (xAxisKind_ == 0 && points > 1 && d.stopFrequency > d.startFrequency)
        s.pointSpacing = double(d.stopFrequency - d.startFrequency) / (points - 1);
    return s;
}

bool CGraphWidget::MarkerOutsideSweep(int i) const {
    Guard g(mutex_);
    const CValueRecord* r = Record(i);
    const int n = ValidPoints();
    if (!r || n <= 0 || PendingRequest(i).pending) return false;
    const auto& p = data_.positions;
    const double first = double(p[0]), last = double(p[static_cast<size_t>(n - 1)]);
    // Half a point's spacing beyond an end is still that end's point.
    const double half = n > 1 ? (last - first) / (n - 1) / 2 : 0.0;
    const double position = double(RecordPosition(*r));
    return position < first - half || (n > LastPoint() && position > last + half);
}

bool CGraphWidget::LevelAtBound(int i) const {
    const CValueRecord* r = Record(i);
    if (!r) return false;
    const double level = r->GetAmplitude();
    return level <= data_.levelFloor || level >= data_.levelCeiling;
}

MarkerTextStyle CGraphWidget::MarkerStyle(int i) const {
    MarkerTextStyle s = TextStyle();
    const CValueRecord* r = Record(i);
    const int ref = r ? r->GetDeltaIndex() : 0;
    const int other = ref < 0 || ref >= kMarkers ? 0 : ref;
    const bool delta = r && r->GetDelta() == 1;
    // A difference with a level held at a bound is not known: it reads none
    // rather than a false number.
    s.hasLevel = !MarkerOutsideSweep(i) &&
                 !(delta && (MarkerOutsideSweep(other) || LevelAtBound(i) || LevelAtBound(other)));
    return s;
}

void CGraphWidget::SetLevelUnit(uint32_t unit) {
    Guard g(mutex_);
    // A reading in the old unit is none in the new one.
    if (unit != unit_) read_.fill(false);
    unit_ = unit;
}

void CGraphWidget::CreateMarkers(CValueRecord* record, int i, double start, double step) {
    Guard g(mutex_);
    if (!record || i < 0 || i >= kMarkers) return;
    auto w = std::make_unique<CMarkerWidget>(record);
    w->Create(owner_, rect_.left, rect_.top, rect_.right, rect_.bottom, colorIndex_, pt10_,
              scheme_);
    markers_[static_cast<size_t>(i)] = std::move(w);
    const int points = data_.total;
    if (record->GetPixelIndex() < 0 || record->GetPixelIndex() > points - 1)
        record->SetPixelIndex(points / 2);
    const double pos = std::trunc(start + record->GetPixelIndex() * step + 0.5);
    StoreMarkerPosition(i, pos > 0 ? static_cast<uint64_t>(pos) : 0);
    ClearRequests(*record);
    read_[static_cast<size_t>(i)] = false;
    if (record->GetState() != 0) {
        anyMarkerOn_ = true;
        ++markersOn_;
    }
    if (record->IsCurrent()) {
        if (currentSeen_) record->SetCurrent(false);
        currentSeen_ = true;
    }
}

void CGraphWidget::SetMarkerRecords(std::span<CValueRecord* const> records, double start,
                                    double step) {
    Guard g(mutex_);
    markersOn_ = 0;
    anyMarkerOn_ = currentSeen_ = false;
    for (size_t i = 0; i < records.size() && i < kMarkers; ++i)
        CreateMarkers(records[i], static_cast<int>(i), start, step);
    if (CurrentIndex() < 0) NextMarker();
    PlaceMarkerTable();
}

void CGraphWidget::SetCurrentMarker(int i) {
    Guard g(mutex_);
    if (!Record(i)) return;
    if (CValueRecord* c = Record(CurrentIndex())) c->SetCurrent(false);
    Record(i)->SetCurrent(true);
}

int CGraphWidget::NextMarker() {
    Guard g(mutex_);
    const int cur = CurrentIndex();
    if (CValueRecord* c = Record(cur)) c->SetCurrent(false);
    const int next = (cur + 1) % kMarkers;
    if (CValueRecord* n = Record(next)) n->SetCurrent(true);
    return next + 1;
}

void CGraphWidget::CountMarkersOn() {
    markersOn_ = 0;
    for (int i = 0; i < kMarkers; ++i)
        if (CValueRecord* r = Record(i); r && r->GetState() != 0) ++markersOn_;
    anyMarkerOn_ = markersOn_ > 0;
}

void CGraphWidget::TurnOn(int i) {
    CValueRecord* r = Record(i);
    if (!r) return;
    r->SetState(1);
    r->Requests().index = data_.total / 2;
    r->Requests().flags[kRequestIndex] = 1;
    read_[static_cast<size_t>(i)] = false;
}

void CGraphWidget::ToggleCurrentMarker() {
    Guard g(mutex_);
    CValueRecord* r = Record(CurrentIndex());
    if (!r) return;
    if (r->GetState() != 0)
        r->SetState(0);
    else
        TurnOn(CurrentIndex());
    CountMarkersOn();
    PlaceMarkerTable();
}

void CGraphWidget::TurnOnMarker(int i) {
    Guard g(mutex_);
    if (!Record(i)) return;
    TurnOn(i);
    CountMarkersOn();
    PlaceMarkerTable();
}

int CGraphWidget::GetMarkerState(int i) const {
    Guard g(mutex_);
    const CValueRecord* r = Record(i);
    return r ? r->GetState() : 0;
}

void CGraphWidget::MoveCurrentMarkerToIndex(int index) {
    Guard g(mutex_);
    CValueRecord* r = Record(CurrentIndex());
    if (!r) return;
    r->Requests().index = index;
    r->Requests().flags[kRequestIndex] = 1;
}

void CGraphWidget::ToggleDelta() {
    Guard g(mutex_);
    const int cur = CurrentIndex();
    CValueRecord* r = Record(cur);
    if (!r) return;
    if (r->GetState() == 0) TurnOn(cur);
    if (r->GetDelta() == 1) {
        const int d = r->GetDeltaIndex() + 1;
        if (d < kMarkers)
            r->SetDeltaIndex(d);
        else
            r->SetDelta(0);
    } else {
        r->SetDelta(1);
        r->SetDeltaIndex(0);
    }
    if (r->GetDelta() == 1) {
        CValueRecord* ref = Record(r->GetDeltaIndex());
        if (ref && ref->GetState() == 0) {
            ref->SetState(1);
            ref->Requests().value = RecordPosition(*r);
            ref->Requests().flags[kRequestValue] = 1;
        }
    }
    CountMarkersOn();
}

bool CGraphWidget::GetCurrentDelta(int& delta, int& delta_index) const {
    Guard g(mutex_);
    const CValueRecord* r = Record(CurrentIndex());
    if (!r) return false;
    delta = r->GetDelta();
    delta_index = r->GetDeltaIndex();
    return true;
}

int CGraphWidget::ToggleCurrentType() {
    Guard g(mutex_);
    CValueRecord* r = Record(CurrentIndex());
    if (!r) return 1;
    const int t = r->GetType() == 1 ? 0 : 1;
    r->SetType(t);
    return t;
}

int CGraphWidget::SetAllTypes0() {
    Guard g(mutex_);
    for (int i = 0; i < kMarkers; ++i)
        if (CValueRecord* r = Record(i)) r->SetType(0);
    return 0;
}

int CGraphWidget::SetAllTypes1() {
    Guard g(mutex_);
    for (int i = 0; i < kMarkers; ++i)
        if (CValueRecord* r = Record(i)) r->SetType(1);
    return 1;
}

core::Text CGraphWidget::GetMarkerLabel(int i) const {
    Guard g(mutex_);
    const CValueRecord* r = Record(i);
    return r ? r->GetLabel() : core::Text();
}

void CGraphWidget::SetMarkerLabel(const core::Text& text, int i) {
    Guard g(mutex_);
    if (CValueRecord* r = Record(i)) r->SetLabel(text);
}

core::Text CGraphWidget::GetMarkerSecondText(int i) const {
    Guard g(mutex_);
    const CValueRecord* r = Record(i);
    return r ? r->GetSecondText() : core::Text();
}

void CGraphWidget::SetMarkerSecondText(const core::Text& text, int i) {
    Guard g(mutex_);
    if (CValueRecord* r = Record(i)) r->SetSecondText(text);
}

int CGraphWidget::ToggleCurrentMarkerOption() {
    Guard g(mutex_);
    CValueRecord* r = Record(CurrentIndex());
    if (!r) return 1;
    const int o = r->GetMarkerOption() == 1 ? 0 : 1;
    r->SetMarkerOption(o);
    return o;
}

void CGraphWidget::SetMarkerTablePosition(int position) {
    Guard g(mutex_);
    tablePosition_ = position;
    PlaceMarkerTable();
}

int CGraphWidget::GetMarkerTablePosition() const {
    Guard g(mutex_);
    return tablePosition_;
}

void CGraphWidget::PlaceMarkerTable() {
    Guard g(mutex_);
    if (layout_ != kPanelLayout && layout_ != kScreenLayout) return;
    int position = tablePosition_;
    if (position < 0 || position > kTableHidden) {
        tablePosition_ = 0;
        position = 3;
    }
    tableShown_ = position != kTableHidden;
    if (!tableShown_) return;
    const Layout& L = Cur();
    const int n = markersOn_;
    const bool lower = position == 1 || position == 2;
    const bool left = position == 2 || position == 3;
    tableTop_ = lower ? L.PlotBottom() - 20 * n - 50 : L.top + 30;
    tableLeft_ = left ? L.left + 60 : L.right - 210;
    tableRight_ = tableLeft_ + 200;
    int top = tableTop_;
    const size_t li = static_cast<size_t>(Clamp(layout_));
    for (int i = 0; i < kMarkers; ++i) {
        markerLines_[li][static_cast<size_t>(i)].rect = {tableLeft_, top, tableRight_, top + 20};
        const CValueRecord* r = Record(i);
        if (r && r->GetState() == 1) top += kLineStep;
    }
    KeepRightLabelsClearOfTable();
}

void CGraphWidget::AllMarkersOff() {
    Guard g(mutex_);
    for (int i = 0; i < kMarkers; ++i) {
        if (CValueRecord* r = Record(i)) {
            r->SetState(0);
            r->SetCurrent(false);
            r->SetDelta(0);
        }
    }
    CountMarkersOn();
}

int CGraphWidget::PlaceAllMarkers(bool from_list_a) {
    Guard g(mutex_);
    for (int i = 0; i < kMarkers; ++i) {
        CValueRecord* r = Record(i);
        if (!r) continue;
        r->SetState(1);
        r->SetPixelIndex(data_.total / 2);
        r->Requests().flags[from_list_a ? kRequestListA : kRequestListB] = 1;
        r->SetCurrent(false);
        read_[static_cast<size_t>(i)] = false;
    }
    if (CValueRecord* r = Record(0)) r->SetCurrent(true);
    markersOn_ = kMarkers;
    anyMarkerOn_ = true;
    PlaceMarkerTable();
    return kMarkers;
}

int CGraphWidget::GetCurrentMarker(int& i) const {
    Guard g(mutex_);
    const int c = CurrentIndex();
    if (c < 0) return 0;
    i = c;
    return 1;
}

bool CGraphWidget::GetMarkerInfo(int i, int& state, int& type, int& delta, int& option) const {
    Guard g(mutex_);
    const CValueRecord* r = Record(i);
    if (!r) return false;
    state = r->GetState();
    type = r->GetType();
    delta = r->GetDelta();
    option = r->GetMarkerOption();
    return true;
}

void CGraphWidget::MoveCurrentMarkerBy(bool right, int n) {
    Guard g(mutex_);
    CValueRecord* r = Record(CurrentIndex());
    if (!r) return;
    // A step starts from where the marker is going, so that steps given
    // faster than the trace is drawn add up.
    const int from = GetMarkerTargetIndex(CurrentIndex());
    const int64_t target = int64_t(from) + (right ? int64_t(n) : -int64_t(n));
    r->Requests().index = static_cast<int32_t>(std::clamp<int64_t>(target, 0, LastPoint()));
    r->Requests().flags[kRequestIndex] = 1;
}

int CGraphWidget::GetMarkerPixelIndex(int i) const {
    Guard g(mutex_);
    const CValueRecord* r = Record(i);
    return r ? r->GetPixelIndex() : 0;
}

int CGraphWidget::GetMarkerTargetIndex(int i) const {
    Guard g(mutex_);
    const CValueRecord* r = Record(i);
    if (!r) return 0;
    const RequestedPoint p = PendingRequest(i);
    return p.pending && p.index >= 0 ? p.index : r->GetPixelIndex();
}

int CGraphWidget::GetMarkerValues(int i, double& amplitude, uint64_t& position) const {
    Guard g(mutex_);
    const CValueRecord* r = Record(i);
    if (!r) return 0;
    amplitude = r->GetAmplitude();
    position = RecordPosition(*r);
    return 1;
}

int CGraphWidget::GetPendingMarkerValues(int i, double& amplitude, uint64_t& position) const {
    Guard g(mutex_);
    CValueRecord* r = Record(i);
    if (!r) return 0;
    amplitude = r->GetAmplitude();
    position = RecordPosition(*r);
    const RequestedPoint p = PendingRequest(i);
    if (!p.pending || data_.received <= 0) return 1;
    if (p.arrived) {
        const auto k = static_cast<size_t>(p.index);
        position = data_.positions[k];
        amplitude = data_.liveLevels[k];
    } else if (p.index < 0) {
        position = r->Requests().value;  // a value not reached yet
    } else if (xAxisKind_ == 0 && data_.total > 1) {
        // A point of this sweep not received yet: its frequency from the
        // sweep's range, its level as the trace shows it.
        const double step = (double(data_.stopFrequency) - double(data_.startFrequency)) /
                            double(std::min(data_.total, kGraphPoints) - 1);
        position = static_cast<uint64_t>(double(data_.startFrequency) + p.index * step + 0.5);
        amplitude = data_.liveLevels[static_cast<size_t>(p.index)];
    }
    return 1;
}

int CGraphWidget::MoveCurrentMarkerToValue(uint64_t value) {
    Guard g(mutex_);
    CValueRecord* r = Record(CurrentIndex());
    if (!r) return 0;
    r->Requests().value = value;
    r->Requests().flags[kRequestValue] = 1;
    return 1;
}

int CGraphWidget::SetMarkerPosition(int i, uint64_t value) {
    Guard g(mutex_);
    CValueRecord* r = Record(i);
    if (!r) return 0;
    r->Requests().value = value;
    r->Requests().flags[kRequestValue] = 1;
    return 1;
}

int CGraphWidget::FindFrequencyIndex(uint64_t target, int& index) const {
    Guard g(mutex_);
    const int count = std::max(ValidPoints(), 0);
    if (count <= 0) return 0;  // nothing to search: the index stays
    const auto& p = data_.positions;
    const int cur = std::clamp(index, 0, count - 1);
    if (p[static_cast<size_t>(cur)] == target) {
        index = cur;
        return 1;
    }
    const auto it = std::lower_bound(p.begin(), p.begin() + count, target);
    const int k = static_cast<int>(it - p.begin());
    if (k == count) {
        index = count - 1;
        return 0;
    }
    if (k == 0) {
        index = 0;
        return 0;
    }
    const uint64_t below = target - p[static_cast<size_t>(k - 1)];
    const uint64_t above = p[static_cast<size_t>(k)] - target;
    index = above <= below ? k : k - 1;
    return 1;
}

double CGraphWidget::GetDeltaAmplitude(int i) const {
    Guard g(mutex_);
    CValueRecord* r = Record(i);
    return r ? r->UpdateDeltaAmplitude() : 0.0;
}

void CGraphWidget::SetXAxisKind(int kind) {
    Guard g(mutex_);
    if (kind == xAxisKind_) return;
    // A reading on another axis is none on this one.
    read_.fill(false);
    xAxisKind_ = kind;
    // The positions kept are those of the old axis: each marker on takes
    // the position of its point on the new one.
    for (int i = 0; i < kMarkers; ++i) {
        CValueRecord* r = Record(i);
        if (!r || r->GetState() == 0) continue;
        ClearRequests(*r);
        r->Requests().index = r->GetPixelIndex();
        r->Requests().flags[kRequestIndex] = 1;
    }
}

void CGraphWidget::SetDistanceInMetres(bool metres) {
    Guard g(mutex_);
    distanceInMetres_ = metres;
}

int CGraphWidget::GetXAxisKind() const {
    Guard g(mutex_);
    return xAxisKind_;
}

core::Text CGraphWidget::GetCurrentMarkerText() const {
    const MarkerTextParts parts = GetCurrentMarkerParts();
    if (parts.level.Longest().empty()) return parts.name;
    return parts.name + u":" + parts.level.Longest() + u"/" + parts.position.Longest();
}

MarkerTextParts CGraphWidget::GetCurrentMarkerParts() const {
    Guard g(mutex_);
    const int c = CurrentIndex();
    if (c < 0) return {};
    const CMarkerWidget& w = *markers_[static_cast<size_t>(c)];
    // Its name alone until a trace point has been read; off the sweep, its
    // position without a level.
    if (!read_[static_cast<size_t>(c)] && !MarkerOutsideSweep(c))
        return {u"M" + core::FormatText("%d", w.GetNumber() + 1), {}, {}};
    return w.FormatMarkerParts(MarkerStyle(c));
}

void CGraphWidget::SetMarkerFcValues(std::span<const std::pair<uint64_t, double>> values) {
    Guard g(mutex_);
    for (size_t i = 0; i < values.size() && i < kMarkers; ++i) {
        if (CValueRecord* r = Record(static_cast<int>(i))) {
            r->SetFcFrequency(values[i].first);
            r->SetFcAmplitude(values[i].second);
        }
    }
}

void CGraphWidget::RescaleMarkers(int old_points, int new_points) {
    Guard g(mutex_);
    if (old_points <= 0) return;
    for (int i = 0; i < kMarkers; ++i) {
        if (CValueRecord* r = Record(i)) {
            const float scaled = static_cast<float>(r->GetPixelIndex()) *
                                 static_cast<float>(new_points) / static_cast<float>(old_points);
            r->SetPixelIndex(static_cast<int32_t>(scaled));
        }
    }
}

void CGraphWidget::HideMarkerTable() {
    Guard g(mutex_);
    tablePosition_ = 0;
    PlaceMarkerTable();
}

void CGraphWidget::StepActiveMarker(bool up, int n) {
    Guard g(mutex_);
    CValueRecord* r = Record(CurrentIndex());
    if (!r) return;
    const int64_t row = int64_t(r->GetRow()) + (up ? int64_t(n) : -int64_t(n));
    r->SetRow(static_cast<int32_t>(std::clamp<int64_t>(row, 0, RowCount() - 1)));
}

// --- carried out while drawing ------------------------------------------------------

// A request is carried out once its point has arrived; until then it waits,
// and the marker stays where it is. The marker's new position is stored for
// every kind of request, so that the next drawing, which looks the marker up
// by its position, keeps it there.
int CGraphWidget::ApplyMarkerRequests(int i, bool& changed) {
    CValueRecord* r = Record(i);
    if (!r) return 0;
    const RequestedPoint p = PendingRequest(i);
    if (!p.pending || !p.arrived) return 0;
    auto& q = r->Requests();
    const bool by_value = q.flags[kRequestValue] != 0;
    const bool by_index = q.flags[kRequestIndex] != 0;
    r->SetPixelIndex(p.index);
    if (by_value) StoreMarkerPosition(i, q.value);
    q.index = 0;
    std::fill(std::begin(q.flags), std::end(q.flags), uint8_t{0});
    markerMoved_ = true;
    changed = true;
    return by_index && !by_value ? 1 : 0;
}

bool CGraphWidget::UpdateMarker(int i, int x_from, int x_to) {
    CValueRecord* r = Record(i);
    CMarkerWidget* w = markers_[static_cast<size_t>(i)].get();
    if (!r || !w || MarkerWaits(i)) return false;
    const RequestedPoint p = PendingRequest(i);
    int index = ClampIndex(r->GetPixelIndex());
    FindFrequencyIndex(RecordPosition(*r), index);
    // The marker's place: the point a request sends it to (carried out at
    // once, wherever the drawing is), else the point of its position.
    w->x = data_.livePoints[static_cast<size_t>(p.pending ? p.index : index)].x;
    if (!p.pending && (w->x < x_from || w->x > x_to)) return false;
    r->SetPixelIndex(index);
    bool changed = false;
    ApplyMarkerRequests(i, changed);
    r->SetPixelIndex(ClampIndex(r->GetPixelIndex()));
    w->x = data_.livePoints[static_cast<size_t>(r->GetPixelIndex())].x;
    MeasureMarker(i, true, changed);
    return true;
}

void CGraphWidget::MeasureMarker(int i, bool found, bool changed) {
    CValueRecord* r = Record(i);
    if (!r) return;
    const Layout& L = Cur();
    if (!found) {
        r->SetLiveY(std::clamp(r->GetLiveY(), L.top, L.PlotBottom()));
        return;
    }
    const size_t p = static_cast<size_t>(ClampIndex(r->GetPixelIndex()));
    const GraphData& d = data_;
    // Levels of another unit than the texts' (converted before the unit
    // changed, and not yet in the new one) are no reading: the marker keeps
    // none until the levels come in its unit.
    const bool inUnit = !d.levelUnit || *d.levelUnit == unit_;
    if (d.liveShown) {
        r->SetLiveY(d.livePoints[p].y);
        if (!d.referenceShown) r->SetReferenceY(d.livePoints[p].y);
        if (inUnit) {
            r->SetAmplitude(d.liveLevels[p]);
            measured_[static_cast<size_t>(i)] = true;
            read_[static_cast<size_t>(i)] = true;
        }
    }
    if (d.referenceShown) {
        r->SetReferenceY(d.referencePoints[p].y);
        if (!d.liveShown) {
            r->SetLiveY(d.referencePoints[p].y);
            if (inUnit) {
                r->SetAmplitude(d.referenceLevels[p]);
                r->SetReferenceAmplitude(d.referenceLevels[p]);
                measured_[static_cast<size_t>(i)] = true;
                read_[static_cast<size_t>(i)] = true;
            }
        }
    }
    if (inUnit) MeasureDeltaReference(i);
    if (changed) StoreMarkerPosition(i, d.positions[p]);
}

void CGraphWidget::MeasureDeltaReference(int i) {
    CValueRecord* r = Record(i);
    if (!r || r->GetDelta() != 1) return;
    int ref = r->GetDeltaIndex();
    if (ref < 0 || ref >= kMarkers) ref = 0;
    const CValueRecord* rr = Record(ref);
    if (!rr) return;
    const GraphData& d = data_;
    const size_t q = static_cast<size_t>(ClampIndex(rr->GetPixelIndex()));
    const bool reference_only = d.referenceShown && !d.liveShown;
    // A reference whose point has not come yet counts with its last
    // reading, not with the last point that came; one off the sweep with
    // its own position (and no level: its texts show none).
    const bool outside = MarkerOutsideSweep(ref);
    const bool apart = MarkerWaits(ref) || outside;
    // A reference that waits for its point with no reading of the unit the
    // texts are in (the unit changed since) leaves the difference unknown.
    if (apart && !outside && !read_[static_cast<size_t>(ref)]) {
        read_[static_cast<size_t>(i)] = false;
        measured_[static_cast<size_t>(i)] = false;
    }
    r->SetReferenceAmplitude(apart            ? rr->GetAmplitude()
                             : reference_only ? d.referenceLevels[q]
                                              : d.liveLevels[q]);
    const uint64_t pos = apart ? RecordPosition(*rr) : d.positions[q];
    if (xAxisKind_ == 1)
        r->SetReference2(pos);
    else if (xAxisKind_ == 2)
        r->SetReference3(pos);
    else
        r->SetReferenceFrequency(pos);
}

void CGraphWidget::DrawMarkerLines(plat::Dc& dc, int i, int x_from, int x_to) {
    CValueRecord* r = Record(i);
    CMarkerWidget* w = markers_[static_cast<size_t>(i)].get();
    if (!r || !w) return;
    const int drawn_x = DrawnMarkerX(*r, *w);
    if (!markerMoved_ && (drawn_x < x_from || drawn_x > x_to)) return;
    markerMoved_ = false;
    const GraphData& d = data_;
    const Layout& L = Cur();
    if (r->GetType() == 0) {
        auto flag_at = [&](int y) {
            w->y = y;
            int left = 0, top = 0;
            CMarkerWidget::Flag flag = CMarkerWidget::kStandard;
            w->ComputePlacement(Edges(), left, top, flag);
            w->DrawIcon(dc, left, top, flag);
        };
        if (d.referenceShown && (!d.liveShown || r->GetDelta() == 1)) flag_at(r->GetReferenceY());
        if (d.liveShown) flag_at(r->GetLiveY());
        return;
    }
    const int lower = layout_ == kScreenLayout ? L.bottom - 32 : L.bottom - 4;
    const int bottom = waterfallMode_ > 0 ? (L.top + lower) / 2 : lower;
    int top = L.top;
    if (d.liveShown) top = std::min(top, r->GetLiveY());
    if (d.referenceShown) top = std::min(top, r->GetReferenceY());
    const int x = MarkerLineX(*w);
    dc.select_pen(plat::Pen::solid(1, r->IsCurrent() ? SchemeColor(kCurrentLine) : kDarkBlue));
    // The line (its pixels from the bottom up to, not into, the top row)
    // stops short of each scale text in its column and goes on past it, so
    // that no number of the scale is crossed at any moment.
    // Nor does it cross a line of the marker table: a line through the
    // letters of its own colour would change what they read ("-" into "+"),
    // and over the traces behind the table it would hide what it marks.
    std::vector<bool> open(static_cast<size_t>(std::max(bottom - top, 0)), true);
    std::vector<plat::Rect> closed = ScaleTextBoxes();
    for (const plat::Rect& box : TableLineBoxes()) closed.push_back(box.inflate(1, 1));
    for (const plat::Rect& box : closed)
        if (box.left <= x && x < box.right)
            for (int y = std::max(box.top, top + 1); y < std::min(box.bottom, bottom + 1); ++y)
                open[static_cast<size_t>(y - top - 1)] = false;
    // A line drawn away from the stripe (a marker just moved) crosses the
    // traces drawn before: its pieces are kept, for the traces to go over.
    const bool away = x < x_from || x > x_to;
    for (int y = bottom; y > top;) {
        if (!open[static_cast<size_t>(y - top - 1)]) {
            --y;
            continue;
        }
        const int low = y;
        while (y > top && open[static_cast<size_t>(y - top - 1)]) --y;
        dc.move_to({x, low});
        dc.line_to({x, y});
        if (away) linePiecesAway_.push_back({x, y + 1, x + 1, low + 1});
    }
    w->x = x;
    PlaceNumberBox(i);
    w->FormatMarkerText(&dc, true, MarkerStyle(i), false);
}

// A line marker's number box hangs below the plot's top; where it would
// cover the title's text, a level label's, a limit label's, the full
// screen's top-right label, a line of the marker table or the box of a line
// marker before it (markers close together, or on one point),
// it moves down a box at a time.
void CGraphWidget::PlaceNumberBox(int i) {
    constexpr int kFirstY = 20;
    constexpr int kBoxStep = CMarkerWidget::kFlagSize + 1;
    const Layout& L = Cur();
    CMarkerWidget* w = markers_[static_cast<size_t>(i)].get();
    const size_t li = static_cast<size_t>(Clamp(layout_));
    std::vector<plat::Rect> taken;
    const CTextLabel& title = title_[li];
    if (!title.Text().empty())
        taken.push_back({title.rect.left, title.rect.top,
                         title.rect.left + font_.text_extent(title.Text()).cx, title.rect.bottom});
    for (const auto& [k, place] : LevelLabelPlaces()) {
        const plat::Size text = font_.text_extent(levelLabels_[k]);
        const int top = place.top + (place.height() - text.cy) / 2;
        taken.push_back({place.left, top, place.left + text.cx, top + text.cy});
    }
    // The full screen's top-right label, its text centred in its box.
    if (layout_ == kScreenLayout && !topRight_.Text().empty()) {
        const int width = font_.text_extent(topRight_.Text()).cx;
        const int left = topRight_.rect.left + (topRight_.rect.width() - width) / 2;
        taken.push_back({left, topRight_.rect.top, left + width, topRight_.rect.bottom});
    }
    for (const CTextLabel* limit : {&upperRight_[li], &lowerRight_[li]})
        if (!limit->Text().empty())
            taken.push_back({limit->rect.right - font_.text_extent(limit->Text()).cx,
                             limit->rect.top, limit->rect.right, limit->rect.bottom});
    const std::vector<plat::Rect> table = TableLineBoxes();
    taken.insert(taken.end(), table.begin(), table.end());
    for (int j = 0; j < i; ++j) {
        const CValueRecord* r = Record(j);
        const CMarkerWidget* other = markers_[static_cast<size_t>(j)].get();
        if (r && other && r->GetState() != 0 && r->GetType() != 0)
            taken.push_back(other->GetLabelRect());
    }
    // The box hides no trace where the marker's column leaves it room: it
    // marks the trace and keeps what it marks in sight. Where the traces
    // leave none, it keeps clear of the texts alone.
    w->PlaceLabel();
    const plat::Rect columns = w->GetLabelRect();
    std::vector<plat::Rect> traces = TraceBoxes(columns.left, columns.right);
    for (plat::Rect& t : traces) t = t.inflate(0, 1);
    const auto clear_of = [](const std::vector<plat::Rect>& boxes, const plat::Rect& box) {
        return std::none_of(boxes.begin(), boxes.end(),
                            [&](const plat::Rect& t) { return !t.intersect(box).empty(); });
    };
    for (const bool of_traces : {true, false})
        for (w->y = L.top + kFirstY; w->y + kBoxStep < L.PlotBottom(); w->y += kBoxStep) {
            w->PlaceLabel();
            const plat::Rect box = w->GetLabelRect();
            if (clear_of(taken, box) && (!of_traces || clear_of(traces, box))) return;
        }
}

std::vector<plat::Rect> CGraphWidget::TraceBoxes(int left, int right) const {
    const GraphData& d = data_;
    std::vector<plat::Rect> boxes;
    const int points = std::min(d.total, kGraphPoints);
    for (const std::vector<plat::Point>* shown : ShownTracePoints()) {
        const std::vector<plat::Point>& pts = *shown;
        for (int k = 0; k < points; ++k) {
            const plat::Point& a = pts[static_cast<size_t>(k)];
            const plat::Point& b = pts[static_cast<size_t>(k + 1 < points ? k + 1 : k)];
            const plat::Rect join{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1,
                                  std::max(a.y, b.y) + 1};
            if (join.right > left && join.left < right) boxes.push_back(join);
        }
    }
    return boxes;
}

std::vector<plat::Rect> CGraphWidget::TableLineBoxes() const {
    std::vector<plat::Rect> boxes;
    if (!tableShown_) return boxes;
    const size_t li = static_cast<size_t>(Clamp(layout_));
    const bool left_aligned = tablePosition_ == 2 || tablePosition_ == 3;
    for (int j = 0; j < kMarkers; ++j) {
        const CTextLabel& line = markerLines_[li][static_cast<size_t>(j)];
        const CValueRecord* r = Record(j);
        if (!r || r->GetState() == 0 || line.Text().empty()) continue;
        const int width = std::min(line.rect.width(), font_.text_extent(line.Text()).cx);
        const int left = left_aligned ? line.rect.left : line.rect.right - width;
        boxes.push_back({left, line.rect.top, left + width, line.rect.bottom});
    }
    return boxes;
}

std::vector<plat::Point> CGraphWidget::MarkedPoints() const {
    std::vector<plat::Point> points;
    for (int i = 0; i < kMarkers; ++i) {
        const CValueRecord* r = Record(i);
        const CMarkerWidget* w = markers_[static_cast<size_t>(i)].get();
        if (r && w && r->GetState() != 0)
            points.push_back(
                {DrawnMarkerX(*r, *w), data_.liveShown ? r->GetLiveY() : r->GetReferenceY()});
    }
    return points;
}

std::vector<int> CGraphWidget::MarkerColumns() const {
    Guard g(mutex_);
    std::vector<int> columns;
    for (const plat::Point& p : MarkedPoints()) columns.push_back(p.x);
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    return columns;
}

void CGraphWidget::EraseTableTexts(plat::Dc* screen, bool every) {
    const Layout& L = Cur();
    const size_t li = static_cast<size_t>(Clamp(layout_));
    plat::Dc mem(plotImage_);
    mem.set_origin({-L.left, -L.top});
    for (int i = 0; i < kMarkers; ++i) {
        plat::Rect& drawn = tableTexts_[li][static_cast<size_t>(i)];
        const CValueRecord* r = Record(i);
        const bool shown = tableShown_ && r && r->GetState() != 0;
        if (drawn.empty() || (shown && !every)) continue;
        mem.bit_blt(drawn.left, drawn.top, drawn.width(), drawn.height(), Background(),
                    drawn.left - L.left, drawn.top - L.top);
        PlotImageRenewed(drawn.offset(-L.left, -L.top));
        if (screen)
            screen->bit_blt(drawn.left, drawn.top, drawn.width(), drawn.height(), plotImage_,
                            drawn.left - L.left, drawn.top - L.top);
        drawn = {};
    }
}

void CGraphWidget::RestoreMarkerTable(plat::Dc& dc) {
    const int p = tablePosition_;
    // The lines drawn where the table stood before go with it.
    EraseTableTexts(&dc, true);
    if (p < 0 || p > 3) {
        tableDrawnPosition_ = p;
        return;
    }
    const Layout& L = Cur();
    const plat::Point box = kTableBoxes[p];
    plat::Dc mem(plotImage_);
    mem.bit_blt(box.x, box.y, kTableBoxW, kTableBoxH, Background(), box.x, box.y);
    PlotImageRenewed({box.x, box.y, box.x + kTableBoxW, box.y + kTableBoxH});
    dc.bit_blt(L.left + box.x, L.top + box.y, kTableBoxW, kTableBoxH, plotImage_, box.x, box.y);
    tableDrawnPosition_ = p;
}

plat::Rect CGraphWidget::TableTextRect(plat::Dc& dc, const CTextLabel& line, bool left_aligned) {
    const plat::Font old = line.font ? dc.select_font(*line.font) : dc.font();
    const int width = std::min(line.rect.width(), dc.text_extent(line.Text()).cx);
    dc.select_font(old);
    const int top = line.rect.top, bottom = line.rect.top + kLineStep;
    if (left_aligned) return {line.rect.left, top, line.rect.left + width, bottom};
    return {line.rect.right - width, top, line.rect.right, bottom};
}

// A line longer than the table grows towards the plot's middle, at most to
// the plot's far edge, so that its start is not cut; a shorter one keeps the
// table's width. A line wider still loses its finest digits, never a unit.
void CGraphWidget::FitTableLine(plat::Dc& dc, CTextLabel& line, bool left_aligned) const {
    constexpr int kMargin = 4;
    const Layout& L = Cur();
    const plat::Font old = line.font ? dc.select_font(*line.font) : dc.font();
    const int room = left_aligned ? L.right - kMargin - tableLeft_ : tableRight_ - L.left - kMargin;
    if (dc.text_extent(line.Text()).cx + kMargin > room)
        line.SetText(ShortenToFit(line.Text(), dc.font(), room - kMargin));
    const int width = dc.text_extent(line.Text()).cx + kMargin;
    dc.select_font(old);
    if (left_aligned)
        line.rect.right = std::clamp(tableLeft_ + width, tableRight_, L.right - kMargin);
    else
        line.rect.left = std::clamp(tableRight_ - width, L.left + kMargin, tableLeft_);
}

void CGraphWidget::DrawMarkerTableText(plat::Dc& dc, int x_from, int x_to) {
    const Layout& L = Cur();
    const size_t li = static_cast<size_t>(Clamp(layout_));
    plat::Dc mem(plotImage_);
    mem.set_origin({-L.left, -L.top});
    plat::Rect area{};
    // The parts of the off-screen image the lines renew, as the screen's
    // traces were drawn over them, each kept before it is renewed.
    ImageBefore ground(plotImage_, {L.left, L.top});
    for (int i = 0; i < kMarkers; ++i) {
        CValueRecord* r = Record(i);
        // A marker whose point has not arrived yet is not drawn on this sweep.
        if (!r || r->GetState() == 0) continue;
        const bool outside = MarkerOutsideSweep(i);
        if (outside) {
            // No point of this sweep is its own: it has no flag and no
            // reading here, its line only says where it stands.
            read_[static_cast<size_t>(i)] = false;
            MeasureDeltaReference(i);
        } else if (MarkerWaits(i)) {
            // Its point has not come in this sweep (a sweep's last block may
            // stop one point short of the right edge), but the stripe just
            // drawn covers its place: it stands there with its last reading.
            const CMarkerWidget* w = markers_[static_cast<size_t>(i)].get();
            const int x = w ? DrawnMarkerX(*r, *w) : 0;
            if (w && read_[static_cast<size_t>(i)] && x >= x_from && x <= x_to)
                DrawMarkerLines(dc, i, x_from, x_to);
            continue;
        } else {
            UpdateMarker(i, x_from, x_to);
            DrawMarkerLines(dc, i, x_from, x_to);
        }
        CTextLabel& line = markerLines_[li][static_cast<size_t>(i)];
        const bool due =
            measured_[static_cast<size_t>(i)] || line.rect.left < x_to + markerLineMargin_;
        if (!due || !tableShown_ || !(read_[static_cast<size_t>(i)] || outside)) continue;
        line.SetText(markers_[static_cast<size_t>(i)]->FormatMarkerTableLine(MarkerStyle(i), 0, 0));
        line.textColor = r->IsCurrent() ? kTableCurrent : kDarkBlue;
        // Only the text's own part of the line is renewed, together with what
        // the line's previous text covered: the trace and the flags beside a
        // short line stay.
        const bool left_aligned = tablePosition_ == 2 || tablePosition_ == 3;
        FitTableLine(mem, line, left_aligned);
        const plat::Rect text = TableTextRect(mem, line, left_aligned);
        plat::Rect& drawn = tableTexts_[li][static_cast<size_t>(i)];
        for (const plat::Rect& r : {drawn, text}) {
            if (r.empty()) continue;
            ground.Keep(r);
            mem.bit_blt(r.left, r.top, r.width(), r.height(), Background(), r.left - L.left,
                        r.top - L.top);
            PlotImageRenewed(r.offset(-L.left, -L.top));
            area = area.empty() ? r : area.unite(r);
        }
        // The line's fill stays inside the renewed part, so that the
        // graticule beside the text stays in the image the stripes come from.
        const plat::Rect whole_clip = mem.clip();
        mem.intersect_clip(text);
        line.Draw(mem, (left_aligned ? plat::DT_LEFT : plat::DT_RIGHT) | plat::DT_VCENTER |
                           plat::DT_SINGLELINE);
        mem.set_clip(whole_clip);
        drawn = text;
        measured_[static_cast<size_t>(i)] = false;
    }
    // The lines' letters go over the traces drawn there and read whole, as
    // the scale texts do: a trace running along a stroke is hidden there and
    // seen again between and beside the letters. The point a marker marks
    // is the exception: its line stops short of the table, and the point
    // behind the table shows even on a stroke.
    if (ground.Empty()) return;
    const plat::Rect part = area.intersect({L.left, L.top, L.right, L.bottom});
    PutLettersOver(dc, part, ground.Over(part), part.top_left(), MarkedPoints());
}
