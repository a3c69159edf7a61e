// CVnaMode: the settings pages: the sweep page (4), the measurement
// selection (17), the measure pages of the four types (26 to 29), and the
// distance-to-fault pages: smoothing (30), cable (31) and the cable page
// shown while the wizard runs (32). Also the choice of a listed cable.
#include <algorithm>
#include <cmath>

#include "core/app_commands.h"
#include "core/keys.h"
#include "core/res_string.h"
#include "core/saturating_cast.h"
#include "core/units.h"
#include "files/lists/cable_type.h"
#include "files/vna_meas_setup.h"
#include "instrument/measurement.h"
#include "instrument/vna_measurements.h"
#include "screens/screen_services.h"
#include "screens/vna/vna_mode.h"
#include "widgets/graph_panel.h"
#include "widgets/readout_panel.h"
#include "widgets/soft_key_menu.h"

using namespace vna;

namespace {

// Text ids: kBlank clears a key title or a readout cell, kBack labels the back key, and kNoneText
// is what CableShownName is handed along with the setup's cable.
constexpr uint32_t kBlank = 184, kBack = 1019, kNoneText = 658;
// The message ChooseCable shows when the screen services give no cable list, or no services exist.
constexpr uint32_t kNoCableList = 65003;
// Key 7 is back on the sweep, smoothing, cable, gain and wizard pages, but help on the
// distance-to-fault page, where only escape leaves.
constexpr int kBackKey = 7;
// HasGainMeasurement accepts exactly these two hardware ids. With any other id, key 3 of the
// measure selection stays blank and is ignored.
constexpr uint32_t kHardwareAll = 0x207, kHardwareVnaOnly = 0x205;

// The sweep page.
enum SweepKey : int {
    kModeKey = 0,
    kTriggerKey = 1,
    kPointsKey = 2,
    kImmunityKey = 3,
    kIfbwKey = 4
};
// The mode key writes only these two trigger modes. Other code treats any mode but 0 as
// continuous.
constexpr int32_t kSingleSweep = 0, kContinuousSweep = 3;
// The IFBW index runs from 0 to 8. SetIfbwIndex clamps into that range, so stepping past either
// end changes nothing.
constexpr int kIfbwChoices = 9;

// The measure pages and the distance-to-fault page.
enum DtfKey : int {
    kMeasureKey = 0,
    kStartKey = 1,
    kStopKey = 2,
    kUnitKey = 3,
    kCableKey = 4,
    kSmoothingKey = 5,
    kWizardKey = 6,
    kHelpKey = 7,
};
// kMeasureLabels is indexed by type minus 1: pages 26 and 28 use page - kPageMatch (0 and 2), the
// DTF page uses 1 and the gain page uses 3. kSelectLabels key k selects type k + 1.
constexpr uint32_t kMeasureLabels[] = {64312, 64133, 64134, 61332};
constexpr uint32_t kSelectLabels[] = {61429, 64311, 64131, 64309};
// An arrow press steps a distance by this amount times arrowCount clamped to 1..35, so 0.1 up to
// 3.5. A knob event always steps 0.1, whatever its step count.
constexpr float kDistanceStep = 0.1f;
// Added to each distance bound after converting it to feet, never in metres.
constexpr double kFeetMargin = 0.0005;
// Handed to the distance entry dialog as its wheel and arrow steps, for both the DTF distances and
// the marker distance.
constexpr double kDistanceWheelStep = 1.0, kDistanceArrowStep = 10.0;
constexpr uint32_t kStartTitle = 64390, kStopTitle = 64391, kAboveMaximum = 64188;
constexpr uint32_t kHelpTitle = 63193, kHelpPath = 63194;
constexpr uint32_t kMarkerDistanceTitle = 1192;

// The cable page.
enum CableKey : int { kListKey = 0, kVpKey = 1, kLossKey = 2 };
// Left and right arrows step Vp and loss by the coarse amount, up and down by the fine one. The
// knob always uses the fine amount.
constexpr float kVpCoarse = 0.1f, kVpFine = 0.01f;
constexpr float kLossCoarse = 0.1f, kLossFine = 0.0001f;
// Smoothing levels 0..3 match keys 0..3 of page 30. SmoothingLevel turns any other stored value
// into 0.
constexpr int kSmoothingLevels = 4;

constexpr int kCalibrationMenuKey = 125;  // the second menu key
// The readout row SwitchMeasurementType blanks across columns 0..3 before the new type's readouts
// fill it.
constexpr int kMeasureRow = 4;
// The page shown when SwitchMeasurementType gets a type outside kMatch..kGain.
constexpr int kFallbackPage = 1;

// Builds a two-line key title: the caption text on the first line and the value on the second.
core::Text Captioned(uint32_t caption, const core::Text& value) {
    return LoadResString(caption) + u"\n" + value;
}

}  // namespace

// ------------------------------------------------------------ pages

int CVnaMode::ShowSettingsPage(int page, int key) {
    // Every key is blanked first, so a key the page does not set never keeps a title from the page
    // shown before.
    if (!soft_key_menu_ || page < 0 || page >= kPageCount) return 0;
    for (int k = 0; k < kKeysPerPage; ++k) soft_key_menu_->SetKeyTitleById(kBlank, k);
    switch (page) {
        case kPageSweep:
            BuildSweepLabels();
            break;
        case kPageMeasure:
            // Keys 0..2 are always labelled. Key 3 is labelled only with gain hardware, which
            // matches OnMeasureSelectKey refusing it otherwise.
            for (int k = 0; k < 4; ++k)
                if (k < 3 || HasGainMeasurement())
                    soft_key_menu_->SetKeyTitleById(kSelectLabels[k], k);
            break;
        case kPageMatch:
        case kPageCableLoss:
            // Pages 26 and 28 label only the measure key; every other key stays blank.
            soft_key_menu_->SetKeyTitleById(kMeasureLabels[page - kPageMatch], kMeasureKey);
            break;
        case kPageDtf:
            BuildDtfLabels();
            break;
        case kPageGain:
            BuildGainLabels();
            break;
        case kPageSmoothing:
            BuildSmoothingLabels();
            break;
        case kPageCable:
            BuildCableLabels();
            break;
        case kPageFurther:
            // The wizard's cable page shows only the cable name on key 0 and back on key 7.
            soft_key_menu_->SetKeyTitle(Captioned(302, CableName()), 0);
            soft_key_menu_->SetKeyTitleById(kBack, kBackKey);
            break;
        default:
            break;
    }
    // All keys are deselected before one key is marked, so exactly one marked key remains at most.
    soft_key_menu_->Select(0, CSoftKeyMenu::kAllKeys, false);
    // An explicit key below kNoKey wins; otherwise the page's remembered key is marked. The
    // smoothing page always marks the stored level, so ShowSoftKeys(30, 0) with level 2 marks key
    // 2.
    int marked = key >= 0 && key < kNoKey ? key : lastKey[static_cast<size_t>(page)];
    if (page == kPageSmoothing) marked = SmoothingLevel();
    if (marked >= 0 && marked < kNoKey) soft_key_menu_->SetKeyState(0, marked, true);
    soft_key_menu_->Show(0, CSoftKeyMenu::kAllKeys);
    return 1;
}

// Shows a page with nothing remembered, or a key marked.
void CVnaMode::GoToPage(int page, int marked) {
    // The key is remembered before the page is drawn, because arrows, the knob and digits act on
    // lastKey[page]. Passing kNoKey leaves nothing for them to act on.
    active_function_ = page;
    lastKey[static_cast<size_t>(page)] = marked;
    ShowSoftKeys(page, marked);
}

bool CVnaMode::HasGainMeasurement() const {
    return hardware_id_ == kHardwareAll || hardware_id_ == kHardwareVnaOnly;
}

core::Text CVnaMode::CableName() const {
    return CableShownName(vna_setup_->GetCableType(), kNoneText);
}

// A level outside 0..3 (a file's) reads as none and is stored as none.
int CVnaMode::SmoothingLevel() {
    // This getter also repairs the setup: a stored level of 7 is written back as 0 the first time
    // a page reads it.
    const int32_t level = vna_setup_->GetDtfSmoothing();
    if (level >= 0 && level < kSmoothingLevels) return level;
    vna_setup_->SetDtfSmoothing(0);
    return 0;
}

void CVnaMode::BuildSweepLabels() {
    const CVNAMeasSetup& s = *vna_setup_;
    // In single mode the mode key shows choice 1 and the trigger key is labelled. In continuous
    // mode the trigger key stays blank, and OnSweepPageKey ignores it.
    const bool single = s.GetTriggerMode() == kSingleSweep;
    soft_key_menu_->SetKeyChoicesById(672, kModeKey, 61287, 244, single ? 1 : 0, true);
    if (single) soft_key_menu_->SetKeyTitleById(61283, kTriggerKey);
    soft_key_menu_->SetKeyTitle(
        LoadResString(671) + u"\n" + core::FormatText("%d", s.GetDataPoints()), kPointsKey);
    // Choice 0 is shown when immunity is on. ImmunityOn reads the cable-loss flag or the general
    // one, depending on the current type.
    soft_key_menu_->SetKeyChoicesById(61330, kImmunityKey, 308, 309, ImmunityOn() ? 0 : 1, true);
    // When IfbwTextId has no text for the index, the key shows only "IFBW:" and blank lines.
    const auto ifbw = IfbwTextId(IfbwIndex());
    soft_key_menu_->SetKeyTitle(u"IFBW:\n\n" + (ifbw ? LoadResString(*ifbw) : core::Text()),
                                kIfbwKey);
    soft_key_menu_->SetKeyTitleById(kBack, kBackKey);
}

void CVnaMode::BuildDtfLabels() {
    const CVNAMeasSetup& s = *vna_setup_;
    const bool metric = s.IsDistanceInMeters();
    // The raw start and stop are scaled by 1000 before FormatDistance formats them in the setup's
    // unit.
    const auto distance = [metric](double metres) {
        return FormatDistance(metres * 1000.0, metric, false, true);
    };
    soft_key_menu_->SetKeyTitleById(kMeasureLabels[1], kMeasureKey);
    soft_key_menu_->SetKeyTitle(Captioned(64388, distance(s.GetDtfStartRaw())), kStartKey);
    soft_key_menu_->SetKeyTitle(Captioned(64389, distance(s.GetDtfStopRaw())), kStopKey);
    soft_key_menu_->SetKeyTitle(Captioned(303, LoadResString(metric ? 64315 : 64314)), kUnitKey);
    soft_key_menu_->SetKeyTitle(Captioned(760, CableName()), kCableKey);
    soft_key_menu_->SetKeyTitle(
        Captioned(762, LevelChoiceText(static_cast<uint32_t>(SmoothingLevel()))), kSmoothingKey);
    soft_key_menu_->SetKeyTitleById(64316, kWizardKey);
    soft_key_menu_->SetKeyTitleById(64317, kHelpKey);
}

void CVnaMode::BuildSmoothingLabels() {
    // Key k carries level k's text. Key 0 reuses the text id of kNoneText.
    static constexpr uint32_t kLevels[kSmoothingLevels] = {658, 763, 764, 765};
    for (int k = 0; k < kSmoothingLevels; ++k) soft_key_menu_->SetKeyTitleById(kLevels[k], k);
    soft_key_menu_->SetKeyTitleById(kBack, kBackKey);
}

void CVnaMode::BuildCableLabels() {
    const CVNAMeasSetup& s = *vna_setup_;
    soft_key_menu_->SetKeyTitle(Captioned(302, CableName()), kListKey);
    // Vp is stored as a fraction and shown as a percent with one decimal, so 0.66 reads "66.0".
    soft_key_menu_->SetKeyTitle(Captioned(1365, core::FormatText("%2.1f", s.GetDtfVp() * 100.0)),
                                kVpKey);
    // Loss is stored in dB per metre and shown with four decimals in the loss unit that matches
    // the setup's distance unit.
    const uint32_t unit = LossUnitForLengthUnit(static_cast<uint32_t>(s.GetDistanceUnit()));
    const double loss =
        ConvertLossPerLength(s.GetDtfLoss(), SourceUnit{UNIT_DB_PER_METRE}, TargetUnit{unit});
    soft_key_menu_->SetKeyTitle(
        Captioned(1366, core::FormatText("%1.4f", loss) + u"\n" + LossUnitText(unit)), kLossKey);
    soft_key_menu_->SetKeyTitleById(kBack, kBackKey);
}

void CVnaMode::BuildGainLabels() {
    soft_key_menu_->SetKeyTitleById(kMeasureLabels[3], kMeasureKey);
    soft_key_menu_->SetKeyTitle(Captioned(61331, BiasVoltageText(vna_setup_->GetDcBiasType())), 1);
    // The on/off choice shows 0 while the DC bias is on, read from the atomic flag.
    soft_key_menu_->SetKeyChoicesById(304, 2, 308, 309, dc_bias_on_ ? 0 : 1, true);
    soft_key_menu_->SetKeyTitleById(kBack, kBackKey);
}

core::Text CVnaMode::BiasVoltageText(int32_t type) {
    // Only type 0 reads +12V; every other value, including a stray one from a file, reads +24V.
    return type == 0 ? u"+12V" : u"+24V";
}

// Marks the pressed key and remembers it for the page.
void CVnaMode::MarkKey(int page, int key) {
    // The old key is unmarked and the new one marked. The key is remembered even without a menu or
    // when it is kNoKey, which clears what arrows and digits act on.
    int& last = lastKey[static_cast<size_t>(page)];
    if (soft_key_menu_) {
        if (last >= 0 && last < kNoKey) soft_key_menu_->SetKeyState(0, last, false);
        if (key >= 0 && key < kNoKey) soft_key_menu_->SetKeyState(0, key, true);
    }
    last = key;
}

// ------------------------------------------------------------ keys

void CVnaMode::OnSettingsKey(int page, int key) {
    // Pages 26 and 28 react only to the measure key. Page 32 returns to the DTF page with the
    // wizard key remembered.
    switch (page) {
        case kPageSweep:
            OnSweepPageKey(key);
            return;
        case kPageMeasure:
            OnMeasureSelectKey(key);
            return;
        case kPageDtf:
            OnDtfPageKey(key);
            return;
        case kPageSmoothing:
            OnSmoothingPageKey(key);
            return;
        case kPageCable:
            OnCablePageKey(key);
            return;
        case kPageGain:
            OnGainPageKey(key);
            return;
        case kPageMatch:
        case kPageCableLoss:
            if (key == kMeasureKey) GoToPage(kPageMeasure, kNoKey);
            return;
        case kPageFurther:
            if (key == kBackKey || key == kEscapeKey) GoToPage(kPageDtf, kWizardKey);
            return;
        default:
            return;
    }
}

void CVnaMode::OnSweepPageKey(int key) {
    CVNAMeasSetup& s = *vna_setup_;
    switch (key) {
        case kModeKey: {
            // single is true when the mode is currently continuous, so each press toggles the
            // mode. The stop flag follows, and the intake stops after one sweep only in single
            // mode.
            const bool single = s.GetTriggerMode() != kSingleSweep;
            s.SetTriggerMode(single ? kSingleSweep : kContinuousSweep);
            stop_after_sweep_ = single;
            RestartMeasurement();
            ShowSoftKeys(kPageSweep, kNoKey);
            UpdateSweepReadout(true);
            return;
        }
        case kTriggerKey:
            // This works only in single mode. It arms one more sweep without resetting the sweep
            // the way the mode key's restart does.
            if (s.GetTriggerMode() != kSingleSweep) return;
            stop_after_sweep_ = true;
            RestartKeepingSweep();
            return;
        case kPointsKey: {
            // Nothing restarts when the dialog is escaped or returns the same count. Only the page
            // is redrawn.
            const int32_t old = s.GetDataPoints();
            const auto points = Entries().DataPoints(old);
            if (points && *points != old) {
                s.SetDataPoints(*points);
                ShowUpperLimitLabel();
                ShowLowerLimitLabel();
                RestartMeasurement();
                ResetHoldState();
                UpdateSweepReadout(true);
            }
            ShowSoftKeys(kPageSweep, kPointsKey);
            AfterEntry();
            return;
        }
        case kImmunityKey:
            // Toggles the immunity flag of the current type. SetImmunity itself restarts the sweep
            // and refreshes the readout.
            SetImmunity(!ImmunityOn());
            ShowSoftKeys(kPageSweep, kNoKey);
            return;
        case kIfbwKey: {
            // Marked before the dialog runs, so the arrows and knob act on the IFBW afterwards
            // even if the dialog is escaped.
            MarkKey(kPageSweep, kIfbwKey);
            if (const auto index = Entries().Ifbw(IfbwIndex())) SetIfbwIndex(*index);
            ShowSoftKeys(kPageSweep, kIfbwKey);
            AfterEntry();
            return;
        }
        case kBackKey:
        case kEscapeKey:
            // Back and escape both lead to the amplitude page (9), not to the page the sweep page
            // was opened from.
            GoToPage(kPageAmplitude, kNoKey);
            return;
        default:
            return;
    }
}

bool CVnaMode::ImmunityOn() const {
    // The cable-loss measurement keeps its own immunity flag; match, distance to fault and gain
    // share the other one.
    return CurrentType() == kCableLoss ? vna_setup_->GetCableLossInterferenceImmunity()
                                       : vna_setup_->GetIfImmunity();
}

void CVnaMode::SetImmunity(bool on) {
    if (CurrentType() == kCableLoss)
        vna_setup_->SetCableLossInterferenceImmunity(on);
    else
        vna_setup_->SetIfImmunity(on);
    RestartMeasurement();
    UpdateSweepReadout(true);
}

int CVnaMode::IfbwIndex() const {
    // A setup without a bandwidth block reads as index 0.
    const CChoiceBlock* b = vna_setup_->GetBandwidthSettings();
    return b ? static_cast<int>(b->GetRbwIndex()) : 0;
}

void CVnaMode::SetIfbwIndex(int index) {
    CChoiceBlock* b = vna_setup_->GetBandwidthSettings();
    // Clamping happens before the comparison. A knob step up at index 8 gives 9, which is clamped
    // to 8 and equals the current index, so there is no restart.
    index = std::clamp(index, 0, kIfbwChoices - 1);
    if (!b || index == IfbwIndex()) return;
    // The block is switched to manual mode, so the chosen index is what the sweep uses.
    b->SetRbwMode(CChoiceBlock::kModeManual, false);
    b->SetRbwIndex(static_cast<uint32_t>(index), false);
    RestartMeasurement();
    UpdateSweepReadout(true);
}

void CVnaMode::OnMeasureSelectKey(int key) {
    // Keys 0..3 select types 1..4. Key 3 is refused without gain hardware, since no gain key was
    // labelled.
    if (key < 0 || key > 3) return;
    if (key == 3 && !HasGainMeasurement()) return;
    // The bias goes off while the gain measurement is still the current
    // one: its row says so before the new measurement's rows replace it.
    if (dc_bias_on_ && key != 3) SwitchOffDcBias();
    SwitchMeasurementType(key + 1);
}

void CVnaMode::SwitchMeasurementType(int type) {
    // The sweep is stopped and the measurement replaced only on a real change of type with a
    // measurement available. type_ is what the delivering thread's intake reads.
    if (type != CurrentType()) {
        if (CMeasurement* m = MeasurementOfType(type)) {
            StopMeasurement();
            ReplaceCurrentMeasurement(m);
            type_ = type;
            vna_setup_->SetMeasurementId(type);
            if (main_frame()) PostCommandObject<kCmdActivateMeasurement>(main_frame(), m);
        }
    }
    // Type 2 (distance to fault) gives page 27. The type's page is shown even when the type did
    // not change.
    const int page = type >= kMatch && type <= kGain ? kPageMatch + type - 1 : kFallbackPage;
    GoToPage(page, kNoKey);
    if (readout_panel_) {
        // Row 4 is blanked across all four columns, and rows from 0 are redrawn in colour 39.
        for (int col = 0; col < 4; ++col)
            readout_panel_->SetCellIds(kBlank, kBlank, kMeasureRow, col);
        readout_panel_->RedrawRows(0, true, static_cast<ColorSchemeIndex>(39));
    }
}

void CVnaMode::OnDtfPageKey(int key) {
    switch (key) {
        case kMeasureKey:
            GoToPage(kPageMeasure, kNoKey);
            return;
        case kStartKey:
        case kStopKey:
            MarkKey(kPageDtf, key);
            return;
        case kUnitKey:
            // Toggles between metres and feet.
            vna_setup_->SetDistanceUnit(!vna_setup_->IsDistanceInMeters());
            // The markers' distances read in the new unit too.
            if (graphPanel) graphPanel->SetDistanceInMetres(vna_setup_->IsDistanceInMeters());
            RequestMarkerRedraw();
            // The page is redrawn with its remembered key still marked, so a start or stop key
            // chosen before keeps taking arrows.
            ShowSoftKeys(kPageDtf, lastKey[kPageDtf]);
            AfterDtfChange();
            return;
        case kCableKey:
            GoToPage(kPageCable, kNoKey);
            return;
        case kSmoothingKey:
            GoToPage(kPageSmoothing, kNoKey);
            return;
        case kWizardKey: {
            // The sweep is stopped while the wizard's dialog runs over page 32. Applied results
            // without a valid calibration open the calibration menu instead of restarting;
            // otherwise the sweep is applied and restarted.
            StopMeasurement();
            GoToPage(kPageFurther, kWizardKey);
            const bool applied = RunDtfWizard();
            UpdateSweepReadout(true);
            if (applied && !vna_setup_->IsCalValid(false))
                OnMenuKey(static_cast<uint32_t>(kCalibrationMenuKey), 0);
            else
                ApplyAndRestart(true);
            return;
        }
        case kHelpKey:
            // After the help dialog the DTF page returns with the help key remembered.
            Entries().QuickHelp(LoadResString(kHelpTitle), LoadResString(kHelpPath));
            GoToPage(kPageDtf, kHelpKey);
            UpdateSweepReadout(true);
            return;
        case kEscapeKey:
            GoToPage(kPageMeasure, kNoKey);
            return;
        default:
            return;
    }
}

// A changed distance-to-fault setting reaches the board with the restart.
void CVnaMode::AfterDtfChange() {
    // Other types need no restart, because the distance-to-fault settings do not affect their
    // sweeps; only the readout is refreshed.
    if (CurrentType() == kDistanceToFault) ApplyAndRestart(true);
    UpdateSweepReadout(true);
}

void CVnaMode::OnSmoothingPageKey(int key) {
    // Keys 0..3 store the level and mark it. Back or escape returns to the DTF page, marking its
    // help key.
    if (key >= 0 && key < kSmoothingLevels) {
        vna_setup_->SetDtfSmoothing(key);
        ShowSoftKeys(kPageSmoothing, key);
        AfterDtfChange();
        return;
    }
    if (key == kBackKey || key == kEscapeKey) GoToPage(kPageDtf, kHelpKey);
}

void CVnaMode::OnCablePageKey(int key) {
    switch (key) {
        case kListKey:
            // ChooseCable shows its own message when no list exists; the page and the restart
            // follow either way.
            ChooseCable(false);
            GoToPage(kPageCable, kListKey);
            AfterDtfChange();
            return;
        case kVpKey:
        case kLossKey:
            // The step mode and the remembered key both point at Vp or loss, so the arrows, knob
            // and digits edit that value.
            SetActiveStep(key);
            MarkKey(kPageCable, key);
            return;
        case kBackKey:
        case kEscapeKey:
            GoToPage(kPageDtf, kHelpKey);
            return;
        default:
            return;
    }
}

void CVnaMode::OnGainPageKey(int key) {
    switch (key) {
        case kMeasureKey:
            GoToPage(kPageMeasure, kNoKey);
            return;
        case 1:
            // The bias voltage type toggles between 0 and 1. The current measurement is sent
            // option (0, 1) only while the bias is on.
            vna_setup_->SetDcBiasType(vna_setup_->GetDcBiasType() == 0 ? 1 : 0);
            ResetHoldState();
            if (dc_bias_on_)
                if (CVnaMeasurement* m = Current()) m->SendOption(0, 1);
            ShowSoftKeys(kPageGain, 1);
            ShowBiasState();
            return;
        case 2:
            ResetHoldState();
            // SetDcBiasOn starts the bias watchdog when switching on, and stops it and tells the
            // board when switching off.
            SetDcBiasOn(!dc_bias_on_);
            ShowSoftKeys(kPageGain, 2);
            return;
        case kBackKey:
        case kEscapeKey:
            GoToPage(kPageMeasure, kNoKey);
            return;
        default:
            return;
    }
}

// ------------------------------------------------------------ values

void CVnaMode::OnSettingsArrow(int page, uint32_t key) {
    // The value edited is chosen by the page's remembered key, not by the arrow.
    const int item = lastKey[static_cast<size_t>(page)];
    const bool up = key == VK_UP || key == VK_RIGHT;
    // On the IFBW, left jumps to 0, right to 8, and up or down steps by one. Down at index 0 gives
    // -1, which is clamped back to 0, so nothing changes.
    if (page == kPageSweep && item == kIfbwKey) {
        int index = IfbwIndex();
        if (key == VK_LEFT) index = 0;
        if (key == VK_RIGHT) index = kIfbwChoices - 1;
        if (key == VK_UP) ++index;
        if (key == VK_DOWN) --index;
        SetIfbwIndex(index);
        ShowSoftKeys(kPageSweep, kIfbwKey);
        return;
    }
    if (page == kPageDtf && (item == kStartKey || item == kStopKey)) {
        // The step grows with the arrow repeat count: arrowCount 5 steps 0.5, and 50 is clamped to
        // 35, stepping 3.5. Down and left step negative.
        const float step = kDistanceStep * static_cast<float>(std::clamp(arrowCount, 1, 35));
        StepDistance(item, up ? step : -step);
        return;
    }
    if (page == kPageCable && (item == kVpKey || item == kLossKey)) {
        // Left and right take the coarse step, up and down the fine one. Left is downward because
        // only up and right count as up.
        const bool coarse = key == VK_LEFT || key == VK_RIGHT;
        if (item == kVpKey)
            StepCableValue(item, (coarse ? kVpCoarse : kVpFine) * (up ? 1.0f : -1.0f));
        else
            StepCableValue(item, (coarse ? kLossCoarse : kLossFine) * (up ? 1.0f : -1.0f));
    }
}

void CVnaMode::OnSettingsKnob(int page, int steps) {
    const int item = lastKey[static_cast<size_t>(page)];
    // Only the sign of steps is used, and steps of 0 count as downward.
    const float sign = steps > 0 ? 1.0f : -1.0f;
    if (page == kPageDtf && (item == kStartKey || item == kStopKey))
        StepDistance(item, sign * kDistanceStep);
    else if (page == kPageCable && item == kVpKey)
        StepCableValue(item, sign * kVpFine);
    else if (page == kPageCable && item == kLossKey)
        StepCableValue(item, sign * kLossFine);
    else if (page == kPageSweep && item == kIfbwKey) {
        SetIfbwIndex(IfbwIndex() + (steps > 0 ? 1 : -1));
        ShowSoftKeys(kPageSweep, kIfbwKey);
    }
}

void CVnaMode::StepDistance(int item, float step) {
    CVNAMeasSetup& s = *vna_setup_;
    // A positive step increments and any other step decrements by its magnitude. The setup's Inc
    // and Dec keep the range.
    if (item == kStartKey)
        step > 0 ? s.IncDtfStart(step) : s.DecDtfStart(-step);
    else
        step > 0 ? s.IncDtfStop(step) : s.DecDtfStop(-step);
    ShowSoftKeys(kPageDtf, item);
    AfterDtfChange();
}

// Any change of Vp or loss here drops the listed cable: the values are no
// longer the cable's.
void CVnaMode::StepCableValue(int item, float step) {
    CVNAMeasSetup& s = *vna_setup_;
    if (item == kVpKey)
        step > 0 ? s.IncDtfVp(step) : s.DecDtfVp(-step);
    else
        step > 0 ? s.IncDtfLoss(step) : s.DecDtfLoss(-step);
    s.SetCableType(nullptr);
    ShowSoftKeys(kPageCable, item);
    AfterDtfChange();
}

void CVnaMode::OnSettingsDigit(int page, int digit) {
    const int item = lastKey[static_cast<size_t>(page)];
    // Distances take only digits 0..9, not minus or point. Vp and loss take every key, and
    // AfterEntry runs only when one of these edits ran.
    if (page == kPageDtf && (item == kStartKey || item == kStopKey) && digit < 10)
        EditDtfDistance(item, digit);
    else if (page == kPageCable && item == kVpKey)
        EditDtfVp(digit);
    else if (page == kPageCable && item == kLossKey)
        EditDtfLoss(digit);
    else
        return;
    AfterEntry();
}

void CVnaMode::EditDtfDistance(int item, int digit) {
    CVNAMeasSetup& s = *vna_setup_;
    const bool metric = s.IsDistanceInMeters();
    const auto shown = [metric](double metres) {
        // Metre values are shown as they are. Foot values are converted and get the small margin
        // added.
        return metric ? metres : MetresToFeet(metres) + kFeetMargin;
    };
    // The stop's lower bound is 0.1 above the minimum span. Both bounds are converted to the shown
    // unit before the dialog checks them.
    const double low = shown(s.GetMinDistanceSpan() + (item == kStopKey ? 0.1 : 0.0));
    const double high = shown(s.GetMaxDistance());
    const double old = item == kStartKey ? s.GetDtfStart() : s.GetDtfStop();
    const auto v =
        Entries().EnterDistance(item == kStartKey ? kStartTitle : kStopTitle, digit, metric, old,
                                low, high, kDistanceWheelStep, kDistanceArrowStep);
    // A distance typed above the maximum is said so, and held at it.
    if (v && (v->value != old || v->held_at_maximum)) {
        // A value over the bound, or one the dialog held, gets the message, and the value is
        // capped. With high 100, typing 120 stores 100.
        if (v->value > high || v->held_at_maximum) Messages().Ask(kAboveMaximum, 0, false);
        const float value = static_cast<float>(std::min(v->value, high));
        item == kStartKey ? s.SetDtfStart(value) : s.SetDtfStop(value);
        AfterDtfChange();
    }
    ShowSoftKeys(kPageDtf, item);
}

bool CVnaMode::EditMarkerDistance(int key) {
    // Only digits 0..9 edit a marker, and only with a graph panel and a marker switched on.
    if (key > 9 || !graphPanel || !IsMarkerOn()) return false;
    int marker = 0;
    double level = 0;
    uint64_t millimetres = 0;
    if (!graphPanel->GetCurrentMarker(marker) ||
        !graphPanel->GetPendingMarkerValues(marker, level, millimetres))
        return false;
    const CVNAMeasSetup& s = *vna_setup_;
    const bool metric = s.IsDistanceInMeters();
    // The marker's position comes in millimetres and is shown in metres, or converted to feet.
    const double metres = static_cast<double>(millimetres) / 1000.0;
    const double shown = metric ? metres : MetresToFeet(metres);
    // The bounds are the DTF start and stop as the setup returns them, with no unit conversion.
    const double low = s.GetDtfStart(), high = s.GetDtfStop();
    const auto v = Entries().EnterDistance(kMarkerDistanceTitle, key, metric, shown, low, high,
                                           kDistanceWheelStep, kDistanceArrowStep);
    const bool moved = v && v->value != shown;
    if (moved) {
        // The value is clamped, converted back to metres and rounded to the nearest millimetre:
        // 12.3456 m becomes 12345.6 + 0.5, stored as 12346.
        const double held = std::clamp(v->value, low, high);
        const double to = metric ? held : FeetToMetres(held);
        graphPanel->MoveCurrentMarkerToValue(SaturatingCast<uint64_t>(to * 1000.0 + 0.5));
    }
    // The page and the marker redraw run even when the entry was escaped; the readouts refresh
    // only after a move.
    AfterEntry();
    ShowSoftKeys(active_function_, -1);
    if (moved) {
        UpdateSweepReadout(true);
        RefreshActiveMarker();
    }
    if (soft_key_menu_) soft_key_menu_->Select(0, GetLastKey(active_function_), true);
    graphPanel->Redraw();
    RequestMarkerRedraw();
    return moved;
}

void CVnaMode::EditDtfVp(int digit) {
    CVNAMeasSetup& s = *vna_setup_;
    // The Vp is shown as a percent, and an accepted percent is divided by 100, so 66 is stored as
    // 0.66. A change drops the listed cable.
    const double percent = static_cast<double>(s.GetDtfVp()) * 100.0;
    const auto v = Entries().Vp(digit, percent);
    if (v && *v != percent) {
        s.SetDtfVp(static_cast<float>(*v * 0.01));
        s.SetCableType(nullptr);
        AfterDtfChange();
    }
    ShowSoftKeys(kPageCable, kVpKey);
}

void CVnaMode::EditDtfLoss(int digit) {
    CVNAMeasSetup& s = *vna_setup_;
    const uint32_t unit = LossUnitForLengthUnit(static_cast<uint32_t>(s.GetDistanceUnit()));
    const double shown =
        ConvertLossPerLength(s.GetDtfLoss(), SourceUnit{UNIT_DB_PER_METRE}, TargetUnit{unit});
    const auto v = Entries().CableLoss(digit, unit, shown);
    // A loss counts as changed when the value or the entry unit differs. It is converted from the
    // entered unit back to dB per metre for storage.
    if (v && (v->value != shown || v->unit != unit)) {
        s.SetDtfLoss(static_cast<float>(
            ConvertLossPerLength(v->value, SourceUnit{v->unit}, TargetUnit{UNIT_DB_PER_METRE})));
        s.SetCableType(nullptr);
        AfterDtfChange();
    }
    ShowSoftKeys(kPageCable, kLossKey);
}

// ------------------------------------------------------------ the cable list

void CVnaMode::ChooseCable(bool redraw) {
    CVNAMeasSetup& s = *vna_setup_;
    // The list opens on the current cable, or on null when none is set.
    CCableType* choice = s.GetCableType();
    IScreenServices* services = IScreenServices::current();
    CCableType* list = services ? services->GetScreenCableList() : nullptr;
    if (!list) {
        // Nothing to choose from: the user learns why instead of an empty list.
        Messages().Ask(kNoCableList, 0, false);
        RepaintScreen(redraw ? 1 : 0);
        return;
    }
    if (Entries().CableList(&choice, s.IsDistanceInMeters(), list) && choice) {
        // An entry named "None" clears the cable but leaves Vp and loss as they were. Choosing the
        // current cable again changes nothing.
        if (choice->GetName() != u"None") {
            if (choice != s.GetCableType()) {
                s.SetCableType(choice);
                s.SetDtfVp(choice->GetVp());
                const CFrequencyRange* r = s.GetFrequencyRange();
                // The loss is taken at the range's centre, or at the first column frequency of
                // CCableType when the setup has no range.
                s.SetDtfLoss(choice->GetLossAt(r ? static_cast<int64_t>(r->GetCentre())
                                                 : CCableType::kColumnHertz[0]));
            }
        } else if (s.GetCableType()) {
            s.SetCableType(nullptr);
        }
    }
    RepaintScreen(redraw ? 1 : 0);
}
