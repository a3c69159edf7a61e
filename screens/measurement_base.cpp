// The measurement screen base: construction, the measurement chain, the
// panes, the screen layout, the sweep axis and activation.
#include "screens/measurement_base.h"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "core/byte_order.h"
#include "core/frequency_range.h"
#include "core/history.h"

#include "core/listener_list.h"
#include "core/routines.h"
#include "core/scoped_lock.h"
#include "dialogs/setup_select_dlg.h"
#include "files/meas_setup.h"
#include "files/vna_meas_setup.h"
#include "instrument/device_port.h"
#include "instrument/dsp_interface.h"
#include "instrument/measurement.h"
#include "platform/framework/wnd.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/thread.h"
#include "screens/screen_services.h"
#include "widgets/draw_panel.h"
#include "widgets/graph_panel.h"
#include "widgets/readout_box.h"
#include "widgets/readout_panel.h"
#include "widgets/soft_key_menu.h"
#include "widgets/status_indicator.h"
#include "widgets/title_bar.h"

namespace {
constexpr int kReadoutRows = 0;  // the cell layout: five rows of four fields
constexpr uint32_t kLayoutPauseMs = 50;
constexpr int kDivisionsPerScreen = 60;
constexpr int kDivisionWeight = 28;
constexpr int kFileManagerPage = 137;
// Axis kinds of the graph.
constexpr int kAxisTime = 1;
constexpr int kAxisDistance = 2;
// RedrawPanes mask bits and the readout panel's redraw value.
constexpr uint32_t kMaskFileLabel = 1, kMaskSoftKeys = 2, kMaskMenuKeys = 4, kMaskStatus = 8,
                   kMaskReadout = 16, kMaskGraph = 32;
constexpr int kReadoutRedrawValue = 40;
constexpr int kHelpRow = 5;  // the readout panel's hint row
constexpr int kRedrawRequested = 2;
}  // namespace

// Packs the counter markers into a zero-filled byte block: the enabled flag of marker i goes to
// byte i, and its frequency goes as a little-endian 64-bit value at offset 8 + 8*i. Marker 0's
// frequency therefore takes bytes 8 to 15 and marker 1's bytes 16 to 23. Bytes that no marker
// writes stay zero.
std::array<uint8_t, CounterMarkerRecord::kPayloadSize> CounterMarkerRecord::Payload() const {
    std::array<uint8_t, kPayloadSize> bytes{};
    for (int i = 0; i < kMarkers; ++i) {
        bytes[i] = enabled[i];
        core::put_le<uint64_t>(bytes.data(), 8 + 8 * static_cast<size_t>(i), frequency[i]);
    }
    return bytes;
}

// Every per-point buffer gets exactly n zeroed entries. The segment arrays get n/2 + 2, so 501
// points give 252 entries. segmentCount goes back to 0, so no segment from the previous size is
// read.
void CMeasurementBase::TraceSet::Resize(int n) {
    for (auto* v :
         {&raw, &display, &sweep, &upper, &lower, &hold, &holdDisplay, &measured, &second})
        v->assign(n, 0.0);
    for (auto* v : {&pixels, &upperPixels, &lowerPixels, &holdPixels}) v->assign(n, PixelPair{});
    frequency.assign(n, 0);
    segmentStart.assign(n / 2 + 2, 0);
    segmentCode.assign(n / 2 + 2, kSegmentNone);
    segmentCount = 0;
}

// Only capacity grows; sizes and contents stay. The segment arrays use the same n/2 + 2 sizing as
// Resize, so a later Resize to n finds room already reserved.
void CMeasurementBase::TraceSet::Reserve(int n) {
    for (auto* v :
         {&raw, &display, &sweep, &upper, &lower, &hold, &holdDisplay, &measured, &second})
        v->reserve(n);
    for (auto* v : {&pixels, &upperPixels, &lowerPixels, &holdPixels}) v->reserve(n);
    frequency.reserve(n);
    segmentStart.reserve(n / 2 + 2);
    segmentCode.reserve(n / 2 + 2);
}

// The trace text buffers are value-initialized to zeros. The audio ring is left uninitialized and
// must be written before it is read.
CMeasurementBase::CMeasurementBase()
    : m_TraceText1(new uint8_t[kTraceTextBytes]()),
      m_TraceText2(new uint8_t[kTraceTextBytes]()),
      timeout(std::make_unique<CTimeout>()),
      m_LogTimer(std::make_unique<CTimeout>()) {
    // The timeout runs from construction on, with timeoutPeriod.
    timeout->Start(timeoutPeriod);
    // Functions never visited report kNoKey through GetLastKey.
    lastKey.fill(kNoKey);
    // Casting to size_t makes the buffer-count times samples-per-buffer product in size_t rather
    // than int.
    m_AudioRing = std::make_unique_for_overwrite<int16_t[]>(static_cast<size_t>(kAudioBuffers) *
                                                            kAudioBufferSamples);
    m_ColumnRows.assign(kDisplayColumns, 0);
    shownColumnRows_.assign(kDisplayColumns, 0);
}

// The file manager window goes first. currentMeasurement is cleared because it points into the
// chain just deleted.
CMeasurementBase::~CMeasurementBase() {
    CloseFileManagerWindow();
    // The chain's first measurement deletes the rest of it.
    delete measurementChain;
    measurementChain = nullptr;
    currentMeasurement = nullptr;
    // The list owns the traces it holds.
    if (traceList) traceList->DeleteAll();
    traceList.reset();
}

// Gives null when no services are current; ApplySettings checks for that before copying.
CSAMeasSetup* CMeasurementBase::GlobalSASetup() {
    IScreenServices* s = IScreenServices::current();
    return s ? s->GetGlobalSASetup() : nullptr;
}

CGraphPanel* CMeasurementBase::AppGraphPanel() const {
    auto* s = services();
    return s ? s->GetSharedGraphPanel() : nullptr;
}

CDspInterface* CMeasurementBase::AppDspInterface() const {
    auto* s = services();
    return s ? s->GetDspLink() : nullptr;
}

bool CMeasurementBase::IsSpectrumSetup() const {
    return setup_ && setup_->GetMeasurementClass() == CMeasurement::kFamilySpectrum;
}

// A function outside 0..kFunctionCount-1 gives kNoKey instead of indexing past lastKey.
int CMeasurementBase::GetLastKey(int function) const {
    return function >= 0 && function < kFunctionCount ? lastKey[function] : kNoKey;
}

// --- The chain ---------------------------------------------------------------

CMeasurement* CMeasurementBase::SetMeasurement(CMeasurement* measurement) {
    // A null measurement is ignored and gives null. The first one becomes the chain head, and
    // later ones are appended to it. The argument is returned either way.
    if (!measurement) return nullptr;
    if (!measurementChain) {
        measurementChain = measurement;
        return measurement;
    }
    measurementChain->Append(measurement);
    return measurement;
}

int CMeasurementBase::GetMeasurementCount() const {
    return measurementChain ? static_cast<int>(measurementChain->GetChainLength()) : 0;
}

// Indexes below 1 give null without reaching the chain.
CMeasurement* CMeasurementBase::GetMeasurementAt(int n) const {
    if (!measurementChain || n < 1) return nullptr;
    return measurementChain->GetByIndex(static_cast<uint32_t>(n));
}

CMeasurement* CMeasurementBase::FindMeasurement(intptr_t id) {
    return measurementChain ? measurementChain->FindById(static_cast<uint32_t>(id)) : nullptr;
}

// The setup argument is unused; a null measurement leaves the current one unchanged.
void CMeasurementBase::SetCurrentMeasurement(CMeasurement* measurement, CMeasSetup*) {
    if (measurement) ReplaceCurrentMeasurement(measurement);
}

// Written under the screen's lock, the same one RestartMeasurement holds while resetting its sweep
// flags.
void CMeasurementBase::ReplaceCurrentMeasurement(CMeasurement* measurement) {
    ScopedLock guard(*this);
    currentMeasurement = measurement;
}

// Read under the lock, so a caller on another thread gets a pointer that was not being replaced at
// that moment.
CMeasurement* CMeasurementBase::LockedCurrentMeasurement() {
    ScopedLock guard(*this);
    return currentMeasurement;
}

// Like GetPointsReceived, it reads under the screen's lock, which CreatePanes also holds when it
// resets the received counters.
int CMeasurementBase::GetPointCount() {
    ScopedLock guard(*this);
    return m_PointCount;
}

int CMeasurementBase::GetPointsReceived() {
    ScopedLock guard(*this);
    return m_PointsReceived;
}

// --- Creation and panes ------------------------------------------------------------

int CMeasurementBase::OnCreate(plat::CWnd* view, plat::CWnd* frame, int third,
                               CColorScheme* createArg) {
    // The base is created first. The backup setup is taken before the trace buffers are allocated,
    // because their size comes from the setup's data points, and never fewer than kMinPoints.
    CModeBase::OnCreate(view, frame, third, createArg);
    traceList = std::make_unique<CListenerList>();
    if (setup_) TakeBackupSetup();
    if (setup_) AllocTraceBuffers(std::max<int>(setup_->GetDataPoints(), kMinPoints));
    return OnCreateHook();
}

// The screen starts on the setup it was left with; a missing or damaged
// backup gives the factory setup and one history line.
void CMeasurementBase::TakeBackupSetup() {
    // An empty backup path loads the factory setup without a history line. Only a failed load
    // writes the reason to the history.
    core::Text reason;
    if (setup_->GetBackupPath().empty()) {
        setup_->LoadFactory();  // a screen that keeps no backup
        return;
    }
    if (setup_->LoadBackupQuietly(&reason)) return;
    HistoryAddText(kHistoryBackup, u"Backup setup not taken, factory setup used: " + reason);
    setup_->LoadFactory();
}

int CMeasurementBase::OnCreateHook() {
    return 0;
}

// Each pane is made and then placed by its own layout. graphPanel is the shared panel from the
// services and may be null. The received-point counters are reset under the lock. screenLayout
// starts at 1.
void CMeasurementBase::CreatePanes(plat::CWnd* owner) {
    if (owner) parent_view_ = owner;
    // The analyzers' title bars show the setup's name at their right.
    file_label_panel_ = std::make_unique<CFileLabelPanel>(texts[1], texts[2], false, true);
    CreatePane(*file_label_panel_, GetTitleLayout());
    soft_key_menu_ = std::make_unique<CSoftKeyMenu>();
    CreatePane(*soft_key_menu_, GetSoftKeyLayout());
    menu_key_panel_ = std::make_unique<CPanelWidget>();
    CreatePane(*menu_key_panel_, GetBottomLayout());
    status_indicator_ = std::make_unique<CStatusIndicator>();
    CreatePane(*status_indicator_, GetCornerLayout());
    readout_panel_ = std::make_unique<CReadoutPanel>(kReadoutRows);
    CreatePane(*readout_panel_, GetReadoutLayout());
    draw_panel_ = std::make_unique<CDrawPanel>();
    CreatePane(*draw_panel_, GetBannerLayout());
    graphPanel = AppGraphPanel();
    {
        ScopedLock guard(*this);
        m_PointsReceived = 0;
        m_NextBlockStart = 0;
    }
    logoLoaded = true;
    positionText.fill(0);
    positionTextLength = 0;
    screenLayout = 1;
}

void CMeasurementBase::SetScreenLayout(int layout) {
    if (menu_key_panel_) menu_key_panel_->GetCurrentBox();
    // Both redrawState and m_FullRedraw are set, so whichever the idle path checks next sees a
    // pending redraw.
    redrawState = kRedrawRequested;
    screenLayout = layout;
    // The full screen's graph covers every pane: they keep what they show,
    // and what changes meanwhile, for the return, but paint nothing over it.
    const bool covered = layout == CGraphWidget::kScreenLayout;
    for (CScreenWidget* pane : std::initializer_list<CScreenWidget*>{
             file_label_panel_.get(), soft_key_menu_.get(), menu_key_panel_.get(),
             status_indicator_.get(), readout_panel_.get(), draw_panel_.get(), extra_widget_.get(),
             home_widget_.get()})
        if (pane) pane->SetHidden(covered);
    if (graphPanel) {
        graphPanel->SetLayout(layout);
        // The 50 ms pause sits between switching the graph's layout and redrawing it.
        plat::sleep_ms(kLayoutPauseMs);
        graphPanel->Redraw();
    }
    // Only a layout that leaves the panes visible repaints them; under the full-screen graph they
    // keep their content hidden.
    if (layout != CGraphWidget::kScreenLayout) {
        ShowMenuKeyLabels();
        ShowSoftKeys(active_function_, kNoKey);
        if (soft_key_menu_) soft_key_menu_->Show(0, CSoftKeyMenu::kAllKeys);
        // Each screen writes its own frequency row, where its readouts keep
        // it.
        UpdateStatusRows();
        if (file_label_panel_) file_label_panel_->Redraw();
        if (readout_panel_) readout_panel_->RedrawRows(0, true, ColorSchemeIndex{});
        if (status_indicator_) status_indicator_->Redraw();
    }
    m_FullRedraw = kRedrawRequested;
}

// In the full-screen layout the base's idle work is skipped entirely.
void CMeasurementBase::OnIdle() {
    if (screenLayout != CGraphWidget::kScreenLayout) CModeBase::OnIdle();
}

int CMeasurementBase::ShowMenuKeyLabels() {
    return 1;
}

// Out-of-range groups do nothing. The group's help text goes to row 5, and then the sweep readout
// and all rows are redrawn.
void CMeasurementBase::ShowMenuKeyHelp(int group) {
    if (!readout_panel_ || group < 0 || group >= kPageCount) return;
    readout_panel_->SetRowCaptionById(static_cast<uint32_t>(page_help_[static_cast<size_t>(group)]),
                                      kHelpRow);
    UpdateSweepReadout(true);
    readout_panel_->RedrawRows(0, true, ColorSchemeIndex{});
}

// Each mask bit redraws one pane, so a mask of 48 redraws the readout and the graph. Any non-zero
// mask also shows open_page_ again and sets saved_byte_ to 255. redrawState is set even for a zero
// mask.
void CMeasurementBase::RedrawPanes(uint32_t mask) {
    if ((mask & kMaskFileLabel) && file_label_panel_) file_label_panel_->Redraw();
    if ((mask & kMaskSoftKeys) && soft_key_menu_) soft_key_menu_->Show(0, CSoftKeyMenu::kAllKeys);
    if ((mask & kMaskMenuKeys) && menu_key_panel_) menu_key_panel_->Show(0, -1);
    if ((mask & kMaskStatus) && status_indicator_) status_indicator_->Redraw();
    if ((mask & kMaskReadout) && readout_panel_)
        readout_panel_->RedrawRows(kReadoutRedrawValue, true, ColorSchemeIndex{});
    if ((mask & kMaskGraph) && graphPanel) graphPanel->Redraw();
    if (mask) {
        ShowPage(open_page_);
        saved_byte_ = 255;
    }
    redrawState = kRedrawRequested;
}

// Flag 0 repaints the whole frame; any other value redraws only the graph, if there is one.
void CMeasurementBase::RepaintScreen(int flag) {
    if (flag == 0) {
        RepaintFrame();
    } else if (graphPanel) {
        graphPanel->Redraw();
    }
    redrawState = kRedrawRequested;
}

// Nothing is drawn here: a refresh message naming this screen is posted to the parent view, and
// the argument is unused.
void CMeasurementBase::Redraw(int) {
    if (parent_view_)
        parent_view_->PostMessage(kMsgDisplayRefresh, kRedrawWhole,
                                  reinterpret_cast<intptr_t>(static_cast<CModeBase*>(this)));
}

// The full-screen layout redraws only the graph; otherwise all six panes are redrawn.
void CMeasurementBase::RedrawWholeScreen() {
    constexpr uint32_t kAllPanes =
        kMaskFileLabel | kMaskSoftKeys | kMaskMenuKeys | kMaskStatus | kMaskReadout | kMaskGraph;
    RedrawPanes(screenLayout == CGraphWidget::kScreenLayout ? kMaskGraph : kAllPanes);
}

// Only a measurement stopped by sleep is resumed, but the whole screen is redrawn in every case.
void CMeasurementBase::ResumeAfterWake() {
    if (currentMeasurement && currentMeasurement->TakeStoppedBySleep()) ContinueAfterSleep();
    RedrawWholeScreen();
}

// The page, the menu key and the key being entered stay as the user left
// them: a start of the measurement would choose its own.
void CMeasurementBase::ContinueAfterSleep() {
    BeginMeasurement();
    ApplySettings(true);
}

// The graph pane is redrawn here directly; every other pane goes to the base.
void CMeasurementBase::RefreshPane(int pane) {
    if (pane == kPaneGraph) {
        if (graphPanel) graphPanel->Redraw();
        return;
    }
    CModeBase::RefreshPane(pane);
}

void CMeasurementBase::OnCommand32825(intptr_t) {}

void CMeasurementBase::RepaintChangedKeys() {
    if (screenLayout == CGraphWidget::kScreenLayout) return;
    CModeBase::RepaintChangedKeys();
}

int CMeasurementBase::ShowPage(int page) {
    // Page 137 is the file manager window, made once and kept while open.
    if (page == kFileManagerPage) {
        // When the file manager is already open and its window exists, no second one is made. A
        // failed creation gives 0.
        if (open_page_ == kFileManagerPage && m_FileManager) return 1;
        return CreateFileManagerWindow() ? 1 : 0;
    }
    return CModeBase::ShowPage(page);
}

int CMeasurementBase::ClosePopup() {
    // The base closes first. The file manager's window is closed afterwards, and open_page_ goes
    // back to 0.
    const int result = CModeBase::ClosePopup();
    if (open_page_ == kFileManagerPage) {
        open_page_ = 0;
        CloseFileManagerWindow();
        // Closed from the list itself (a trace was recalled): the
        // measurement runs again as after CloseTraceFileManager.
        if (!closingManager_ && active_) {
            ApplySettings(true);
            UpdateSweepReadout(1);
        }
    }
    return result;
}

void CMeasurementBase::CloseFileManagerWindow() {
    // The member is cleared before the window is destroyed, so a nested call finds null and
    // returns.
    CSetupSelectDlg* window = std::exchange(m_FileManager, nullptr);
    if (!window) return;
    // The list frees itself once its window is gone.
    if (window->exists()) {
        window->ShowWindow(plat::SW_HIDE);
        window->DestroyWindow();
    } else {
        delete window;
    }
}

// --- Sweep axis ------------------------------------------------------------------------

void CMeasurementBase::ReloadSweepSettings() {
    // The axis depends on the graph's x-axis kind. Distance, for a VNA setup only, uses the raw
    // start and stop times 1000. Time runs from 0 to the zero-span time. Otherwise the frequency
    // range is used. With none of these, the axis keeps its previous ends.
    if (redrawState == kRedrawRequested && graphPanel) graphPanel->Redraw();
    if (!setup_) return;
    const int kind = graphPanel && graphPanel->GetGraph() ? graphPanel->GetXAxisKind() : 0;
    const CFrequencyRange* range = setup_->GetFrequencyRange();
    const auto* vna = dynamic_cast<const CVNAMeasSetup*>(setup_);
    if (kind == kAxisDistance && vna) {
        axisStart = static_cast<double>(vna->GetDtfStartRaw()) * 1000.0;
        axisStop = static_cast<double>(vna->GetDtfStopRaw()) * 1000.0;
    } else if (kind == kAxisTime) {
        axisStart = 0;
        axisStop = setup_->GetZeroSpanTime();
    } else if (range) {
        axisStart = static_cast<double>(range->GetStart());
        axisStop = static_cast<double>(range->GetStop());
    }
    // The point count is clamped, so a setup below kMinPoints sweeps kMinPoints.
    pointCount = std::clamp<int>(setup_->GetDataPoints(), kMinPoints, kMaxPoints);
    // previousPointCount is 0 only before the first load, which rescales no markers and builds no
    // table.
    if (previousPointCount != 0 && previousPointCount != pointCount) {
        if (graphPanel) graphPanel->RescaleMarkers(previousPointCount, pointCount);
        BuildDivisionTable();
    }
    previousPointCount = pointCount;
    ForgetReceivedSweep();
    // Negative axis ends count as 0. If the stop lies below the start, the position is pinned to
    // the start: with lo 100 and hi 50 any position becomes 100.
    const auto lo = static_cast<uint64_t>(std::max(axisStart, 0.0));
    const auto hi = static_cast<uint64_t>(std::max(axisStop, 0.0));
    m_AxisPosition = std::min(std::max(m_AxisPosition, lo), std::max(lo, hi));
    // Averaging mode 1 or any peak hold mode needs the trace modes restarted at the new axis.
    if (setup_->GetAveragingMode() == 1 || setup_->GetPeakHoldMode() != 0)
        RequestTraceModeRestart();
    redrawState = kRedrawRequested;
    m_FullRedraw = kRedrawRequested;
}

// The step is pointCount * 60 / kDisplayColumns. Entries sit at each multiple of the step below
// pointCount, and pointCount closes the table; a step of 50 over 120 points gives 0, 50, 100, 120.
// A step of 0 leaves only 0 and pointCount. Every entry has weight 28.
void CMeasurementBase::BuildDivisionTable() {
    divisionTable.clear();
    const int step = pointCount * kDivisionsPerScreen / kDisplayColumns;
    divisionTable.push_back({0, kDivisionWeight});
    if (step > 0) {
        for (int i = step; i < pointCount; i += step) divisionTable.push_back({i, kDivisionWeight});
    }
    divisionTable.push_back({pointCount, kDivisionWeight});
}

void CMeasurementBase::ClearHoldBuffer() {
    // A negative pointCount gives an empty buffer. The copy matches the cleared buffer and the
    // counter restarts.
    holdBuffer.assign(static_cast<size_t>(std::max(pointCount, 0)), HoldPair{});
    holdCopy = holdBuffer;
    holdCounter = 0;
}

// --- Activation --------------------------------------------------------------------------

// The first steps of both activations: the link's listener, the
// application's current measurement, a fresh display and the worker.
void CMeasurementBase::BeginMeasurement() {
    // Written once, before any block can read it: a screen without a graph
    // keeps none rather than storing none again under a delivering link.
    if (!graphPanel) {
        // Only a non-null panel from the application is stored.
        if (CGraphPanel* graph = AppGraphPanel()) graphPanel = graph;
    }
    // The listener is set only when both a link and a current measurement exist.
    StoreLink(AppDspInterface());
    if (dspLink && currentMeasurement) dspLink->SetListener(currentMeasurement);
    if (auto* s = services()) s->SetAppMeasurement(currentMeasurement, setup_);
    // The display is reset before the worker starts, so the worker's first sweep lands on a
    // cleared display.
    ResetDisplayState();
    if (currentMeasurement) currentMeasurement->StartWorker();
}

// The pointer is written only when it changes, so an unchanged link is never stored again.
void CMeasurementBase::StoreLink(CDspInterface* link) {
    if (link != dspLink) dspLink = link;
}

void CMeasurementBase::ActivateMeasurement() {
    BeginMeasurement();
    // The graph is shared: it shows this screen's own markers, not those
    // the screen before it left there.
    BindMarkerRecords();
    // The base activation runs after the markers are bound. The soft keys are then all selected,
    // and hold state resets.
    CModeBase::OnActivate();
    if (auto* s = services()) s->SetLastMeasurementModeId(mode_id_);
    if (soft_key_menu_) soft_key_menu_->Select(0, CSoftKeyMenu::kAllKeys, false);
    ResetHoldState();
}

void CMeasurementBase::OnActivate() {
    ActivateMeasurement();
    // Activation always restarts with a display reset; ApplySettings returns early when the
    // measurement is not ready.
    ApplySettings(true);
}

void CMeasurementBase::StartMeasurement() {
    BeginMeasurement();
    CModeBase::StartMeasurement();
    ShowSoftKeys(active_function_, 0);
    if (soft_key_menu_) soft_key_menu_->Show(0, CSoftKeyMenu::kAllKeys);
    if (auto* s = services()) s->SetLastMeasurementModeId(mode_id_);
    // The received sweep is forgotten and a new sweep is flagged before ApplySettings, so the
    // restart begins from an empty sweep.
    ForgetReceivedSweep();
    newSweepRequested_ = true;
    ApplySettings(true);
}

void CMeasurementBase::CancelEntry() {
    // The worker stops and the FS beep mode is turned off before the base cancels. The application
    // is then given the current measurement and setup again.
    if (currentMeasurement) currentMeasurement->StopWorker();
    if (setup_) setup_->SetFSBeepMode(false);
    CModeBase::CancelEntry();
    if (auto* s = services()) s->SetAppMeasurement(currentMeasurement, setup_);
}

void CMeasurementBase::OnClose() {
    // Every measurement in the chain is handled, not only the current one.
    for (CMeasurement* m = measurementChain; m; m = m->GetNext()) {
        m->StopWorker();
        // The link delivers no more to it (a delivery under way ends first):
        // the screen's parts it reaches through its setup go next.
        if (CDevicePort* link = m->GetDspInterface()) link->RemoveListener(m);
    }
}
