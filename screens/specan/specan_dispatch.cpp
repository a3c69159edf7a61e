// CSpecAnMode: the menu keys, the soft keys, digits, arrows and the knob by
// menu, the menu-key captions and the entry help.
#include "core/keys.h"
#include "files/sa_meas_setup.h"
#include "screens/specan/specan_mode.h"
#include "screens/specan/specan_settings.h"
#include "widgets/graph_panel.h"
#include "widgets/readout_box.h"
#include "widgets/readout_panel.h"
#include "widgets/soft_key_menu.h"

using namespace specan;

namespace {

// Resource ids for the six menu-key captions, indexed by HardMenuKeyIndex; they match
// kMenuKeyTitles except at indices 3 and 4, where a key shows one caption on the panel and starts
// the status path with another.
constexpr uint32_t kMenuKeyCaptions[CModeBase::kMenuKeyCount] = {63016, 63019, 210,
                                                                 448,   544,   63018};
// The page titles the menu keys start the status path with.
constexpr uint32_t kMenuKeyTitles[CModeBase::kMenuKeyCount] = {63016, 63019, 210,
                                                               61231, 260,   63018};
// The readout panel row that carries the entry help; both OnMenuKey and OnPageHook write this row.
constexpr int kHelpItem = 5;
// RedrawRows colour for the group help and the ordinary readout rows.
constexpr int kReadoutColour = 39;
// RedrawRows colour used when the help row shows a key's own caption rather than its group's.
constexpr int kOwnCaptionColour = 40;
// kNoCaption in key_help_ leaves the help row as it is, kEmptyCaption clears the row to an empty
// text, and kReturnCaption falls back to the page's group help.
constexpr uint32_t kNoCaption = 184, kEmptyCaption = 1353, kReturnCaption = 1019;

// Inclusive range test; menus in this range go to the function-menu handlers before the base
// class.
bool IsFunctionMenu(int menu) {
    return menu >= kMenuFirstFunction && menu <= kMenuLastFunction;
}

// The help group of a menu, and whether its Escape help is shown.
int HelpGroup(int menu, bool& shown) {
    // Groups index page_help_. Example: the external-trigger menu falls in the trigger range, so
    // it yields group 1 with shown false, and OnPageHook then leaves the help row untouched; a
    // menu matched by no test yields group 0 with shown true.
    shown = true;
    if (menu == kMenuBandwidth || menu == kMenuDetection || menu == kMenuSweep) return 1;
    if (menu >= kMenuTriggerSource && menu <= kMenuVideoTrigger) {
        shown = false;
        return 1;
    }
    if (menu == kMenuAmplitude || (menu >= kMenuAttenuation && menu <= 15)) return 2;
    if (menu >= kMenuMeasure && menu <= kMenuLastFunction) return 3;
    if (menu >= kMenuMarker && menu <= 37) return 4;
    if (menu >= 38 && menu <= 40) {
        shown = false;
        return 4;
    }
    // The file menu and the pages whose Escape returns to it.
    if (menu == kMenuFile || menu == kMenuLogInterval || menu == kMenuImage || menu == kMenuHelp)
        return 5;
    return 0;
}

}  // namespace

// ------------------------------------------------------------ pages

int CSpecAnMode::ShowSoftKeys(int menu, int key) {
    // page_ follows only menus below kPageCount; any other menu keeps the previous page but is
    // still shown below.
    if (menu >= 0 && menu < kPageCount) page_ = menu;
    switch (menu) {
        case kMenuBandwidth:
            return ShowBandwidthMenu(key);
        case kMenuDetection:
            return ShowDetectionMenu();
        case kMenuSweep:
            return ShowSweepMenu(key);
        case kMenuTriggerSource:
            return ShowTriggerSourceMenu(key);
        case kMenuExternalTrigger:
            return ShowExternalTriggerMenu(key);
        case kMenuVideoTrigger:
            return ShowVideoTriggerMenu(key);
        case kMenuAmplitude:
            return ShowAmplitudeMenu(key);
        case kMenuAttenuation:
            return ShowAttenuationMenu();
        case kMenuTrace:
            return BuildTraceModeLabels();
        case kMenuMeasure:
            return ShowMeasurementOnOffMenu(key);
        default:
            // Function menus are tested inside default because they are a range, not single case
            // labels; anything else goes to the base class.
            if (IsFunctionMenu(menu)) return ShowFunctionMenu(menu, key);
            return CMeasurementBase::ShowSoftKeys(menu, key);
    }
}

int CSpecAnMode::ShowMenuKeyLabels(int selected) {
    // Captions are loaded before the base call; the panel is shown and the selected index
    // highlighted only after it. Always returns 1.
    if (menu_key_panel_) menu_key_panel_->SetTexts(kMenuKeyCaptions, kMenuKeyCount);
    CMeasurementBase::ShowMenuKeyLabels();
    if (menu_key_panel_) {
        menu_key_panel_->Show(0, -1);
        menu_key_panel_->Select(0, selected, true);
    }
    return 1;
}

// ------------------------------------------------------------ keys

void CSpecAnMode::OnMenuKey(uint32_t key, int flag) {
    // A frozen screen or a non-zero flag hands the key to the base class unchanged and skips the
    // page switch below.
    if (panes_frozen_ || flag) {
        CMeasurementBase::OnMenuKey(key, flag);
        return;
    }
    const int index = HardMenuKeyIndex(key);
    // Keys that map outside the six menu keys are ignored, with no redraw.
    if (index < 0 || index >= kMenuKeyCount) return;
    // Closing an open file list takes priority; otherwise the recall and trace-management pages
    // first get an Escape, the settings are applied and the graph background is redrawn, so those
    // pages are left before the new menu opens.
    if (CloseFileListForKey()) {
        // The list closed with the measurement running again.
    } else if (active_function_ == kMenuRecall || active_function_ == kMenuManageTraces) {
        OnSoftKey(VK_ESCAPE, 0);
        ApplyAndRestart(true);
        if (graphPanel) graphPanel->RedrawBackground(true, 0);
    }
    menuKeyUsed = true;
    // Slot 4 is refreshed from markerFunction on every press, so the marker key opens whichever
    // marker menu is current.
    menu_of_key_[4] = markerFunction;
    active_function_ = menu_of_key_[static_cast<size_t>(index)];
    // The new page starts with no remembered value key, so the function menus' digit, arrow and
    // knob handlers find nothing to edit until a value key is pressed.
    LastKey(active_function_) = kNoKey;
    PushStatusPath(kMenuKeyTitles[index], true);
    // current_menu_key_ is set before ShowMenuKeyLabels highlights the same index; the soft keys
    // are then drawn with key -1 rather than a soft key index.
    current_menu_key_ = index;
    ShowMenuKeyLabels(index);
    ShowSoftKeys(active_function_, -1);
    if (soft_key_menu_) {
        // Every soft key is deselected and redrawn, so no highlight carries over from the previous
        // page.
        soft_key_menu_->Select(0, CSoftKeyMenu::kAllKeys, false);
        soft_key_menu_->Show(0, CSoftKeyMenu::kAllKeys);
    }
    // The help row is taken from page_help_ by menu-key index, whereas OnPageHook indexes the same
    // array by HelpGroup.
    if (readout_panel_) readout_panel_->SetRowCaptionById(page_help_[index], kHelpItem);
    // The sweep readout is refreshed first, then all rows are redrawn in the readout colour.
    UpdateSweepReadout(true);
    if (readout_panel_) readout_panel_->RedrawRows(0, true, kReadoutColour);
}

void CSpecAnMode::OnSoftKey(uint32_t key, int repeat) {
    // Frozen panes drop the key entirely, without setting redrawState.
    if (panes_frozen_) return;
    // Auto-repeats do nothing, but they still set redrawState below.
    if (!repeat) {
        // Escape maps to kKeyEscape; a negative index means the key is not a soft key, and it is
        // ignored.
        const int index = (key == VK_ESCAPE) ? kKeyEscape : SoftKeyFromVKey(key);
        if (index >= 0) {
            // The help hook runs first, while active_function_ still names the page the key was
            // pressed on; a handler below may switch to another menu.
            OnPageHook(index);
            switch (active_function_) {
                case kMenuBandwidth:
                    OnBandwidthMenuKey(index);
                    break;
                case kMenuDetection:
                    OnDetectionMenuKey(index);
                    break;
                case kMenuSweep:
                    // The sweep menu's keys are handled by OnExtraMenuKey.
                    OnExtraMenuKey(index);
                    break;
                case kMenuTriggerSource:
                    OnTriggerSourceKey(index);
                    break;
                case kMenuExternalTrigger:
                    OnExternalTriggerKey(index);
                    break;
                case kMenuVideoTrigger:
                    OnVideoTriggerKey(index);
                    break;
                case kMenuAmplitude:
                    OnAmplitudeMenuKey(index);
                    break;
                case kMenuAttenuation:
                    OnAttenuationMenuKey(index);
                    break;
                case kMenuUnits:
                    OnUnitsMenuKey(index);
                    break;
                case kMenuMeasure:
                    OpenMeasurementMenu(index);
                    break;
                default:
                    // Only menus outside both the cases and the function range reach the base
                    // class, which gets the original virtual key.
                    if (IsFunctionMenu(active_function_))
                        OnFunctionMenuKey(active_function_, index);
                    else
                        CMeasurementBase::OnSoftKey(key, repeat);
            }
        }
    }
    // Any press on unfrozen panes, handled or not, leaves redrawState at 2.
    redrawState = 2;
}

void CSpecAnMode::OnNumericKey(uint32_t key, int flag) {
    if (panes_frozen_) return;
    // The highlighted soft key decides what a digit opens: on the video-trigger menu, key 5 edits
    // the trigger level, key 6 the gate delay, and any other highlight drops the digit; the
    // external-trigger menu always edits the gate delay.
    const int digit = KeyToDigit(key);
    const int highlighted = GetSelectedSoftKey();
    switch (active_function_) {
        case kMenuBandwidth:
            EnterBandwidthDigit(digit);
            break;
        case kMenuExternalTrigger:
            EditGateDelay(digit);
            break;
        case kMenuVideoTrigger:
            if (highlighted == 5)
                EditTriggerLevel(digit);
            else if (highlighted == 6)
                EditGateDelay(digit);
            break;
        case kMenuAmplitude:
            EnterAmplitudeDigit(digit);
            break;
        case kMenuLogInterval:
            // On the log-interval page, only soft key 1 takes digits.
            if (highlighted == 1) EditLogInterval(digit);
            break;
        default:
            // Function menus take digits only up to 23; menus 24 and 25 fall through to the base
            // class.
            if (IsFunctionMenu(active_function_) && active_function_ <= 23)
                OnFunctionDigit(active_function_, digit);
            else
                CMeasurementBase::OnNumericKey(key, flag);
    }
    redrawState = 2;
}

void CSpecAnMode::OnArrowKey(uint32_t key, int pressed) {
    if (panes_frozen_) return;
    const int menu = active_function_;
    // These are the menus handled here; detection, sweep, trigger source and menu 24 are not, so
    // their arrows go to the base class.
    const bool mine = menu == kMenuBandwidth || menu == kMenuExternalTrigger ||
                      menu == kMenuVideoTrigger || menu == kMenuAmplitude ||
                      (IsFunctionMenu(menu) && menu != 24);
    if (!mine) {
        CMeasurementBase::OnArrowKey(key, pressed);
        return;
    }
    // When CountArrowPress rejects the press nothing changes, not even redrawState.
    if (!CountArrowPress(pressed)) return;
    const int highlighted = GetSelectedSoftKey();
    switch (menu) {
        case kMenuBandwidth:
            StepBandwidth(key);
            break;
        case kMenuExternalTrigger:
            // Unlike digits and the knob, arrows on the external-trigger menu act only while key 6
            // is highlighted.
            if (highlighted == 6) StepGateDelay(key);
            break;
        case kMenuVideoTrigger:
            if (highlighted == 5)
                StepTriggerLevel(key);
            else if (highlighted == 6)
                StepGateDelay(key);
            break;
        case kMenuAmplitude:
            StepAmplitude(key);
            break;
        default:
            // Only function menus other than 24 reach this default.
            OnFunctionArrow(menu, key);
            break;
    }
    redrawState = 2;
}

int CSpecAnMode::OnKnobStep(int delta) {
    // Frozen panes report the step as not taken (0); steps handled here report 1, and the rest
    // return the base class's answer.
    if (panes_frozen_) return 0;
    const int highlighted = GetSelectedSoftKey();
    int taken = 1;
    switch (active_function_) {
        case kMenuBandwidth:
            TurnBandwidth(delta);
            break;
        case kMenuExternalTrigger:
            // The knob moves the gate delay whatever key is highlighted.
            TurnGateDelay(delta);
            break;
        case kMenuVideoTrigger:
            if (highlighted == 5)
                TurnTriggerLevel(delta);
            else if (highlighted == 6)
                TurnGateDelay(delta);
            break;
        case kMenuAmplitude:
            TurnAmplitude(delta);
            break;
        default:
            // Menu 24 is excluded, so its knob steps go to the base class.
            if (IsFunctionMenu(active_function_) && active_function_ != 24)
                OnFunctionKnob(active_function_, delta);
            else
                taken = CMeasurementBase::OnKnobStep(delta);
    }
    redrawState = 2;
    return taken;
}

// ------------------------------------------------------------ entry help

void CSpecAnMode::OnFrequencyEntryEnded() {
    // Treated as an Escape on the current page, which puts the page's group help back in the help
    // row.
    OnPageHook(kKeyEscape);
}

void CSpecAnMode::OnPageHook(int key) {
    // Each early return leaves the help row as it was: no panel, the recall page, key 7 on the
    // frequency page when the band has no channels, or key 2 on the sweep page unless the trigger
    // mode is internal single.
    if (!readout_panel_) return;
    const int menu = active_function_;
    if (menu == kMenuRecall) return;
    if (menu == kMenuFrequency && key == 7 && !BandHasChannels()) return;
    if (menu == kMenuSweep && key == 2 && sa_setup_->GetTriggerMode() != kInternalSingle) return;
    uint32_t caption = kNoCaption;
    bool own = false;
    // Only a real key on a page inside key_help_ can have its own caption; Escape or an
    // out-of-range pair goes straight to the group help.
    if (key != kKeyEscape && key >= 0 && key < kKeysPerPage && menu >= 0 && menu < kPageCount) {
        caption =
            static_cast<uint32_t>(key_help_[static_cast<size_t>(menu)][static_cast<size_t>(key)]);
        // kNoCaption keeps the current help; kReturnCaption is handled like Escape and shows the
        // group help instead.
        if (caption == kNoCaption) return;
        own = caption != kReturnCaption;
    }
    if (!own) {
        bool shown = true;
        // Example: Escape on the amplitude menu gives group 2, so page_help_[2] is shown in colour
        // 39.
        const int group = HelpGroup(menu, shown);
        if (!shown) return;
        caption = static_cast<uint32_t>(page_help_[static_cast<size_t>(group)]);
    }
    // kEmptyCaption is not loaded as a resource; the row gets an empty text instead.
    if (caption == kEmptyCaption)
        readout_panel_->SetRowCaption(core::Text(), kHelpItem);
    else
        readout_panel_->SetRowCaptionById(caption, kHelpItem);
    // Own captions are drawn in colour 40, which sets them apart from the group help.
    readout_panel_->RedrawRows(0, true, own ? kOwnCaptionColour : kReadoutColour);
}
