/*
 * Implements the two dialog bases. CInstrumentDlg builds its fonts at construction and fetches the
 * screen's soft-key and menu-key bars in OnInitDialog. CSoftKeyDlg sees keys on two paths:
 * PreTranslateMessage catches those for the dialog or its controls before dispatch, and WindowProc
 * handles those sent to the dialog window through OnKeyDownMsg and OnKeyUpMsg, both ending in the
 * overridable OnKeyDown and OnKeyUp. A capture watch, started in OnInitDialog and stopped on OK,
 * Cancel or close, decides on each timer tick whether the dialog holds the pointer, so that KeyAt
 * can turn taps on the bars into posted key messages.
 */
#include "dialogs/instrument_dlg.h"

#include "core/keys.h"
#include "dialogs/dialog_services.h"
#include "platform/window/message_loop.h"
#include "platform/window/messages.h"
#include "widgets/readout_box.h"
#include "widgets/soft_key_menu.h"

namespace {

// The index of the bar's key at a point of the bar owner's client area, -1
// for none.
int HitKey(const CWidgetGroup* bar, plat::Point p) {
    // A null bar, as before OnInitDialog fetches it, gives -1; testing the bar's own bounds first
    // skips the child loop for points elsewhere.
    if (!bar || !bar->HitTest(p)) return -1;
    for (int i = 0; i < bar->GetCount(); ++i)
        if (const IGroupChild* c = bar->GetChild(i); c && c->HitTest(p)) return i;
    return -1;
}

}  // namespace

CInstrumentDlg::CInstrumentDlg(int idd, plat::CWnd* parent)
    : CDialog(idd, parent),
      m_pParent(parent),
      m_SmallFont(dialog_services::UiFont(dialog_services::SmallFontWeight())),
      m_LargeFont(dialog_services::UiFont(dialog_services::LargeFontHeight())),
      m_LargeFont2(dialog_services::UiFont(dialog_services::LargeFontHeight())) {}

CInstrumentDlg::~CInstrumentDlg() = default;

bool CInstrumentDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_pSoftKeys = dialog_services::SoftKeyBar();
    m_pMenuKeys = dialog_services::MenuKeyBar();
    return true;
}

// Marking the capture as held and then releasing it once drops any capture the dialog has at start
// and leaves m_bCaptureReleased true; the first tick, 250 ms later, decides whether to take it.
bool CSoftKeyDlg::OnInitDialog() {
    CInstrumentDlg::OnInitDialog();
    m_bCaptureReleased = false;
    ReleaseCaptureOnce();
    SetTimer(kCaptureTimer, kCapturePeriodMs);
    return true;
}

// The flag makes repeat calls do nothing, and the capture is released only when this dialog holds
// it, so one taken by another window stays.
void CSoftKeyDlg::ReleaseCaptureOnce() {
    if (m_bCaptureReleased) return;
    if (GetCapture() == this) plat::release_capture();
    m_bCaptureReleased = true;
}

void CSoftKeyDlg::StopCaptureWatch() {
    ReleaseCaptureOnce();
    KillTimer(kCaptureTimer);
}

void CSoftKeyDlg::OnTimer(uintptr_t id) {
    if (id != kCaptureTimer) {
        CInstrumentDlg::OnTimer(id);
        return;
    }
    KillTimer(kCaptureTimer);
    const plat::Rect client = GetClientRect();
    plat::Point p = plat::get_cursor_pos();
    ScreenToClient(p);
    // The point is tested as is and shifted down by kCaptionStrip, so up to 30 pixels above the
    // client area counts as inside: with the client top at 0, a point at y = -20 tests as 10 and
    // releases the capture. Outside, the capture is taken only after a release, once rather than
    // on every tick.
    if (client.contains(p) || client.contains({p.x, p.y + kCaptionStrip})) {
        ReleaseCaptureOnce();
    } else if (m_bCaptureReleased) {
        SetCapture();
        m_bCaptureReleased = false;
    }
    SetTimer(kCaptureTimer, kCapturePeriodMs);
}

void CSoftKeyDlg::OnOK() {
    StopCaptureWatch();
    EndDialog(plat::IDOK);
}

void CSoftKeyDlg::OnCancel() {
    StopCaptureWatch();
    EndDialog(plat::IDCANCEL);
}

bool LeaveForScreenKey(const plat::CDialog& dlg, const plat::Message& msg,
                       const std::function<void()>& cancel) {
    if (!dlg.IsModal() || (msg.message != plat::WM_KEYDOWN && msg.message != plat::WM_KEYUP))
        return false;
    const uint32_t key = KeypadKey(static_cast<uint32_t>(msg.wparam), plat::key_message_shift(msg));
    if (!IsScreenPageKey(key)) return false;
    // The press is swallowed; on the release the dialog is cancelled first and then a whole press
    // and release of the key is replayed, so the screen receives the key again.
    if (msg.message == plat::WM_KEYUP) {
        cancel();
        plat::replay_key_input({{key, true}, {key, false}});
    }
    return true;
}

bool CSoftKeyDlg::PreTranslateMessage(const plat::Message& msg) {
    // Checked before OnKeyDown so that a subclass handling the key cannot keep a screen key inside
    // the dialog.
    if (LeaveForScreenKey(*this, msg, [this] { OnCancel(); })) return true;
    const auto key = static_cast<uint32_t>(msg.wparam);
    const auto repeat = plat::key_repeat(msg.lparam);
    switch (msg.message) {
        case plat::WM_KEYDOWN:
            if (OnKeyDown(key, repeat, 0u)) return true;
            // Enter and Escape for one of the controls act on the dialog:
            // the press does nothing.
            if (IsEndKey(key) && msg.window != static_cast<const plat::Window*>(this)) return true;
            break;
        case plat::WM_KEYUP:
            if (OnKeyUp(key, repeat, 0u)) return true;
            // Enter and Escape released on the dialog window itself go on to WindowProc, where
            // OnKeyUpMsg ends the dialog; here only those on a control are taken.
            if (IsEndKey(key) && msg.window != static_cast<const plat::Window*>(this)) {
                if (key == plat::VK_RETURN) {
                    OnOK();
                } else {
                    OnCancel();
                }
                return true;
            }
            break;
        case plat::WM_MOUSEWHEEL:
            if (OnWheel(plat::get_wheel_delta(msg.wparam))) return true;
            break;
        case plat::WM_PAINT:
            // The dialog keeps the keyboard: it takes the focus back from a
            // window outside it (one of its controls may keep it), unless a
            // box over it has disabled it.
            if (!HoldsFocus() && exists() && IsWindowVisible() && IsWindowEnabled()) SetFocus();
            break;
        default:
            break;
    }
    return CInstrumentDlg::PreTranslateMessage(msg);
}

bool CSoftKeyDlg::IsEndKey(uint32_t key) {
    return key == plat::VK_RETURN || key == plat::VK_ESCAPE;
}

bool CSoftKeyDlg::HoldsFocus() const {
    return plat::focus_within(this);
}

bool CSoftKeyDlg::OnKeyDown(uint32_t key, uint16_t, uint32_t) {
    if (IsSoftKeyVKey(key)) return OnSoftKey(SoftKeyFromVKey(key), true);
    // VK_LEFT..VK_DOWN are the four arrow keys; only their presses reach OnArrow, and their
    // releases are not handled.
    if (key >= plat::VK_LEFT && key <= plat::VK_DOWN) return OnArrow(key, true);
    return false;
}

bool CSoftKeyDlg::OnKeyUp(uint32_t key, uint16_t, uint32_t) {
    if (IsSoftKeyVKey(key)) return OnSoftKey(SoftKeyFromVKey(key), false);
    return false;
}

void CSoftKeyDlg::OnFocus(plat::WindowHandle) {
    Default();
}

bool CSoftKeyDlg::OnSoftKey(int, bool) {
    return false;
}

bool CSoftKeyDlg::OnArrow(uint32_t, bool) {
    return false;
}

bool CSoftKeyDlg::OnWheel(int) {
    return false;
}

void CSoftKeyDlg::OnKeyDownMsg(uint32_t key, uint16_t repeat, uint32_t flags) {
    OnKeyDown(key, repeat, flags);
    // Default runs whatever OnKeyDown answered, except for Enter and Escape, which act only on
    // their release in OnKeyUpMsg.
    if (key == plat::VK_RETURN || key == plat::VK_ESCAPE) return;
    Default();
}

void CSoftKeyDlg::OnKeyUpMsg(uint32_t key, uint16_t repeat, uint32_t flags) {
    OnKeyUp(key, repeat, flags);
    if (key == plat::VK_RETURN) {
        OnOK();
    } else if (key == plat::VK_ESCAPE) {
        OnCancel();
    } else {
        Default();
    }
}

uint32_t CSoftKeyDlg::KeyAt(plat::Point client) const {
    // The bars lie in the owner's (else the parent's) client area, so the tap goes from the
    // dialog's client coordinates through the screen into the owner's.
    const plat::CWnd* owner = GetOwner() ? GetOwner() : GetParent();
    if (!owner || !plat::is_window(owner)) return 0;
    const plat::Point p = owner->screen_to_client(client_to_screen(client));
    // The soft keys are tried first, then the menu keys, then the link query; a tap on the third
    // soft key gives index 2 and so VKeyFromSoftKey(2).
    if (int i = HitKey(m_pSoftKeys, p); i >= 0) return VKeyFromSoftKey(i);
    if (int i = HitKey(m_pMenuKeys, p); i >= 0) return VKeyFromHardMenuKey(i);
    uint32_t key = 0;
    if (dialog_services::QueryLinkValue(p, &key) && key) return key;
    return 0;
}

intptr_t CSoftKeyDlg::WindowProc(uint32_t msg, uintptr_t wp, intptr_t lp) {
    const auto key = static_cast<uint32_t>(wp);
    switch (msg) {
        case plat::WM_KEYDOWN:
            OnKeyDownMsg(key, plat::key_repeat(lp), plat::hiword(static_cast<uintptr_t>(lp)));
            return 0;
        case plat::WM_KEYUP:
            OnKeyUpMsg(key, plat::key_repeat(lp), plat::hiword(static_cast<uintptr_t>(lp)));
            return 0;
        case plat::WM_SETFOCUS:
            OnFocus(plat::handle_from_param(wp));
            return 0;
        case plat::WM_CLOSE:
            StopCaptureWatch();
            return CInstrumentDlg::WindowProc(msg, wp, lp);
        case plat::WM_LBUTTONDOWN:
        case plat::WM_LBUTTONUP: {
            const plat::Point p{plat::get_x_lparam(lp), plat::get_y_lparam(lp)};
            // A tap on a key is posted back as that key's press or release, so it takes the same
            // path as the keypad; other taps reach the base.
            if (const uint32_t k = KeyAt(p)) {
                PostMessage(msg == plat::WM_LBUTTONDOWN ? plat::WM_KEYDOWN : plat::WM_KEYUP, k, 0);
                return 0;
            }
            return CInstrumentDlg::WindowProc(msg, wp, lp);
        }
        default:
            return CInstrumentDlg::WindowProc(msg, wp, lp);
    }
}

void ShowSoftKeyLabels(CSoftKeyMenu* bar, std::span<const uint32_t> ids) {
    if (!bar) return;
    for (size_t i = 0; i < ids.size(); ++i)
        bar->SetKeyTextById(ids[i], static_cast<int>(i), false, false);
    bar->RedrawAll();
}
