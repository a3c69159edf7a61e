// CSpecAnMode: the time domain (21), field strength (22) and demodulation
// (23, with its type page 24) menus; entering and leaving the time domain by
// the span; the antenna factors the field strength sweeps take; the turns of
// sweep and audio while demodulating; the marker's time entry.
#include <algorithm>
#include <cmath>

#include "core/frequency_range.h"
#include "core/res_string.h"
#include "core/scoped_lock.h"
#include "core/units.h"
#include "dialogs/dialog_services.h"
#include "files/lists/antenna.h"
#include "files/sa_meas_setup.h"
#include "instrument/specan_measurements.h"
#include "instrument/wave_player.h"
#include "platform/framework/wnd.h"
#include "platform/window/messages.h"
#include "screens/measurement/readout_texts.h"
#include "screens/specan/specan_mode.h"
#include "screens/specan/specan_settings.h"
#include "widgets/graph_panel.h"
#include "widgets/readout_panel.h"
#include "widgets/soft_key_menu.h"

using namespace specan;

namespace {
// The menu numbers under which the time domain, field strength, demodulation and demodulation type
// pages keep their last key and value captions.
constexpr int kMenuTimeDomain = 21, kMenuFieldStrength = 22, kMenuDemod = 23, kMenuDemodType = 24;
constexpr int kReadoutColour = 39;
constexpr uint32_t kBlank = 184, kBack = 1019, kOn = 308, kOff = 309;
// Menu 21.
constexpr uint32_t kTimeDomainName = 1345, kSweepTimeLabel = 64290, kSweepTimeTitle = 63176;
// The sweep time key's slot on menu 21; arrows, knob and digits change the time only while it is
// the menu's last key.
constexpr int kKeySweepTime = 1;
// Zero span sweep times in milliseconds, as Seconds shows them: from 1 ms to 100 s, with a coarse
// step of one second.
constexpr int32_t kSweepTimeMin = 1, kSweepTimeMax = 100000, kSweepTimeCoarse = 1000;
constexpr int kAxisFrequency = 0, kAxisTime = 1;
// The two keys that OnSpanValue posts to bring back the frequency page with its span key.
constexpr uint32_t kVkMenuKey0 = 124, kVkSpanKey = 115;
// Menu 22.
constexpr uint32_t kFieldStrengthName = 1346, kAntennaLabel = 64291, kRssiLabel = 64378,
                   kMarkerToPeak = 274, kVolumeLabel = 64292;
constexpr int kKeyAntenna = 1, kKeyRssi = 2, kKeyPeak = 3, kKeyVolume = 5;
// Menus 23 and 24.
constexpr uint32_t kDemodName = 1347, kDemodTypeLabel = 64224, kDemodFrequencyLabel = 64267,
                   kDemodToMarker = 1086, kDemodTimeLabel = 1085, kDemodFrequencyTitle = 227,
                   kDemodTimeTitle = 1364, kDemodFrequencyMarked = 1084;
// Captions of demodulation type keys 0 to 2; key k stands for type k + kTypeAm.
constexpr uint32_t kTypeKeys[] = {1012, 1013, 1014};
constexpr int kKeyDemodType = 1, kKeyDemodFrequency = 2, kKeyDemodMarker = 3, kKeyDemodTime = 4,
              kKeyDemodVolume = 5;
// Stored types outside kTypeAm..kTypeLast are taken back to wide FM when menu 23 is shown.
constexpr int32_t kTypeAm = 1, kTypeWideFm = 2, kTypeLast = 5;
// Sideband frequencies in hertz: the arrows and knob stop at kDemodArrowTop, while typed entries
// may go up to kDemodEntryTop.
constexpr int64_t kDemodArrowTop = 2560000000;
constexpr uint64_t kDemodEntryTop = 3600000000ull;
// Play times in milliseconds, from 1 s to 500 s, stepped by one second.
constexpr int32_t kDemodTimeMin = 1000, kDemodTimeMax = 500000, kDemodTimeStep = 1000;
constexpr uint64_t kHertzPerMegahertz = 1000000;
// Marker time entry.
constexpr uint32_t kMarkerTimeTitle = 1191;

core::Text Seconds(int32_t ms) {
    return core::FormatText("% 6.3f", ms * 0.001) + u" s";
}
core::Text Hertz(uint64_t hz) {
    return FormatValue(hz, 0, false, true, false, 0);
}
}  // namespace

// ------------------------------------------------------------ menu 21

int CSpecAnMode::ShowTimeDomainMenu(int) {
    // Without the soft key menu nothing is drawn, and 0 tells the caller so.
    if (!soft_key_menu_) return 0;
    ShowFunctionKeys(kTimeDomainName, kTimeDomain);
    // The second caption line shows the current zero span time, so every change must reshow it
    // (see AfterSweepTimeChange).
    soft_key_menu_->SetKeyCaption(
        LoadResString(kSweepTimeLabel) + u"\n" + Seconds(sa_setup_->GetZeroSpanTime()),
        kKeySweepTime, false, false);
    return 1;
}

int CSpecAnMode::OnTimeDomainMenuKey(int key) {
    if (BeginFunctionKey(key, kTimeDomain)) return 1;
    // The key stays selected, so later arrows, knob turns and digits go to SweepTimeValue and
    // SweepTimeDigit.
    if (key == kKeySweepTime) m_KeySelected = true;
    FinishFunctionKey(kMenuTimeDomain, key);
    return 1;
}

// Left and right move the time by 1 ms, up and down by 1000 ms, and the knob by 1000 ms in the
// direction of steps' sign, whatever its size. Zero steps counts as down. The result is clamped,
// so 99500 with up stores 100000 and 1 with left stays 1. Returns false when the sweep time key is
// not selected, so the caller can route the input elsewhere.
bool CSpecAnMode::SweepTimeValue(uint32_t arrow, int steps) {
    if (LastKey(kMenuTimeDomain) != kKeySweepTime) return false;
    const int32_t t = sa_setup_->GetZeroSpanTime();
    int32_t next = t;
    switch (arrow) {
        case kArrowLeft:
            next = t - 1;
            break;
        case kArrowRight:
            next = t + 1;
            break;
        case kArrowUp:
            next = t + kSweepTimeCoarse;
            break;
        case kArrowDown:
            next = t - kSweepTimeCoarse;
            break;
        default:
            next = t + (steps > 0 ? kSweepTimeCoarse : -kSweepTimeCoarse);
            break;
    }
    sa_setup_->SetZeroSpanTime(std::clamp(next, kSweepTimeMin, kSweepTimeMax));
    AfterSweepTimeChange();
    return true;
}

// The digit pressed opens the dialog as its first key. A cancelled entry, or one equal to the
// current time, only reshows the caption; nothing is stored or restarted.
bool CSpecAnMode::SweepTimeDigit(int digit) {
    if (LastKey(kMenuTimeDomain) != kKeySweepTime) return false;
    const int32_t t = sa_setup_->GetZeroSpanTime();
    int entered = t;
    if (RunSweepTimeDialog(digit, t, kSweepTimeMin, kSweepTimeMax, &entered) && entered != t) {
        sa_setup_->SetZeroSpanTime(std::clamp(entered, kSweepTimeMin, kSweepTimeMax));
        if (main_frame_) main_frame_->Invalidate();
        AfterSweepTimeChange();
    } else {
        ReshowFunctionValue(kMenuTimeDomain);
    }
    return true;
}

// The graph background is redrawn because the time axis depends on the sweep time. Outside the
// time domain the new time is only stored, and the next switch to the time domain uses it.
void CSpecAnMode::AfterSweepTimeChange() {
    ReshowFunctionValue(kMenuTimeDomain);
    UpdateFrequencyReadout();
    if (readout_panel_) readout_panel_->RedrawRows(0, true, kReadoutColour);
    if (graphPanel) graphPanel->RedrawBackground(true, 1);
    if (CurrentType() == kTimeDomain) ApplyAndRestart(true);
}

// The sweep time in the dialog of milliseconds and seconds.
bool CSpecAnMode::RunSweepTimeDialog(int firstKey, int initial, int low, int high, int* result) {
    const std::optional<double> ms =
        Entries().Duration(kSweepTimeTitle, initial, low, high, firstKey);
    AfterEntry();
    if (result) *result = ms ? static_cast<int>(std::lround(*ms)) : initial;
    return ms.has_value();
}

// Turning the time domain off always returns to the general spectrum measurement.
void CSpecAnMode::EnterTimeDomain(bool on) {
    if (!on) {
        SwitchMeasurement(kGeneralSpectrum);
        return;
    }
    // Already in the time domain (a span of 0 typed again) the sweep goes
    // on: only its page is shown again.
    if (CurrentType() != kTimeDomain) SwitchMeasurement(kTimeDomain);
    active_function_ = kMenuTimeDomain;
    // No value key is selected on entry, so arrows do not change the sweep time until its key is
    // pressed.
    LastKey(kMenuTimeDomain) = kNoKey;
    ShowSoftKeys(kMenuTimeDomain, 0);
}

int CSpecAnMode::HandleZeroSpan(int key, int, int) {
    // A zero span key is the same as a span of 0 typed.
    return OnSpanValue(key, 0);
}

// Returns 0 for a nonzero span outside the time domain, leaving the span to the caller. A nonzero
// span in the time domain leaves it for the general spectrum.
int CSpecAnMode::OnSpanValue(int key, uint64_t span) {
    if (span == 0) {
        EnterTimeDomain(true);
        if (soft_key_menu_) soft_key_menu_->Select(0, key, true);
        return 1;
    }
    if (CurrentType() != kTimeDomain) return 0;
    EnterTimeDomain(false);
    // The frequency page again with its span key: each key as a press and
    // its release, as the keypad gives them.
    if (main_frame_)
        for (uint32_t vk : {kVkMenuKey0, kVkSpanKey}) {
            // The messages are posted rather than handled here, so they are processed after this
            // handler returns. They arrive in order: menu key 0 down and up, then span key down
            // and up.
            main_frame_->PostMessage(plat::WM_KEYDOWN, vk, plat::key_lparam(1, false, false));
            main_frame_->PostMessage(plat::WM_KEYUP, vk, plat::key_lparam(1, true, true));
        }
    return 1;
}

int CSpecAnMode::StartTimeDomain() {
    sa_setup_->GetZeroSpanTime();
    // Outside the time domain only key 0 is selected, and 0 is returned.
    if (CurrentType() != kTimeDomain) {
        if (soft_key_menu_) soft_key_menu_->Select(0, 0, true);
        return 0;
    }
    // The x axis shows time from here on; EnterTimeDomain(false) switches the measurement but does
    // not touch the axis.
    if (graphPanel) graphPanel->SetXAxisKind(kAxisTime);
    ShowSoftKeys(active_function_, kNoKey);
    if (soft_key_menu_) soft_key_menu_->Select(0, 0, true);
    return 1;
}

// The marker on the time axis: the point of the time typed.
bool CSpecAnMode::EditMarkerTime(int key) {
    int marker = 0;
    if (!IsMarkerOn() || !graphPanel || !graphPanel->GetCurrentMarker(marker)) return true;
    const int32_t sweep = sa_setup_->GetZeroSpanTime();
    // At least two points keep points - 1 from being zero in both conversions.
    const int points = std::max(m_PointCount, 2);
    const int old_point = graphPanel->GetMarkerPixelIndex(marker);
    const int old_ms = static_cast<int>(
        std::lround(static_cast<double>(std::max(old_point, 0)) * sweep / (points - 1)));
    const int selected = GetSelectedSoftKey();
    const std::optional<double> entered =
        Entries().Duration(kMarkerTimeTitle, std::max(old_ms, 1), 1, kSweepTimeMax, key);
    open_entry_ = kEntryNone;
    ShowSoftKeys(active_function_, -1);
    // The entered value is cut to whole milliseconds, not rounded.
    const int ms = entered ? static_cast<int>(*entered) : old_ms;
    const bool moved = entered && ms != old_ms;
    if (moved) {
        const double at = std::clamp(static_cast<double>(ms), 0.0, static_cast<double>(sweep));
        // Back from time to point: at 750 ms, with 501 points and 1000 ms, the marker goes to
        // round(750 * 500 / 1000) = 375. Times past the sweep are clamped to its end.
        MoveMarkerTo(static_cast<int32_t>(std::lround(at * (points - 1) / sweep)));
        UpdateSweepReadout(true);
        if (graphPanel->GetLayout() != CGraphWidget::kScreenLayout && readout_panel_)
            readout_panel_->Redraw();
    }
    // The soft key selected before the entry opened is selected again.
    if (soft_key_menu_ && selected >= 0) soft_key_menu_->Select(0, selected, true);
    graphPanel->RedrawBackground(true, 1);
    redrawState = 2;
    RequestMarkerRedraw();
    OnMarkerChanged();
    RepaintScreen(0);
    return true;
}

// ------------------------------------------------------------ menu 22

int CSpecAnMode::ShowFieldStrengthMenu(int) {
    if (!soft_key_menu_) return 0;
    ShowFunctionKeys(kFieldStrengthName, kSignalStrength);
    CSoftKeyMenu& m = *soft_key_menu_;
    const CAntenna* antenna = sa_setup_->GetAntenna();
    // The antenna's name goes on a second caption line only when one is set.
    m.SetKeyCaption(LoadResString(kAntennaLabel) + (antenna ? u"\n" + antenna->GetName() : u""),
                    kKeyAntenna, false, false);
    const bool rssi = sa_setup_->GetFSBeepMode();
    // Choice 0 is on, so RSSI mode shows on and otherwise off.
    m.SetKeyChoicesById(kRssiLabel, kKeyRssi, kOn, kOff, rssi ? 0 : 1, false);
    m.SetKeyCaptionById(rssi ? kMarkerToPeak : kBlank, kKeyPeak, false, false);
    // The peak and volume keys act only in RSSI mode; the volume caption is written only then, as
    // a percentage.
    if (rssi)
        m.SetKeyCaption(LoadResString(kVolumeLabel) + u"\n" +
                            core::FormatText("%d", sa_setup_->GetVolumeType()) + u"%",
                        kKeyVolume, false, false);
    return 1;
}

int CSpecAnMode::OnFieldStrengthMenuKey(int key) {
    if (BeginFunctionKey(key, kSignalStrength)) return 1;
    // rssi holds the mode before this key, so the toggle below writes its opposite into both the
    // beep mode and the RSSI flag.
    const bool rssi = sa_setup_->GetFSBeepMode();
    switch (key) {
        case 0:
            // Key 0 opens the page: the correction is built again from the current antenna before
            // the keys are shown, with none selected.
            BuildAntennaFactors();
            ShowSoftKeys(kMenuFieldStrength, kNoKey);
            RememberKey(kMenuFieldStrength, 0, false);
            return 1;
        case kKeyAntenna:
            SelectAntenna(key);
            return 1;
        case kKeyRssi:
            sa_setup_->SetFSBeepMode(!rssi);
            sa_setup_->SetRssi(!rssi);
            // Turning RSSI on refreshes all graph markers; turning it off refreshes only the
            // active one.
            if (!rssi)
                RefreshGraphMarkers();
            else
                RefreshActiveMarker();
            break;
        case kKeyPeak:
            if (rssi) {
                MarkerToPeak();
                m_KeySelected = true;
            }
            break;
        case kKeyVolume:
            if (rssi) m_KeySelected = true;
            break;
        default:
            break;
    }
    FinishFunctionKey(kMenuFieldStrength, key);
    return 1;
}

bool CSpecAnMode::SelectAntenna(int key) {
    const CAntennaList* list = dialog_services::AntennaList();
    const CAntenna* current = sa_setup_->GetAntenna();
    // The list dialog opens on the current antenna's name, or on an empty name when none is set.
    const std::optional<int> row = Entries().Antenna(current ? current->GetName() : core::Text());
    AfterEntry();
    // An empty list, a cancelled list or one that chose no row store nothing.
    CAntenna* chosen = nullptr;
    // The row is used only if it lies within the list; otherwise the stored antenna stays as it
    // was.
    if (row && *row >= 0 && list && static_cast<uint32_t>(*row) < list->GetCount())
        chosen = list->GetAt(static_cast<size_t>(*row));
    if (chosen) sa_setup_->SetAntenna(chosen);
    ShowSoftKeys(kMenuFieldStrength, key);
    // The factors are built again even when nothing was chosen, so the pending correction always
    // follows the stored antenna.
    BuildAntennaFactors();
    RememberKey(kMenuFieldStrength, key, false);
    // Only a running field strength measurement restarts; its sweep readout and hold state start
    // over with the new factors.
    if (chosen && CurrentType() == kSignalStrength) {
        ApplyAndRestart(true);
        UpdateSweepReadout(true);
        ResetHoldState();
    }
    return chosen != nullptr;
}

// Without RSSI mode the input is not taken (false). With the volume key selected it sets the
// volume. Otherwise the arrows and knob move the marker.
bool CSpecAnMode::FieldStrengthValue(uint32_t arrow, int steps) {
    if (!sa_setup_->GetFSBeepMode()) return false;
    if (LastKey(kMenuFieldStrength) == kKeyVolume) {
        arrow ? StepVolume(arrow) : TurnVolume(steps);
        ReshowFunctionValue(kMenuFieldStrength);
        RefreshReadouts();
        return true;
    }
    return arrow ? OnMarkerArrow(arrow) : OnMarkerKnob(steps);
}

// Digits follow the same routing as FieldStrengthValue: volume entry or marker position, and
// nothing without RSSI mode.
bool CSpecAnMode::FieldStrengthDigit(int digit) {
    if (!sa_setup_->GetFSBeepMode()) return false;
    if (LastKey(kMenuFieldStrength) == kKeyVolume) {
        EditVolume(digit);
        ReshowFunctionValue(kMenuFieldStrength);
        RefreshReadouts();
        return true;
    }
    return EditMarkerPosition(digit);
}

// The factors go to the correction the next sweep takes at its start.
void CSpecAnMode::BuildAntennaFactors() {
    // The point count is raised to at least kMinPoints, from the setup's data points, before the
    // base class builds antennaFactors.
    if (pointCount < kMinPoints) pointCount = std::max(sa_setup_->GetDataPoints(), kMinPoints);
    CMeasurementBase::BuildAntennaFactors();
    // The lock makes the zeroed array, the copied factors and the pending flag change together for
    // the sweep that takes them.
    ScopedLock guard(*this);
    std::fill(pending_correction_.begin(), pending_correction_.end(), 0.0);
    const size_t n = std::min(pending_correction_.size(), antennaFactors.size());
    // Only the shorter length is copied. With 1001 correction slots and 501 factors, slots 501 to
    // 1000 stay 0; factors beyond the array are dropped.
    std::copy_n(antennaFactors.begin(), n, pending_correction_.begin());
    correction_pending_ = true;
}

// ------------------------------------------------------------ menus 23 and 24

int CSpecAnMode::ShowDemodMenu(int) {
    if (!soft_key_menu_) return 0;
    ShowFunctionKeys(kDemodName, kDemodulation);
    CSoftKeyMenu& m = *soft_key_menu_;
    CSAMeasSetup& s = *sa_setup_;
    int32_t type = s.GetModulationType();
    // An invalid stored type is corrected in the setup too, not only in the caption.
    if (type < kTypeAm || type > kTypeLast) {
        type = kTypeWideFm;
        s.SetModulationType(type);
    }
    m.SetKeyCaption(LoadResString(kDemodTypeLabel) + u"\n" + readout_texts::DemodTypeName(type),
                    kKeyDemodType, false, false);
    m.SetKeyCaption(LoadResString(kDemodFrequencyLabel) + u"\n" + Hertz(s.GetSidebandFrequency()),
                    kKeyDemodFrequency, false, false);
    m.SetKeyCaptionById(kDemodToMarker, kKeyDemodMarker, false, false);
    m.SetKeyCaption(LoadResString(kDemodTimeLabel) + u"\n" + Seconds(s.GetPlayTime()),
                    kKeyDemodTime, false, false);
    m.SetKeyCaption(
        LoadResString(kVolumeLabel) + u"\n" + core::FormatText("%d", s.GetVolumeType()) + u"%",
        kKeyDemodVolume, false, false);
    // Each time the page is shown, the player takes its volume from the setup.
    SetPlayerVolume(s.GetVolumeType());
    return 1;
}

int CSpecAnMode::ShowDemodTypeMenu(int) {
    if (!soft_key_menu_) return 0;
    CSoftKeyMenu& m = *soft_key_menu_;
    const int32_t type = sa_setup_->GetModulationType();
    // Keys 0 to 2 show types 1 to 3, and the current type's key is marked. Types 4 and 5 mark
    // none.
    for (int k = 0; k < 3; ++k) m.SetKeyCaptionById(kTypeKeys[k], k, false, type == k + kTypeAm);
    for (int k = 3; k < 7; ++k) m.SetKeyCaptionById(kBlank, k, false, false);
    m.SetKeyCaptionById(kBack, 7, false, false);
    return 1;
}

int CSpecAnMode::OnDemodMenuKey(int key) {
    if (BeginFunctionKey(key, kDemodulation)) return 1;
    switch (key) {
        case 0:
            // Key 0 opens the page and leaves demod_running_ false.
            demod_running_ = false;
            break;
        case kKeyDemodType:
            ReturnToFunctionMenu(kMenuDemodType, key);
            return 1;
        case kKeyDemodFrequency:
        case kKeyDemodTime:
        case kKeyDemodVolume:
            m_KeySelected = true;
            break;
        case kKeyDemodMarker:
            // The key is finished first; the caption that MarkerToDemodFrequency then writes on
            // the frequency key follows it.
            FinishFunctionKey(kMenuDemod, key);
            MarkerToDemodFrequency();
            return 1;
        default:
            break;
    }
    FinishFunctionKey(kMenuDemod, key);
    return 1;
}

int CSpecAnMode::OnDemodTypeMenuKey(int key) {
    // Type keys store key + kTypeAm, so key 2 stores type 3, and then return to menu 23 and
    // restart the demodulation.
    if (key >= 0 && key < 3) {
        sa_setup_->SetModulationType(key + kTypeAm);
        ReturnToFunctionMenu(kMenuDemod, key);
        RefreshReadouts();
        AfterDemodChange();
        return 1;
    }
    // The back key (7) and escape return to menu 23 with the type key selected and the type
    // unchanged.
    if (key == 7 || key == kKeyEscape) {
        ReturnToFunctionMenu(kMenuDemod, kKeyDemodType);
        return 1;
    }
    RememberKey(kMenuDemodType, key, false);
    return 1;
}

// The range's step is cut to whole megahertz, with at least 1 MHz. A 2.5 MHz step gives 2 MHz, and
// a 300 kHz step gives 1 MHz.
uint64_t CSpecAnMode::DemodStep() const {
    const uint64_t step = sa_setup_->GetFrequencyRange()->GetStep() / kHertzPerMegahertz;
    return std::max<uint64_t>(step, 1) * kHertzPerMegahertz;
}

bool CSpecAnMode::DemodValue(uint32_t arrow, int steps) {
    CSAMeasSetup& s = *sa_setup_;
    switch (LastKey(kMenuDemod)) {
        case kKeyDemodFrequency: {
            // Left and right do nothing on the frequency key and are not taken.
            if (arrow == kArrowLeft || arrow == kArrowRight) return false;
            const bool up = arrow ? arrow == kArrowUp : steps > 0;
            // Signed arithmetic lets a step below zero clamp to 0 instead of wrapping: 500 kHz
            // minus a 1 MHz step stores 0.
            const auto value = static_cast<int64_t>(s.GetSidebandFrequency());
            const auto step = static_cast<int64_t>(DemodStep());
            s.SetSidebandFrequency(static_cast<uint64_t>(
                std::clamp<int64_t>(up ? value + step : value - step, 0, kDemodArrowTop)));
            break;
        }
        case kKeyDemodTime: {
            const int32_t t = s.GetPlayTime();
            int32_t next = t;
            // Left and right jump to the shortest and longest play time; up, down and the knob
            // move by one second.
            if (arrow == kArrowLeft) next = kDemodTimeMin;
            if (arrow == kArrowRight) next = kDemodTimeMax;
            if (arrow == kArrowUp) next = t + kDemodTimeStep;
            if (arrow == kArrowDown) next = t - kDemodTimeStep;
            if (!arrow) next = t + (steps > 0 ? kDemodTimeStep : -kDemodTimeStep);
            // An arrow not handled above leaves the time as it was, but the demodulation is still
            // restarted through ShowDemodValue(true).
            s.SetPlayTime(std::clamp(next, kDemodTimeMin, kDemodTimeMax));
            break;
        }
        case kKeyDemodVolume:
            arrow ? StepVolume(arrow) : TurnVolume(steps);
            // A volume change only reshows the page; the demodulation runs on.
            return ShowDemodValue(false);
        default:
            return false;
    }
    return ShowDemodValue(true);
}

// The page and the readouts after a value key; `restart` after a change of
// what the board demodulates.
bool CSpecAnMode::ShowDemodValue(bool restart) {
    ReshowFunctionValue(kMenuDemod);
    RefreshReadouts();
    if (restart) AfterDemodChange();
    return true;
}

bool CSpecAnMode::DemodDigit(int digit) {
    CSAMeasSetup& s = *sa_setup_;
    switch (LastKey(kMenuDemod)) {
        case kKeyDemodFrequency: {
            const uint64_t value = s.GetSidebandFrequency();
            // open_entry_ marks the frequency entry as open while the dialog runs.
            open_entry_ = kEntryFrequency;
            const std::optional<uint64_t> entered =
                Entries().Frequency(kDemodFrequencyTitle, value, 0, kDemodEntryTop, digit);
            AfterEntry();
            // A cancelled entry, or one equal to the current frequency, only reshows the caption
            // and does not restart.
            if (!entered || *entered == value) {
                ReshowFunctionValue(kMenuDemod);
                return true;
            }
            s.SetSidebandFrequency(*entered);
            break;
        }
        case kKeyDemodTime: {
            const int32_t t = s.GetPlayTime();
            const std::optional<double> ms =
                Entries().Duration(kDemodTimeTitle, t, kDemodTimeMin, kDemodTimeMax, digit);
            AfterEntry();
            // Digits give whole seconds.
            const int32_t whole = ms ? static_cast<int32_t>(*ms / 1000.0) * 1000 : t;
            if (whole == t) {
                ReshowFunctionValue(kMenuDemod);
                return true;
            }
            s.SetPlayTime(std::clamp(whole, kDemodTimeMin, kDemodTimeMax));
            break;
        }
        case kKeyDemodVolume:
            EditVolume(digit);
            return ShowDemodValue(false);
        default:
            return false;
    }
    return ShowDemodValue(true);
}

bool CSpecAnMode::MarkerToDemodFrequency() {
    int marker = 0;
    double level = 0;
    uint64_t frequency = 0;
    // Without an active marker whose values can be read, nothing is stored and false is returned.
    if (!IsMarkerOn() || !graphPanel || !graphPanel->GetCurrentMarker(marker) ||
        !graphPanel->GetMarkerValues(marker, level, frequency))
        return false;
    sa_setup_->SetSidebandFrequency(frequency);
    if (soft_key_menu_)
        soft_key_menu_->SetKeyCaption(
            LoadResString(kDemodFrequencyMarked) + u"\n" + Hertz(sa_setup_->GetSidebandFrequency()),
            kKeyDemodFrequency, false, false);
    RefreshReadouts();
    AfterDemodChange();
    return true;
}

// A changed demodulation starts afresh: a sweep first, then the audio.
void CSpecAnMode::AfterDemodChange() {
    // Outside the demodulation measurement the change is only stored.
    if (CurrentType() != kDemodulation) return;
    // The audio is dropped before the restart, so the restarted measurement sweeps first.
    DemodulateFromSweep();
    ApplyAndRestart(true);
}

// The demodulation's next start is its sweep, whatever it was playing.
void CSpecAnMode::DemodulateFromSweep() {
    demod_running_ = false;
    // The cast yields null when the current measurement is not a demodulation; the audio ring is
    // reset in either case.
    if (auto* demod = dynamic_cast<CDemodSignalMeasurement*>(currentMeasurement))
        demod->SetAudio(false);
    ResetAudioRing();
}

// Settings changed while the demodulation's audio plays (the audio is of
// the settings its start sent) are swept first, as after a demodulation
// change: in single sweep the audio would otherwise end the turn unswept.
void CSpecAnMode::BeforeSettingsRestart() {
    auto* demod = dynamic_cast<CDemodSignalMeasurement*>(currentMeasurement);
    // Only settings that differ from those the playing audio started with send the demodulation
    // back to its sweep.
    if (demod && demod->GetAudio() && demod->SetupChanged(setup_)) DemodulateFromSweep();
}

// After each publication while demodulating: a whole sweep asks for the
// audio, and the audio, once its time is over, for a sweep again.
void CSpecAnMode::UpdateAudioState() {
    auto* demod = dynamic_cast<CDemodSignalMeasurement*>(currentMeasurement);
    if (!demod) return;
    bool swept = false, over = false;
    {
        // The two flags are copied under the lock and acted on after it is released.
        ScopedLock guard(*this);
        swept = m_SweepCompleted;
        over = m_AudioTimeOver;
    }
    // A completed sweep without audio starts the audio from an empty ring and marks the
    // demodulation running.
    if (!demod->GetAudio() && swept) {
        ResetAudioRing();
        demod->SetAudio(true);
        demod_running_ = true;
        ApplyKeepingSweep(true);
    } else if (demod->GetAudio() && over) {
        // In single sweep the audio ends the sweep's turn: the next trigger
        // sweeps again.
        demod_running_ = false;
        demod->SetAudio(false);
        if (m_SingleSweep)
            StopMeasurement();
        else
            ApplyKeepingSweep(true);
    }
}

// The audio ring empty again; a buffer the player still holds stays queued
// until it has played (samples for it meanwhile are dropped).
void CSpecAnMode::ResetAudioRing() {
    ScopedLock guard(*this);
    for (int i = 0; i < kAudioBuffers; ++i) {
        int& state = m_AudioState[static_cast<size_t>(i)];
        // A buffer still playing (state 2) that cannot be released keeps its state. All other
        // buffers become free (0).
        if (state == 2 && !ReleaseAudioBuffer(i)) continue;
        state = 0;
    }
    m_FillBuffer = m_FillPos = m_PlayBuffer = 0;
    // Clearing m_AudioTimeOver keeps UpdateAudioState from ending the next audio as soon as it
    // starts.
    m_AudioStreaming = m_AudioDataArrived = m_AudioTimeOver = false;
}
