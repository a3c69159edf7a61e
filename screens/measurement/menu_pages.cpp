// The soft-key pages the measurement screens share and the switches between
// them, the sweep and trace texts of the readout panel, and the settings
// derived from others: automatic attenuation and scale, antenna factors,
// channel selection and a trace's x axis.
#include <algorithm>
#include <cmath>

#include "core/frequency_range.h"
#include "core/res_string.h"
#include "core/scoped_lock.h"
#include "core/units.h"
#include "dialogs/channel_editor_dlg.h"
#include "files/lists/antenna.h"
#include "files/lists/signal_band.h"
#include "files/meas_setup.h"
#include "files/setup_services.h"
#include "platform/framework/wnd.h"
#include "screens/measurement/page_labels.h"
#include "screens/measurement/readout_texts.h"
#include "screens/measurement_base.h"
#include "screens/screen_services.h"
#include "widgets/graph_panel.h"
#include "widgets/readout_panel.h"
#include "widgets/soft_key_menu.h"

namespace {
// SwitchToPage writes this into lastKey for every page it shows, so a switch replaces whatever key
// the page had stored before.
constexpr int kNoKeyChosen = 8;
// Page numbers as passed to SwitchToPage and kept in active_function_, parentPage and returnPage.
constexpr int kMarkerPage = 33, kSignalToolsPage = 34, kSearchPage = 35, kTypePage = 36,
              kThresholdPage = 37, kLimitPage38 = 38, kLimitPage39 = 39, kLimitPage40 = 40,
              kFilePage = 41, kLogPage = 44, kRecallPage = 45, kManagePage = 46, kImagePage = 47,
              kHelpPage = 49, kFullScreenPage = 52, kDetectionPage = 3, kAmplitudePage = 9,
              kUnitPage = 13, kTracePage = 14;
// Row and columns of the two readout cells that ShowSweepTraceText writes; both cells sit on the
// same row.
constexpr int kSweepRow = 1, kSweepColumn = 2, kTraceColumn = 3;
constexpr uint32_t kIdSweep = 672, kIdTrace = 61243, kIdSelectBandFirst = 1167;
// The readout's frequency row after a channel choice.
constexpr uint32_t kChannelRowFormat = 3;
// Row handed to ShowFrequencyRow when SelectChannel tunes to a new channel.
constexpr int kFrequencyRow = 3;
// Automatic attenuation: the reference level (dBm less the offset) limits.
constexpr double kAttenuationSteps[3] = {-10.0, 0.0, 10.0};
// Paired with kAttenuationSteps: the first step the level does not exceed picks the level at the
// same index, and the fourth level is used above every step. For example, a reference of -5 dBm
// with no offset is above -10 but not above 0, which gives 10.
constexpr double kAttenuationLevels[4] = {0.0, 10.0, 20.0, 30.0};
// Automatic scale.
constexpr double kScaleThresholds[5] = {1, 2, 5, 10, 15};
// Read at the same index as kScaleThresholds, so both arrays must keep the same length.
constexpr double kScaleStepping[5] = {0.0012589, 0.0015848, 0.0031622, 0.01, 0.031622};
// AutoScale rounds the reference level to a multiple of this value and divides the span below it
// by kDivisions.
constexpr double kScaleRounding = 3.0;
constexpr double kDivisions = 11.0;
// Antenna factors.
constexpr double kAntennaConstant = 29.8;
// Frequencies below this value use the fixed kLowFactor, which keeps std::log10 away from zero and
// negative input. The constant matches the formula at the limit: 20 * log10(1e-10) = -200, and
// -200 - 29.8 = -229.8.
constexpr double kLowestMegahertz = 1e-10;
constexpr double kLowFactor = -229.8;
// Values compared with GetXAxisKind; any other kind takes its axis from the frequency range.
constexpr int kAxisTime = 1, kAxisDistance = 2;
}  // namespace

// --- Page switches -------------------------------------------------------------------------

void CMeasurementBase::SwitchToPage(int page, int key) {
    // The page is recorded before the labels are built, so it is kept even when ShowSoftKeys fails
    // and a builder fills the menu.
    active_function_ = page;
    if (!ShowSoftKeys(page, key)) {
        // The shared pages the screen's table leaves to their builders here.
        if (page == kDetectionPage)
            ShowDetectionMenu();
        else if (page == kTracePage)
            BuildTraceModeLabels();
        else if (page == kUnitPage)
            ShowAmplitudeUnitMenu();
        // Runs whenever ShowSoftKeys returned false, including pages that none of the three
        // builders handle.
        if (soft_key_menu_) soft_key_menu_->Show(0, key);
    }
    // Runs after every switch, whichever path built the labels.
    if (soft_key_menu_) soft_key_menu_->Select(0, CSoftKeyMenu::kAllKeys, false);
    // Pages outside 0 to kFunctionCount - 1 still become active but get no lastKey entry.
    if (page >= 0 && page < kFunctionCount) lastKey[static_cast<size_t>(page)] = kNoKeyChosen;
}

// Each of these page switches stores the page in parentPage and then goes through SwitchToPage.
void CMeasurementBase::ShowMarkerPage(int key) {
    parentPage = kMarkerPage;
    SwitchToPage(kMarkerPage, key);
}
void CMeasurementBase::ShowMarkerSearchPage(int key) {
    parentPage = kSearchPage;
    SwitchToPage(kSearchPage, key);
}
void CMeasurementBase::ShowMarkerTypePage(int key) {
    parentPage = kTypePage;
    SwitchToPage(kTypePage, key);
}
void CMeasurementBase::ShowSignalToolsPage(int key) {
    parentPage = kSignalToolsPage;
    SwitchToPage(kSignalToolsPage, key);
}
void CMeasurementBase::ShowThresholdPage(int key) {
    parentPage = kThresholdPage;
    SwitchToPage(kThresholdPage, key);
}
void CMeasurementBase::ShowLimitPage38(int key) {
    parentPage = kLimitPage38;
    SwitchToPage(kLimitPage38, key);
}
void CMeasurementBase::ShowLimitPage39(int key) {
    parentPage = kLimitPage39;
    SwitchToPage(kLimitPage39, key);
}
void CMeasurementBase::ShowLimitPage40(int key) {
    parentPage = kLimitPage40;
    SwitchToPage(kLimitPage40, key);
}
void CMeasurementBase::ShowPage41(int key) {
    // SwitchToPage overwrites the file page's lastKey entry, so the stored key is read first and
    // written back after the switch.
    const int kept = GetLastKey(kFilePage);
    SwitchToPage(kFilePage, key);
    lastKey[kFilePage] = kept;
}
// returnPage is set to the page being left, before SwitchToPage changes active_function_; pages 44
// to 49 are all opened this way.
void CMeasurementBase::ReturnTo(int page, int key) {
    returnPage = active_function_;
    SwitchToPage(page, key);
}
void CMeasurementBase::ShowPage44(int key) {
    ReturnTo(kLogPage, key);
}
void CMeasurementBase::ShowPage45(int key) {
    ReturnTo(kRecallPage, key);
}
void CMeasurementBase::ShowPage46(int key) {
    ReturnTo(kManagePage, key);
}
void CMeasurementBase::ShowPage47(int key) {
    ReturnTo(kImagePage, key);
}
void CMeasurementBase::ShowPage49(int key) {
    ReturnTo(kHelpPage, key);
}
// Only marks the full-screen page as active; no soft keys are built and lastKey is left unchanged.
void CMeasurementBase::EnterPage52() {
    returnPage = active_function_;
    active_function_ = kFullScreenPage;
}
void CMeasurementBase::ShowDetectionPage(int key) {
    SwitchToPage(kDetectionPage, key);
}
// Unlike SwitchToPage, this builds page 9 first, ignores what ShowSoftKeys returns, clears no
// selection, and stores the given key rather than kNoKeyChosen.
void CMeasurementBase::ReturnToPage9(int key) {
    active_function_ = kAmplitudePage;
    BuildPage9(key);
    ShowSoftKeys(kAmplitudePage, key);
    lastKey[kAmplitudePage] = key;
}
void CMeasurementBase::ShowAmplitudeUnitPage() {
    SwitchToPage(kUnitPage, -1);
}
void CMeasurementBase::ShowTracePage() {
    SwitchToPage(kTracePage, -1);
}

// --- Page builders -----------------------------------------------------------------------------

int CMeasurementBase::BuildFrequencyLabels(int key, int) {
    // Returns 0 without a menu or a setup and 1 otherwise; a setup with no band passes an empty
    // name. The two frequency builders differ only in the final flag.
    if (!soft_key_menu_ || !setup_) return 0;
    const ISetupBand* band = setup_->GetBand();
    page_labels::FrequencyPage(*soft_key_menu_, *setup_, key, band ? band->GetName() : core::Text(),
                               false);
    return 1;
}

int CMeasurementBase::BuildFrequencyLabelsWithChannel(int key, int) {
    if (!soft_key_menu_ || !setup_) return 0;
    const ISetupBand* band = setup_->GetBand();
    page_labels::FrequencyPage(*soft_key_menu_, *setup_, key, band ? band->GetName() : core::Text(),
                               true);
    return 1;
}

int CMeasurementBase::ShowAmplitudeUnitMenu() {
    if (!soft_key_menu_ || !setup_) return 0;
    page_labels::AmplitudeUnitPage(*soft_key_menu_, setup_->GetMeasureUnit());
    return 1;
}

int CMeasurementBase::ShowDetectionMenu() {
    if (!soft_key_menu_ || !setup_) return 0;
    page_labels::DetectionPage(*soft_key_menu_, setup_->GetDetectionMode());
    return 1;
}

int CMeasurementBase::BuildTraceModeLabels() {
    if (!soft_key_menu_ || !setup_) return 0;
    page_labels::TracePage(*soft_key_menu_, *setup_);
    return 1;
}

int CMeasurementBase::BuildAveragingLabels() {
    if (!soft_key_menu_ || !setup_) return 0;
    page_labels::AveragingPage(*soft_key_menu_, *setup_);
    return 1;
}

int CMeasurementBase::ShowAttenuationMenu() {
    if (!soft_key_menu_ || !setup_) return 0;
    page_labels::AttenuationPage(*soft_key_menu_, *setup_);
    return 1;
}

int CMeasurementBase::BuildAttenuationAverageLabels(int key) {
    if (!soft_key_menu_ || !setup_) return 0;
    page_labels::AttenuationAveragePage(*soft_key_menu_, *setup_, key);
    return 1;
}

// --- Readout texts -------------------------------------------------------------------------------

void CMeasurementBase::ShowSweepTraceText() {
    // The sweep cell shows the name for the trigger mode, and the trace cell shows ": " followed
    // by GetTraceModeText.
    if (!readout_panel_ || !setup_) return;
    readout_panel_->SetCellText(
        kIdSweep, LoadResString(readout_texts::SweepModeNameId(setup_->GetTriggerMode())),
        kSweepRow, kSweepColumn, 0);
    readout_panel_->SetCellText(kIdTrace, u": " + GetTraceModeText(), kSweepRow, kTraceColumn, 0);
}

// The sweep count is read under the object's lock. sweepCount2 is used while m_Hold is set and
// m_Live is not, and m_AverageCount is used otherwise. Negative counts become 0 before the cast to
// unsigned.
core::Text CMeasurementBase::GetTraceModeText() {
    if (!setup_) return {};
    uint32_t averaged = 0;
    {
        ScopedLock guard(*this);
        averaged =
            static_cast<uint32_t>(std::max(!m_Live && m_Hold ? sweepCount2 : m_AverageCount, 0));
    }
    return readout_texts::TraceModeText(setup_->GetPeakHoldMode(), setup_->GetAveragingMode() != 0,
                                        averaged,
                                        static_cast<uint32_t>(setup_->GetAveragingCount()));
}

// --- Automatic settings --------------------------------------------------------------------------

double CMeasurementBase::AutoAttenuation() {
    // With no setup this falls back to the first level. Otherwise the level is the reference in
    // dBm minus the amplitude offset, matched against the step table above.
    if (!setup_) return kAttenuationLevels[0];
    const double level = setup_->GetReferenceLevelDbm() - setup_->GetAmplitudeOffset();
    for (size_t i = 0; i < std::size(kAttenuationSteps); ++i)
        if (level <= kAttenuationSteps[i]) return kAttenuationLevels[i];
    return kAttenuationLevels[std::size(kAttenuationLevels) - 1];
}

// In attenuation mode 0 the level becomes the first level when the preamp mode is 0 and the
// automatic value otherwise. In any other mode the current level is never lowered: with 20 set and
// 10 computed, it stays 20 and false is returned.
bool CMeasurementBase::ApplyAutoAttenuation() {
    if (!setup_) return false;
    const double before = setup_->GetAttenuationLevel();
    double wanted = before;
    if (setup_->GetAttenuationMode() == 0)
        wanted = setup_->GetPreampMode() == 0 ? kAttenuationLevels[0] : AutoAttenuation();
    else
        wanted = std::max(before, AutoAttenuation());
    // An exact comparison; the setup is only written, and true only returned, when the value
    // changes.
    if (wanted == before) return false;
    setup_->SetAttenuationLevel(wanted);
    return true;
}

// maximum and minimum arrive in watts and are converted to the setup's unit. The scale is only
// computed once per autoScaleRequest, and the flag is cleared before the work. Without a request
// the graph is only redrawn.
void CMeasurementBase::AutoScale(double maximum, double minimum) {
    if (!setup_) return;
    if (!autoScaleRequest) {
        if (graphPanel) graphPanel->Redraw();
        return;
    }
    autoScaleRequest = false;
    const auto unit = static_cast<uint32_t>(setup_->GetMeasureUnit());
    const double top = ConvertPowerUnit(maximum, UNIT_W, unit);
    const double bottom = ConvertPowerUnit(minimum, UNIT_W, unit);
    const double oldReference = setup_->GetReferenceLevel(false);
    // For example, a top of -17.4 truncates to -17; -17 / 3 = -5.67, which rounds to -6, giving a
    // reference of -18.
    const double reference = std::round(std::trunc(top) / kScaleRounding) * kScaleRounding;
    // With the reference at -18 and the bottom at -80, 62 / 11 = 5.6, which truncates to 5. That
    // picks the third threshold and its stepping.
    const double spread = std::trunc(std::fabs(reference - bottom) / kDivisions);
    // A spread above every threshold keeps the last index.
    size_t index = std::size(kScaleThresholds) - 1;
    for (size_t i = 0; i < std::size(kScaleThresholds); ++i)
        if (kScaleThresholds[i] >= spread) {
            index = i;
            break;
        }
    setup_->SetReferenceStepping(kScaleStepping[index]);
    setup_->SetReferenceLevel(reference);
    if (graphPanel && graphPanel->GetGraph())
        graphPanel->SetReferenceLevel(reference, unit, kScaleStepping[index]);
    // The amplitude labels are rebuilt only while that page is the one shown.
    if (menuPageOfKeys == kAmplitudePage) {
        BuildPage9(-1);
        if (soft_key_menu_) soft_key_menu_->Select(0, CSoftKeyMenu::kAllKeys, false);
    }
    // Short-circuit order: the attenuation is re-derived only if the reference level actually
    // changed. The restart check runs only if the attenuation changed too.
    if (setup_->GetReferenceLevel(false) != oldReference && ApplyAutoAttenuation())
        CheckRestartAfterKey(6);
}

void CMeasurementBase::BuildAntennaFactors() {
    // Cleared first, so every early return leaves an empty table.
    antennaFactors.clear();
    if (!setup_) return;
    const CAntenna* antenna = setup_->GetAntenna();
    const CFrequencyRange* range = setup_->GetFrequencyRange();
    if (!antenna || antenna->IsNone() || !range) return;
    const double gain = antenna->GetGain(0);
    // At least two points keep the division by points - 1 valid.
    const int points = std::max(pointCount, 2);
    const double start = static_cast<double>(range->GetStart()) / 1e6;
    const double stop = static_cast<double>(range->GetStop()) / 1e6;
    antennaFactors.resize(static_cast<size_t>(points));
    for (int i = 0; i < points; ++i) {
        // Points are spread evenly from start to stop after dividing the range by 1e6. At 100 the
        // factor is 20 * 2 - gain - 29.8 = 10.2 - gain.
        const double f = start + (stop - start) * i / (points - 1);
        antennaFactors[static_cast<size_t>(i)] =
            f < kLowestMegahertz ? kLowFactor - gain
                                 : 20.0 * std::log10(f) - gain - kAntennaConstant;
    }
}

void CMeasurementBase::SelectChannel() {
    // The measurement is stopped first. A band that is not a CSignalBand shows a message, and a
    // band with no ranges opens no dialog.
    StopMeasurement();
    auto* band = setup_ ? dynamic_cast<CSignalBand*>(setup_->GetBand()) : nullptr;
    if (!band) {
        if (IScreenServices* s = services())
            s->ShowScreenMessage(LoadResString(kIdSelectBandFirst), 0);
    } else if (band->GetRangeCount() > 0) {
        const int32_t before = setup_->GetChannelNumber();
        int32_t chosen = before;
        CChannelEditorDlg dialog(main_frame_, band, &chosen);
        // The dialog writes into chosen; nothing is retuned unless it closes with OK on a
        // different channel.
        if (dialog.DoModal() == plat::IDOK && chosen != before) {
            // Centre and span from the channel, the channel widths and the
            // centre distance from its bandwidth.
            setup_->TuneToChannel(chosen);
            BuildAntennaFactors();
            if (readout_panel_)
                readout_panel_->ShowFrequencyRow(setup_->GetFrequencyRange(), kChannelRowFormat,
                                                 kFrequencyRow);
        }
    }
    // This refresh runs on every path, including a cancelled dialog or a missing band.
    if (main_frame_) main_frame_->SetFocus();
    ShowSoftKeys(active_function_, -1);
    UpdateSweepReadout(true);
    if (readout_panel_) readout_panel_->Redraw();
    if (soft_key_menu_) soft_key_menu_->Select(0, CSoftKeyMenu::kAllKeys, false);
    ApplySettings(true);
}

void CMeasurementBase::SetTraceAxis(int trace) {
    if (!setup_ || !graphPanel || !graphPanel->GetGraph()) return;
    const int kind = graphPanel->GetXAxisKind();
    double start = 0, stop = 0;
    // A time axis runs from 0 to the zero-span time. Without a frequency range, start and stop
    // stay 0 and the step is 0.
    if (kind == kAxisTime) {
        stop = setup_->GetZeroSpanTime();
    } else if (kind == kAxisDistance) {
        start = axisStart;
        stop = axisStop;
    } else if (const CFrequencyRange* range = setup_->GetFrequencyRange()) {
        start = static_cast<double>(range->GetStart());
        stop = static_cast<double>(range->GetStop());
    }
    const int points = std::max(setup_->GetDataPoints(), 2);
    traceAxisStart = start;
    // For example, 0 to 1000 over 1001 data points gives a step of 1.
    traceAxisStep = (stop - start) / (points - 1);
    // The graph places the marker of that trace on the new axis.
    if (CValueRecord* record = setup_->GetMarker(trace))
        graphPanel->GetGraph()->CreateMarkers(record, trace, traceAxisStart, traceAxisStep);
}

// Each forwarder ignores its argument and returns true.
bool CMeasurementBase::ForwardToMeasurement1(intptr_t) {
    return true;
}
bool CMeasurementBase::ForwardToMeasurement2(intptr_t) {
    return true;
}
bool CMeasurementBase::ForwardToMeasurement3(intptr_t) {
    return true;
}
bool CMeasurementBase::ForwardToMeasurement4(intptr_t) {
    return true;
}
bool CMeasurementBase::ForwardToMeasurement5(intptr_t) {
    return true;
}
bool CMeasurementBase::ForwardToMeasurement6(intptr_t) {
    return true;
}

// True only when traceList is set and item is non-null.
bool CMeasurementBase::IsListReady(const void* item) const {
    return traceList && item;
}

// The same refresh as the end of SelectChannel, without the focus change or ApplySettings; it
// always returns true.
bool CMeasurementBase::RefreshAfterEntry() {
    ShowSoftKeys(active_function_, -1);
    UpdateSweepReadout(true);
    if (readout_panel_) readout_panel_->Redraw();
    if (soft_key_menu_) soft_key_menu_->Select(0, CSoftKeyMenu::kAllKeys, false);
    return true;
}

// --- Empty operations the instrument screens replace
// ------------------------------------------------

int CMeasurementBase::ShowBandwidthMenu() {
    return 1;
}
int CMeasurementBase::ShowCalibrationMenu() {
    return 1;
}
// The base version builds nothing, so ReturnToPage9 and AutoScale show page 9 labels only where a
// screen replaces it.
int CMeasurementBase::BuildPage9(int) {
    return 1;
}
bool CMeasurementBase::OnIfbwMenuKey(int, int, int, int, int, int) {
    return true;
}
bool CMeasurementBase::OnFrequencyListKey(int) {
    return true;
}
// These base handlers return false, while the menu-key handlers above return true.
bool CMeasurementBase::EditMarkerTime(int) {
    return false;
}
bool CMeasurementBase::EditMarkerDistance(int) {
    return false;
}
bool CMeasurementBase::OnExtraMenuKey(int) {
    return false;
}
