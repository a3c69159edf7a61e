// The measurement screen's six markers: selecting, switching, moving them by
// arrows, wheel and an entered frequency, the peak and minimum search over
// the lists the sweep processing keeps, the marker, search, type and
// signal-tool pages, and centre and reference level from a marker.
#include <algorithm>
#include <array>

#include "core/frequency_range.h"
#include "core/keys.h"
#include "core/scoped_lock.h"
#include "core/units.h"
#include "dialogs/mask_dialogs.h"
#include "files/meas_setup.h"
#include "instrument/measurement.h"
#include "platform/framework/wnd.h"
#include "platform/window/messages.h"
#include "screens/measurement/marker_search.h"
#include "screens/measurement_base.h"
#include "widgets/graph_panel.h"
#include "widgets/marker_widget.h"
#include "widgets/readout_panel.h"
#include "widgets/soft_key_menu.h"

namespace {
// Value stored in m_FullRedraw by RequestMarkerRedraw.
constexpr int kFullRedrawRequest = 2;
// markerCountFlag is set when at least this many markers are on.
constexpr int kMarkerCountForFlag = 4;
// CycleMarkerReadout steps the table position through 0 to 4 and wraps.
constexpr int kTablePositions = 5;
// A marker label keeps to twenty characters.
constexpr size_t kMarkerLabelLength = 20;
// Pages of the marker family.
constexpr int kMarkerPage = 33;
constexpr int kSignalToolsPage = 34;
constexpr int kSearchPage = 35;
// The search page's threshold key and the tools page's volume key.
constexpr int kThresholdKey = 1;
constexpr int kVolumeKey = 1;
// The x-axis kinds.
constexpr int kAxisFrequency = 0;
// Values GetXAxisKind returns; EditMarkerPosition treats any other kind as frequency.
constexpr int kAxisTime = 1;
constexpr int kAxisDistance = 2;
// Measurements whose marker labels are fixed.
constexpr int32_t kOccupiedBandwidth = 21;
constexpr int32_t kChannelPower = 22;
constexpr int32_t kAdjacentChannelPower = 23;
// The frequency setters' selector of the centre, and the span's key.
constexpr int kCentreSelector = 2;
// Key passed to ApplyValue to set the span again after the centre moves.
constexpr int kSpanValueKey = 4;
constexpr uint32_t kMarkerFrequencyTitle = 1190;
// Soft-key texts shown while a marker frequency is entered; the last four keys carry the same id.
constexpr std::array<uint32_t, CSoftKeyMenu::kKeyCount> kUnitKeys = {887, 685, 686, 687,
                                                                     184, 184, 184, 184};
// Only this measurement class takes the reference level from the marker.
constexpr int32_t kSpectrumClass = 2;
}  // namespace

// True at once when marker 0 already holds this setup's first marker record; otherwise every
// marker is rebound to this setup. False only when the setup, panel or graph is missing.
bool CMeasurementBase::BindMarkerRecords() {
    if (!setup_ || !graphPanel) return false;
    CGraphWidget* graph = graphPanel->GetGraph();
    if (!graph) return false;
    const CMarkerWidget* first = graph->GetMarker(0);
    if (first && first->GetRecord() == setup_->GetMarker(0)) return true;
    // The graph is shared between the screens: it shows this setup's markers.
    std::array<CValueRecord*, kMarkerCount> records{};
    for (int i = 0; i < kMarkerCount; ++i) records[static_cast<size_t>(i)] = setup_->GetMarker(i);
    // Each marker stands at its point of this setup's own sweep.
    const SweepAxis axis = SetupAxis();
    const double start = double(axis.start), stop = double(axis.stop);
    // The step is the span divided by points minus one: start 0, stop 1000, 101 points gives 10
    // per point. std::max keeps a single-point sweep from dividing by zero.
    graphPanel->SetMarkerRecords(records, start, (stop - start) / std::max(axis.points - 1, 1));
    return true;
}

void CMeasurementBase::RequestMarkerRedraw() {
    // The redraw point is the current marker's target index or, with no current marker,
    // markerPoint; negative values become 0.
    m_FullRedraw = kFullRedrawRequest;
    // The refresh redraws around the marker's point even when no sweep data
    // comes (a stopped sweep).
    int marker = 0;
    if (graphPanel && graphPanel->GetCurrentMarker(marker))
        m_MarkerRedrawPoint = std::max(graphPanel->GetMarkerTargetIndex(marker), 0);
    else
        m_MarkerRedrawPoint = std::max(markerPoint, 0);
    PostDisplayRefresh();
}

int CMeasurementBase::CountMarkersOn() const {
    int on = 0;
    if (graphPanel)
        for (int i = 0; i < kMarkerCount; ++i)
            if (graphPanel->GetMarkerState(i) == 1) ++on;
    return on;
}

// 0 when there is no graph or no current marker, otherwise whether that marker is in state 1.
int CMeasurementBase::IsMarkerOn() const {
    if (!graphPanel || !graphPanel->GetGraph()) return 0;
    int marker = 0;
    if (!graphPanel->GetCurrentMarker(marker)) return 0;
    return graphPanel->GetMarkerState(marker) == 1 ? 1 : 0;
}

int CMeasurementBase::CurrentMarkerPoint() const {
    int marker = 0;
    if (!graphPanel || !graphPanel->GetCurrentMarker(marker)) return 0;
    return graphPanel->GetMarkerTargetIndex(marker);
}

// True only when a marker was turned on here; false when binding fails or the current marker is
// already on. selectedMarker counts from 1, so 1 picks marker 0, and values of 0 or less also pick
// 0.
bool CMeasurementBase::EstablishMarker() {
    if (!BindMarkerRecords() || IsMarkerOn()) return false;
    int marker = 0;
    if (!graphPanel->GetCurrentMarker(marker))
        graphPanel->SetCurrentMarker(std::max(selectedMarker - 1, 0));
    graphPanel->ToggleCurrentMarker();
    markerCountFlag = CountMarkersOn() >= kMarkerCountForFlag;
    if (IsMarkerOn()) markerEditFlag = false;
    return true;
}

// Both lists are copied under the lock and cut to the same length: the smaller of the ranked count
// (negative counts as 0) and the sizes of both vectors.
CMeasurementBase::ExtremaLists CMeasurementBase::TakeExtrema(bool minima) {
    ScopedLock guard(*this);
    ExtremaLists lists;
    const auto& level = minima ? minsByLevel : peaksByLevel;
    const auto& position = minima ? minsByPosition : peaksByPosition;
    const size_t count =
        std::min({static_cast<size_t>(std::max(minima ? minListCount : peakListCount, 0)),
                  level.size(), position.size()});
    lists.byLevel.assign(level.begin(), level.begin() + static_cast<ptrdiff_t>(count));
    lists.byPosition.assign(position.begin(), position.begin() + static_cast<ptrdiff_t>(count));
    return lists;
}

// markerPoint is recorded even without a graph panel.
void CMeasurementBase::MoveMarkerTo(int32_t point) {
    if (graphPanel) graphPanel->MoveCurrentMarkerToIndex(point);
    markerPoint = point;
}

// --- Peak and minimum search -----------------------------------------------------------------

bool CMeasurementBase::SearchFirst(bool minima) {
    const ExtremaLists lists = TakeExtrema(minima);
    if (!graphPanel) return false;
    if (lists.byLevel.empty()) {
        // A sweep of new settings under way ranks its peaks as it ends: the
        // search waits for them, not for the old sweep's.
        const bool sweeping = currentMeasurement && currentMeasurement->IsActive();
        // With no ranked entries and no active sweep, there is nothing to wait for and false comes
        // back.
        if (!sweeping) return false;
        if (EstablishMarker() && !minima) ShowMarkerMenu(-1, -1);
        if (int marker = 0; graphPanel->GetCurrentMarker(marker))
            searchWhenRanked_[static_cast<size_t>(marker)] = minima ? 2 : 1;
        RequestMarkerRedraw();
        return true;
    }
    // An immediate search cancels any deferred one for the current marker.
    ForgetSearchWhenRanked();
    const bool established = EstablishMarker();
    if (established && !minima) ShowMarkerMenu(-1, -1);
    // The first entry of the level-ordered list; the cursor is reset so NextPeak or NextMin
    // continues from it.
    MoveMarkerTo(lists.byLevel.front());
    (minima ? nextMinCursor : nextPeakCursor) = 0;
    // Only peak searches report a marker change here.
    if (!minima) OnMarkerChanged();
    RequestMarkerRedraw();
    return true;
}

// Called after ranking. Each waiting marker is searched once its list has entries. Its request is
// cleared first, so a marker switched off in the meantime simply loses it.
void CMeasurementBase::SearchFirstWhenRanked() {
    if (!graphPanel) return;
    for (int marker = 0; marker < kMarkerCount; ++marker) {
        const int search = searchWhenRanked_[static_cast<size_t>(marker)];
        if (search == 0) continue;
        const bool minima = search == 2;
        {
            ScopedLock guard(*this);
            // The count is checked under the lock; if the lists empty again before SearchFirst
            // reads them, SearchFirst defers once more while a sweep is active.
            if ((minima ? minListCount : peakListCount) <= 0) continue;
        }
        searchWhenRanked_[static_cast<size_t>(marker)] = 0;
        int state = 0, type = 0, delta = 0, option = 0;
        graphPanel->GetMarkerInfo(marker, state, type, delta, option);
        if (state != 1) continue;
        // The search moves the current marker: the marker it waited for
        // is made current for it, and the current one again after it.
        int current = -1;
        // The current marker is restored only if there was one and it was a different marker.
        const bool had_current = graphPanel->GetCurrentMarker(current);
        if (current != marker) graphPanel->SetCurrentMarker(marker);
        SearchFirst(minima);
        if (had_current && current != marker) graphPanel->SetCurrentMarker(current);
    }
}

// Only the current marker's deferred search is dropped.
void CMeasurementBase::ForgetSearchWhenRanked() {
    if (int marker = 0; graphPanel && graphPanel->GetCurrentMarker(marker))
        searchWhenRanked_[static_cast<size_t>(marker)] = 0;
}

bool CMeasurementBase::SearchNext(bool minima) {
    ForgetSearchWhenRanked();
    const ExtremaLists lists = TakeExtrema(minima);
    if (lists.byLevel.empty() || !graphPanel) return false;
    const bool established = EstablishMarker();
    int& cursor = minima ? nextMinCursor : nextPeakCursor;
    // AdvanceCursor receives the old cursor, the list length and whether a marker was just turned
    // on; the result indexes the level-ordered list.
    cursor =
        marker_search::AdvanceCursor(cursor, static_cast<int>(lists.byLevel.size()), established);
    MoveMarkerTo(lists.byLevel[static_cast<size_t>(cursor)]);
    if (!minima) OnMarkerChanged();
    RequestMarkerRedraw();
    return true;
}

// The position-ordered list is used; EntryRightOf and EntryLeftOf choose from the current marker's
// point.
bool CMeasurementBase::SearchBeside(bool minima, bool right) {
    ForgetSearchWhenRanked();
    const ExtremaLists lists = TakeExtrema(minima);
    if (lists.byPosition.empty() || !graphPanel) return false;
    EstablishMarker();
    const int32_t point = CurrentMarkerPoint();
    MoveMarkerTo(right ? marker_search::EntryRightOf(lists.byPosition, point)
                       : marker_search::EntryLeftOf(lists.byPosition, point));
    OnMarkerChanged();
    RequestMarkerRedraw();
    return true;
}

bool CMeasurementBase::MarkerToPeak() {
    return SearchFirst(false);
}
bool CMeasurementBase::NextPeak() {
    return SearchNext(false);
}
bool CMeasurementBase::PeakLeft() {
    return SearchBeside(false, false);
}
bool CMeasurementBase::PeakRight() {
    return SearchBeside(false, true);
}
bool CMeasurementBase::MarkerToMin() {
    return SearchFirst(true);
}
bool CMeasurementBase::NextMin() {
    return SearchNext(true);
}
bool CMeasurementBase::MinLeft() {
    return SearchBeside(true, false);
}
bool CMeasurementBase::MinRight() {
    return SearchBeside(true, true);
}

// --- Marker operations ---------------------------------------------------------------------

bool CMeasurementBase::SelectNextMarker() {
    // The binding result is ignored; the graph checks below decide the outcome.
    BindMarkerRecords();
    if (!graphPanel || !graphPanel->GetGraph()) return false;
    selectedMarker = graphPanel->NextMarker();
    if (IsMarkerOn()) markerEditFlag = false;
    RequestMarkerRedraw();
    return true;
}

bool CMeasurementBase::ToggleMarker() {
    BindMarkerRecords();
    if (!graphPanel || !graphPanel->GetGraph()) return false;
    int marker = 0;
    // Same fallback to selectedMarker as in EstablishMarker.
    if (!graphPanel->GetCurrentMarker(marker))
        graphPanel->SetCurrentMarker(std::max(selectedMarker - 1, 0));
    ForgetSearchWhenRanked();
    graphPanel->ToggleCurrentMarker();
    // The count flag is recomputed after every toggle, whether it turned the marker on or off.
    markerCountFlag = CountMarkersOn() >= kMarkerCountForFlag;
    if (IsMarkerOn()) markerEditFlag = false;
    OnMarkerChanged();
    RequestMarkerRedraw();
    return true;
}

bool CMeasurementBase::CycleDeltaMarker() {
    BindMarkerRecords();
    if (!graphPanel || !graphPanel->GetGraph()) return false;
    graphPanel->ToggleDelta();
    ShowMarkerMenu(-1, -1);
    // After the menu is rebuilt, key 1 of the first row is shown as not pressed.
    if (soft_key_menu_) soft_key_menu_->SetKeyState(0, 1, false);
    RequestMarkerRedraw();
    return true;
}

bool CMeasurementBase::ToggleMarkerType() {
    // The redraw is requested before the checks, so even a failing call refreshes the markers.
    RequestMarkerRedraw();
    if (!graphPanel || !graphPanel->GetGraph()) return false;
    graphPanel->ToggleCurrentType();
    return true;
}

bool CMeasurementBase::EditMarkerLabel() {
    RequestMarkerRedraw();
    const int32_t id = setup_ ? setup_->GetMeasurementId() : 0;
    // The fixed-label measurements refuse the edit before any dialog opens.
    if (id == kOccupiedBandwidth || id == kChannelPower || id == kAdjacentChannelPower)
        return false;
    int marker = 0;
    if (!graphPanel || !graphPanel->GetGraph() || !graphPanel->GetCurrentMarker(marker))
        return false;
    core::Text label = graphPanel->GetMarkerLabel(marker);
    if (!RunMarkerLabelDialog(label)) return false;
    // The label is cut to twenty characters whatever length the dialog returned.
    if (label.size() > kMarkerLabelLength) label.resize(kMarkerLabelLength);
    graphPanel->SetMarkerLabel(marker, label);
    return true;
}

bool CMeasurementBase::RunMarkerLabelDialog(core::Text& label) {
    CMarkerLabelDlg dialog(main_frame(), label);
    const intptr_t answer = dialog.DoModal();
    // Focus goes back to the main frame whether the dialog was accepted or cancelled.
    if (main_frame()) main_frame()->SetFocus();
    if (answer != plat::IDOK) return false;
    label = dialog.GetText();
    return true;
}

bool CMeasurementBase::CycleMarkerReadout() {
    markerTablePosition = (markerTablePosition + 1) % kTablePositions;
    if (graphPanel) {
        graphPanel->SetMarkerTablePosition(markerTablePosition);
        graphPanel->Redraw();
    }
    RequestMarkerRedraw();
    return true;
}

bool CMeasurementBase::ToggleMarkerFlag() {
    if (!graphPanel || !graphPanel->GetGraph()) return false;
    graphPanel->ToggleCurrentMarkerOption();
    RequestMarkerRedraw();
    return true;
}

// PlaceAllMarkers returns how many markers it left on; the selection goes back to marker 1.
bool CMeasurementBase::PlaceAllMarkersAt(bool peaks) {
    BindMarkerRecords();
    if (!graphPanel || !graphPanel->GetGraph()) return false;
    const int on = graphPanel->PlaceAllMarkers(peaks);
    selectedMarker = 1;
    markerCountFlag = on >= kMarkerCountForFlag;
    OnMarkerChanged();
    RequestMarkerRedraw();
    return true;
}

bool CMeasurementBase::AllMarkersToPeaks() {
    return PlaceAllMarkersAt(true);
}
bool CMeasurementBase::AllMarkersToMinima() {
    return PlaceAllMarkersAt(false);
}

bool CMeasurementBase::AllMarkersOff() {
    BindMarkerRecords();
    if (!graphPanel) return false;
    graphPanel->AllMarkersOff();
    markerCountFlag = false;
    OnMarkerChanged();
    RequestMarkerRedraw();
    return true;
}

// Does nothing here and returns false; every caller in this file ignores the result.
bool CMeasurementBase::OnMarkerChanged() {
    return false;
}

// --- Moving the marker ---------------------------------------------------------------------

bool CMeasurementBase::MoveMarkerBy(bool right, int points) {
    // A move needs the current marker on and a positive number of points.
    if (!graphPanel || !IsMarkerOn() || points <= 0) return false;
    graphPanel->MoveCurrentMarkerBy(right, points);
    // markerPoint is read back from the graph after the move rather than worked out here.
    markerPoint = CurrentMarkerPoint();
    markerMoved = true;
    OnMarkerChanged();
    RequestMarkerRedraw();
    return true;
}

bool CMeasurementBase::OnMarkerArrow(uint32_t key) {
    switch (key) {
        case VK_UP:
            if (!MarkerToPeak()) return false;
            OnMarkerChanged();
            return true;
        case VK_DOWN:
            if (!MarkerToMin()) return false;
            OnMarkerChanged();
            return true;
        case VK_LEFT:
        case VK_RIGHT:
            return MoveMarkerBy(key == VK_RIGHT,
                                marker_search::ArrowStepPoints(repeat_count_, pointCount));
        default:
            return false;
    }
}

bool CMeasurementBase::OnMarkerKnob(int delta) {
    return MoveMarkerBy(delta > 0, marker_search::KnobStepPoints(delta));
}

bool CMeasurementBase::EditMarkerPosition(int key) {
    // Without a graph the kind is 0, so the frequency entry is used.
    const int kind = graphPanel && graphPanel->GetGraph() ? graphPanel->GetXAxisKind() : 0;
    if (kind == kAxisTime) return EditMarkerTime(key);
    if (kind == kAxisDistance) return EditMarkerDistance(key);
    return EditMarkerFrequency(key);
}

bool CMeasurementBase::EditMarkerFrequency(int key) {
    if (!setup_ || !graphPanel || !IsMarkerOn()) return false;
    const CFrequencyRange* range = setup_->GetFrequencyRange();
    int marker = 0;
    double level = 0;
    uint64_t frequency = 0;
    if (!range || !graphPanel->GetCurrentMarker(marker) ||
        !graphPanel->GetPendingMarkerValues(marker, level, frequency))
        return false;
    // A marker outside the current start and stop cannot be edited.
    if (frequency < range->GetStart() || frequency > range->GetStop()) return false;
    if (soft_key_menu_) {
        soft_key_menu_->SetTexts(kUnitKeys.data(), static_cast<int>(kUnitKeys.size()));
        soft_key_menu_->Show(0, CSoftKeyMenu::kAllKeys);
    }
    uint64_t entered = frequency;
    const bool ok = RunMarkerFrequencyDialog(key, frequency, range->GetStart(), range->GetStop(),
                                             kMarkerFrequencyTitle, entered);
    if (ok) {
        graphPanel->MoveCurrentMarkerToValue(entered);
        // The entered value is kept in keptMarkerFrequency as well as applied to the marker.
        keptMarkerFrequency = entered;
        UpdateSweepReadout(true);
        if (graphPanel->GetLayout() != CGraphWidget::kScreenLayout && readout_panel_)
            readout_panel_->Redraw();
    }
    // The function's soft keys replace the unit keys whether or not the entry was accepted.
    ShowSoftKeys(active_function_, GetLastKey(active_function_));
    if (main_frame_) main_frame_->SetFocus();
    graphPanel->Redraw();
    RequestMarkerRedraw();
    OnMarkerChanged();
    return ok;
}

// --- Threshold entry on the search page ------------------------------------------------------

bool CMeasurementBase::ThresholdInEdit() const {
    // The threshold is being edited when the search mode is not 1 and the search page's last key
    // was the threshold key; otherwise arrows, knob and digits act on the marker.
    return setup_ && setup_->GetMarkerSearchMode() != 1 && GetLastKey(kSearchPage) == kThresholdKey;
}

bool CMeasurementBase::OnSearchArrow(uint32_t key) {
    return ThresholdInEdit() ? StepThreshold(key) : OnMarkerArrow(key);
}

bool CMeasurementBase::OnSearchKnob(int delta) {
    return ThresholdInEdit() ? TurnThreshold(delta) : OnMarkerKnob(delta);
}

bool CMeasurementBase::OnSearchDigit(int digit) {
    return ThresholdInEdit() ? EnterThreshold(digit) : EditMarkerPosition(digit);
}

void CMeasurementBase::ThresholdChanged() {
    ShowMarkerSearchMenu(kThresholdKey, -1);
    if (soft_key_menu_) soft_key_menu_->SetKeyState(0, kThresholdKey, true);
    RequestMarkerRedraw();
}

bool CMeasurementBase::StepThreshold(uint32_t key) {
    if (!setup_) return false;
    const double step = setup_->GetReferenceStepping();
    switch (key) {
        // Left and right jump to the threshold's limits; up and down step by the reference
        // stepping.
        case VK_LEFT:
            setup_->SetLevel(marker_search::kThresholdMin);
            break;
        case VK_RIGHT:
            setup_->SetLevel(marker_search::kThresholdMax);
            break;
        case VK_UP:
            setup_->IncLevel(step);
            break;
        case VK_DOWN:
            setup_->DecLevel(step);
            break;
        default:
            return false;
    }
    ThresholdChanged();
    return true;
}

bool CMeasurementBase::TurnThreshold(int delta) {
    if (!setup_) return false;
    // The knob moves a tenth of the arrow step: a stepping of 10 dB gives 1 dB per detent.
    const double step = setup_->GetReferenceStepping() / 10.0;
    if (delta > 0)
        setup_->IncLevel(step);
    else
        setup_->DecLevel(step);
    ThresholdChanged();
    return true;
}

bool CMeasurementBase::EnterThreshold(int digit) {
    if (!setup_) return false;
    double offset = setup_->GetLevel();
    // offset is both the starting value and the result; the dialog also gets the displayed noise
    // level. The level is set only when it changed.
    const bool ok =
        RunThresholdDialog(digit, offset, marker_search::DisplayedNoiseLevel(*setup_), offset);
    if (ok && offset != setup_->GetLevel()) setup_->SetLevel(offset);
    ThresholdChanged();
    RepaintScreen(0);
    return ok;
}

// --- Centre and reference level ----------------------------------------------------------------

bool CMeasurementBase::MarkerToCenter() {
    if (!setup_ || !graphPanel || !graphPanel->GetGraph()) return false;
    // Only on a frequency axis with the current marker on.
    if (graphPanel->GetXAxisKind() != kAxisFrequency || !IsMarkerOn()) return false;
    const CFrequencyRange* range = setup_->GetFrequencyRange();
    if (!range) return false;
    graphPanel->MoveCurrentMarkerToValue(range->GetCentre());
    OnMarkerChanged();
    RequestMarkerRedraw();
    return true;
}

bool CMeasurementBase::CenterToMarker() {
    if (!setup_ || !graphPanel || !IsMarkerOn()) return false;
    const CFrequencyRange* range = setup_->GetFrequencyRange();
    int marker = 0;
    double level = 0;
    uint64_t frequency = 0;
    if (!range || !graphPanel->GetCurrentMarker(marker) ||
        !graphPanel->GetPendingMarkerValues(marker, level, frequency))
        return false;
    // The span is read before the measurement stops and is applied again after the centre is set
    // to the marker's frequency.
    const uint64_t span = range->GetSpan();
    StopMeasurement();
    SetFrequencyValue(kCentreSelector, frequency);
    ApplyValue(kSpanValueKey, false, span);
    ShowUpperLimitLabel();
    ShowLowerLimitLabel();
    ApplyAndRestart(true);
    return true;
}

bool CMeasurementBase::MarkerToRefLevel() {
    if (!setup_ || !graphPanel || !IsMarkerOn()) return false;
    int marker = 0;
    double level = 0;
    uint64_t position = 0;
    if (!graphPanel->GetCurrentMarker(marker) ||
        !graphPanel->GetPendingMarkerValues(marker, level, position))
        return false;
    // A marker off the sweep has no level to take.
    if (const CGraphWidget* graph = graphPanel->GetGraph();
        graph && graph->MarkerOutsideSweep(marker))
        return false;
    const auto unit = static_cast<uint32_t>(setup_->GetMeasureUnit());
    if (setup_->GetMeasurementClass() == kSpectrumClass) {
        // The marker level is converted from watts to the setup's measuring unit, and the graph is
        // given the level the setup then reports.
        setup_->SetReferenceLevel(ConvertPowerUnit(level, UNIT_W, unit));
        graphPanel->SetReferenceLevel(setup_->GetReferenceLevel(false), unit,
                                      setup_->GetReferenceStepping());
    } else {
        // Other classes take no level; the setup is only marked as changed before the restart.
        setup_->NotifyChanged(true);
    }
    ShowUpperLimitLabel();
    ShowLowerLimitLabel();
    ApplyAndRestart(true);
    return true;
}
