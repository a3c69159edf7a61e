// CModeBase: keys, touches and the command codes of soft-key actions.
#include <utility>
#include <vector>

#include "core/app_commands.h"
#include "core/keys.h"
#include "core/res_string.h"
#include "instrument/measurement.h"
#include "platform/framework/message_box.h"
#include "platform/framework/system_services.h"
#include "platform/framework/wnd.h"
#include "platform/window/message_loop.h"
#include "platform/window/messages.h"
#include "screens/mode_base.h"
#include "screens/screen_services.h"
#include "widgets/readout_box.h"
#include "widgets/soft_key_menu.h"

namespace {

constexpr uint32_t kQuestionBeep = 0x20;
constexpr int kKeyLockedText = 64392;
constexpr int kSoftKeyRepeatMax = 10;
constexpr int kRepeatPerStep = 10;

// Command codes of soft-key actions.
constexpr uint32_t kCodeShowPage53 = 0x80000003;
constexpr uint32_t kCodeContrast = 0x80000008;
constexpr uint32_t kCodeExit = 0x8000001C;
constexpr uint32_t kCodeTimeDate = 0x80000023;
constexpr uint32_t kCodeTools = 0x80000024;
constexpr uint32_t kLaunchCodes[] = {0x8000001D, 0x8000001E, 0x80000025, 0x80000026, 0x80000027};
constexpr int kPage53 = 53;
constexpr int kContrastLevels[] = {100, 80, 60, 50, 40, 20, 0};
constexpr uint32_t kExitQuestion = 894;
constexpr int kIdYes = 6;

// The drawn button row's keys: mode, setup, Escape, Enter.
constexpr uint32_t kButtonRowKeys[] = {VK_F19, VK_F20, VK_ESCAPE, VK_RETURN};
constexpr uint32_t kMenuKeyFirst = VK_F13;

// The child of a group under a point, or -1.
int ChildAt(const CWidgetGroup& group, plat::Point p) {
    for (int i = 0; i < group.GetCount(); ++i)
        if (IGroupChild* c = group.GetChild(i); c && c->HitTest(p)) return i;
    return -1;
}

}  // namespace

// ------------------------------------------------------------ keys

void CModeBase::OnKeyEvent(uint32_t key, int pressed) {
    if (key_lock_ || key_lock2_) {
        // While keys are locked, Enter never sounds the beep. When keys are being held for later,
        // only presses beep and releases stay silent; otherwise presses and releases both beep.
        // For example, Escape released while held gives no beep and is queued.
        const bool answered = (key & 0xFFFF) != VK_RETURN && (pressed || !holding_keys_);
        if (answered) {
            // The user hears and reads why the key waits or is refused.
            plat::message_beep(kQuestionBeep);
            ShowKeyLockedMessage(LoadResString(kKeyLockedText));
        }
        // Keys typed while the screen starts are taken once it can.
        if (holding_keys_) held_keys_.emplace_back(key, pressed);
        return;
    }
    // Presses act only on arrow keys, as repeats (repeat 1). Every other key acts on its release.
    if (pressed) {
        if (IsArrowKey(key)) OnArrowKey(key, 1);
        return;
    }
    // The tests run in order and the first match wins. F20 stops the running measurement before
    // the key goes to the setup services.
    if (IsKeyF20(key)) {
        StopMeasurement();
        if (auto* s = services()) s->SetupKey(key);
    } else if (IsKeyF19(key)) {
        OnModeKey(key);
    } else if (IsDigitKey(key) || IsNumPadKey(key)) {
        OnNumericKey(key, 0);
    } else if (IsHardMenuKey(key)) {
        OnMenuKey(key, 0);
    } else if (IsSoftKeyVKey(key)) {
        OnSoftKey(key, 0);
    } else if ((key & 0xFFFF) == VK_ESCAPE) {
        OnEscapeKey();
    } else if ((key & 0xFFFF) == VK_RETURN) {
        OnEnterKey();
    } else if (IsArrowKey(key)) {
        OnArrowKey(key, 0);
    }
}

void CModeBase::TakeHeldKeys(bool take) {
    // The flag is cleared before replaying, so keys passed back through OnKeyEvent are handled
    // instead of being queued again.
    holding_keys_ = false;
    // held_keys_ ends up empty either way, so calling this with take false throws the held keys
    // away.
    const std::vector<std::pair<uint32_t, int>> keys = std::exchange(held_keys_, {});
    if (!take) return;
    if (!parent_view_) {
        // With no parent view, the keys go straight to OnKeyEvent in their original order. If a
        // lock is still on, they are refused and beep there.
        for (const auto& [key, pressed] : keys) OnKeyEvent(key, pressed);
        return;
    }
    // Each is typed again, one at a time, as if typed now: it goes where a
    // typed key goes (the screen current then, or a dialog a key before it
    // opened), after what the key before it posted.
    std::vector<plat::KeyStroke> strokes;
    strokes.reserve(keys.size());
    // Any nonzero pressed value counts as a press.
    for (const auto& [key, pressed] : keys) strokes.push_back({key, pressed != 0});
    plat::replay_key_input(strokes);
}

void CModeBase::OnSoftKey(uint32_t key, int repeat) {
    const int index = SoftKeyFromVKey(key);
    // The action is -1 when the index is outside the page or the key has none, the same marker
    // ResetKeyTables writes.
    const int act = (index >= 0 && index < kKeysPerPage) ? action(page_, index) : -1;
    if (act != -1) {
        if (!repeat) {
            if (soft_key_menu_) soft_key_menu_->SelectAndUpdate(index);
        } else if (index != last_soft_key_) {
            last_soft_key_ = index;
            repeat_count_ = 0;
        } else if (repeat_count_ < kSoftKeyRepeatMax) {
            ++repeat_count_;
        }
    } else if (!repeat) {
        last_soft_key_ = -1;
        repeat_count_ = 0;
    }
    fresh_activation_ = false;
}

void CModeBase::OnMenuKey(uint32_t key, int) {
    (void)HardMenuKeyIndex(key);
}

int CModeBase::OnEscapeKey() {
    repeat_count_ = 0;
    last_soft_key_ = -1;
    return 0;
}

void CModeBase::OnArrowKey(uint32_t, int) {
    fresh_activation_ = false;
    // Arrow presses, repeats and releases all add to the count up to kArrowRepeatMax, and
    // last_soft_key_ follows the menu's current selection.
    if (repeat_count_ < kArrowRepeatMax) ++repeat_count_;
    last_soft_key_ = GetSelectedSoftKey();
}

int CModeBase::GetRepeatStep() const {
    // The count grows the step size in tens: 0–19 gives 1 and 35 gives 3. Soft keys stop at 10, so
    // on their own they only ever reach step 1.
    const int step = repeat_count_ / kRepeatPerStep;
    return step < 1 ? 1 : step;
}

void CModeBase::ResetSoftKeySelection() {
    // The menu is redrawn only when something is highlighted, but the repeat count is reset in
    // every case.
    if (soft_key_menu_ && soft_key_menu_->GetHighlighted() >= 0) {
        soft_key_menu_->ClearHighlights();
        soft_key_menu_->Show(0, CSoftKeyMenu::kAllKeysToo);
    }
    repeat_count_ = 0;
}

void CModeBase::CommitSoftKey(int key) {
    // The index becomes VK_F1 + key and is sent as a fresh press, so the menu selection is updated
    // as if the key had been typed.
    if (key >= 0 && key < kKeysPerPage) OnSoftKey(VK_F1 + static_cast<uint32_t>(key), 0);
}

void CModeBase::ResetKeyTables() {
    for (int p = 0; p < kPageCount; ++p) {
        parent_page_[p] = -1;
        page_help_[p] = kBlankLabel;
        for (int k = 0; k < kKeysPerPage; ++k) {
            key_link_[p][k] = -1;
            menu_caption_[p][k] = kBlankLabel;
            label_[p][k] = kBlankLabel;
            action_[p][k] = -1;
            key_help_[p][k] = kBlankLabel;
        }
    }
    spare_.fill(-1);
}

// ------------------------------------------------------------ touches

uint32_t CModeBase::KeyAt(plat::Point p) const {
    // The soft-key menu is tested first, so it wins where the two areas overlap. A point inside
    // the menu but over no child falls through to the menu-key panel. A result of 0 means no key.
    if (soft_key_menu_ && soft_key_menu_->HitTest(p)) {
        const int i = ChildAt(*soft_key_menu_, p);
        if (i >= 0) return VK_F1 + static_cast<uint32_t>(i);
    }
    if (menu_key_panel_ && menu_key_panel_->HitTest(p)) {
        const int i = ChildAt(*menu_key_panel_, p);
        if (i >= 0) return kMenuKeyFirst + static_cast<uint32_t>(i);
    }
    return 0;
}

int CModeBase::OnLeftButtonDown(uint32_t, int x, int y) {
    const plat::Point p{x, y};
    int result = 0;
    if (const uint32_t key = KeyAt(p)) {
        last_pointer_key_ = static_cast<int>(key);
        // The key is posted to the frame as a key-down, so it takes the same path as a typed key.
        // last_pointer_key_ records it so ShowPressedKey can draw it pressed.
        post_to_frame(plat::WM_KEYDOWN, key, 1);
        result = 1;
    } else if (auto* s = services()) {
        const int button = s->HitButtonRow(x, y);
        // Button-row index 0–3 maps to mode, setup, Escape and Enter; any other index posts
        // nothing.
        if (button >= 0 && button < 4) post_to_frame(plat::WM_KEYDOWN, kButtonRowKeys[button], 1);
    }
    // This check does not depend on the key above: a left press on the home widget switches to the
    // setup screen even when a key was posted too.
    if (home_widget_ && home_widget_->HitTest(p)) {
        if (auto* s = services())
            if (CModeBase* setup = s->FindScreen(kScreenSetup))
                PostCommandObject<kCmdSwitchMode>(main_frame_, setup);
    }
    return result;
}

int CModeBase::OnLeftButtonUp(uint32_t, int x, int y) {
    // The release is matched by where it happens. Releasing over a different key posts that key's
    // key-up, and releasing over no key leaves last_pointer_key_ set.
    if (const uint32_t key = KeyAt({x, y})) {
        post_to_frame(plat::WM_KEYUP, key, 1);
        last_pointer_key_ = -1;
        return 1;
    }
    if (auto* s = services()) {
        const int button = s->HitButtonRow(x, y);
        if (button >= 0 && button < 4) post_to_frame(plat::WM_KEYUP, kButtonRowKeys[button], 1);
    }
    return 0;
}

void CModeBase::ShowPressedKey() {
    // Both -1 and -2 mean there is no key to draw.
    if (last_pointer_key_ == -1 || last_pointer_key_ == -2) return;
    const auto key = static_cast<uint32_t>(last_pointer_key_);
    if (IsHardMenuKey(key)) {
        // The panel child is found by subtracting VK_F13, so F15 shows child 2.
        if (menu_key_panel_) menu_key_panel_->Show(0, static_cast<int>(key - kMenuKeyFirst));
    } else if (IsSoftKeyVKey(key)) {
        if (soft_key_menu_) soft_key_menu_->Highlight(SoftKeyFromVKey(key));
    }
}

int CModeBase::OnRightButtonDown(uint32_t, int x, int y) {
    // A right press on the home widget goes to the mode-select screen, while a left press goes to
    // setup.
    if (home_widget_ && home_widget_->HitTest({x, y})) {
        if (auto* s = services())
            if (CModeBase* home = s->FindScreen(kScreenModeSelect))
                PostCommandObject<kCmdSwitchMode>(main_frame_, home);
    }
    return 0;
}

void CModeBase::OnRightButtonUp(uint32_t, int, int) {}

// ------------------------------------------------------------ commands

void CModeBase::OnCommand32809(intptr_t lparam) {
    // lparam carries the page record. A null record only redraws the soft keys. The actions and
    // labels found are applied to the current page, with kKeysPerPage entries read from each.
    const auto* record = reinterpret_cast<const CPageRecord*>(lparam);
    if (!record) {
        ShowSoftKeys();
        return;
    }
    if (record->actions)
        for (int k = 0; k < kKeysPerPage; ++k) set_action(page_, k, record->actions[k]);
    if (record->labels && soft_key_menu_) {
        soft_key_menu_->SetTexts(record->labels, kKeysPerPage);
        soft_key_menu_->Select(0, 0, false);
    }
}

int CModeBase::SwitchToMeasurement(uint32_t code) {
    auto* s = services();
    if (!s || !s->CanSwitchMeasurement()) return 0;
    // Bits 8–15 choose the screen and bits 0–7 the measurement, so 0x0305 means screen 3,
    // measurement 5. Nothing is changed unless both are found.
    CModeBase* screen = s->FindScreen(static_cast<int>((code >> 8) & 0xFF));
    if (!screen) return 0;
    CMeasurement* measurement = screen->FindMeasurement(static_cast<intptr_t>(code & 0xFF));
    if (!measurement) return 0;
    // The measurement is made current and its kept value applied before setup_ is copied and the
    // switch is posted.
    screen->SetCurrentMeasurement(measurement, measurement->GetSetup());
    s->ApplyKeptValue(measurement);
    screen->setup_ = measurement->GetSetup();
    PostCommandObject<kCmdSwitchMode>(main_frame_, screen);
    return 1;
}

int CModeBase::OnCommand(uint32_t code, intptr_t argument) {
    // The soft-key codes such as 0x80000003 have bits 8–15 clear, so they fall through to the
    // checks below.
    if (code & 0xFF00) return SwitchToMeasurement(code);
    auto* s = services();
    for (uint32_t launch : kLaunchCodes) {
        if (code != launch) continue;
        // A launch code is passed to the frame as the argument of kCmdLaunch.
        post_to_frame(plat::WM_COMMAND, kCmdLaunch, static_cast<intptr_t>(code));
        return 1;
    }
    switch (code) {
        case kCodeShowPage53:
            page_ = kPage53;
            ShowPageTexts(kPage53);
            return 0;
        case kCodeContrast:
            // An argument outside the table names no level: nothing changes.
            if (argument < 0 || argument >= static_cast<intptr_t>(std::size(kContrastLevels)))
                return 0;
            if (s) s->SetContrast(kContrastLevels[argument]);
            return 1;
        case kCodeExit:
            // Without services the exit question cannot be asked, and that counts as No.
            if (!s || s->ShowScreenMessage(LoadResString(kExitQuestion), plat::MB_YESNO) != kIdYes)
                return 0;
            // The screen is prepared for the switch before the frame is told to close, and the
            // popup is closed last.
            PrepareScreenSwitch();
            post_to_frame(plat::WM_CLOSE, 0, 0);
            ClosePopup();
            return 1;
        case kCodeTimeDate:
            if (s) s->RunTimeDateDialog();
            // The frame is repainted after the dialog even when there are no services.
            RepaintFrame();
            return 0;
        case kCodeTools:
            post_to_frame(plat::WM_COMMAND, kCmdShowTools, 0);
            return 1;
        default:
            return 0;
    }
}
