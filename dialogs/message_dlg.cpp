#include "dialogs/message_dlg.h"

#include <algorithm>
#include <mutex>
#include <utility>
#include <vector>

#include "core/res_string.h"
#include "dialogs/dialog_services.h"
#include "platform/framework/controls.h"
#include "platform/framework/edit.h"
#include "platform/framework/message_box.h"
#include "platform/framework/system_services.h"
#include "platform/gfx/artwork.h"
#include "platform/sound/sound.h"

namespace {

// The screen the box stays on, and what it keeps clear of its edges.
constexpr int kScreenWidth = 800, kScreenMargin = 8;
// Room a list row needs beside its text: its indent on both sides and the
// list's border.
constexpr int kRowRoom = 2 * 2 + 2;
// A button's label keeps this far from the button's edges: its frame (two
// pixels with the focus) and three pixels of its face.
constexpr int kButtonTextMargin = 5;

// The control's rectangle in the dialog's client coordinates.
plat::Rect PlaceIn(const plat::CWnd& dialog, const plat::CWnd& control) {
    const plat::Rect r = control.GetWindowRect();
    plat::Point tl{r.left, r.top}, br{r.right, r.bottom};
    dialog.ScreenToClient(tl);
    dialog.ScreenToClient(br);
    return {tl.x, tl.y, br.x, br.y};
}

std::u16string BitmapRef(int id) {
    const std::string s = "#" + std::to_string(id);
    return std::u16string(s.begin(), s.end());
}

}  // namespace

CMessageDlg::CMessageDlg(plat::CWnd* parent, std::u16string text, uint32_t type,
                         std::u16string caption)
    : CDialog(IDD, parent),
      m_Text(std::move(text)),
      m_Type(type),
      m_Caption(std::move(caption)),
      m_Font(dialog_services::UiFont(dialog_services::LargeFontHeight())) {
    RegisterMessageBoxTemplates();
}

CMessageDlg::~CMessageDlg() = default;

bool CMessageDlg::yes_no() const {
    return (m_Type & plat::MB_TYPEMASK) == plat::MB_YESNO;
}

int CMessageDlg::IconFor(uint32_t type) {
    switch (type & plat::MB_ICONMASK) {
        case plat::MB_ICONHAND:
            return kStopIcon;
        case plat::MB_ICONEXCLAMATION:
            return kWarningIcon;
        case plat::MB_ICONQUESTION:
            return kQuestionIcon;
        default:
            return kInformationIcon;
    }
}

const char16_t* CMessageDlg::SoundFor(uint32_t type) {
    const uint32_t icon = type & plat::MB_ICONMASK;
    return icon == plat::MB_ICONHAND || icon == plat::MB_ICONEXCLAMATION ? kCriticalSound
                                                                         : kQuestionSound;
}

bool CMessageDlg::OnInitDialog() {
    CDialog::OnInitDialog();
    m_EscapeDown = false;
    if (m_Font) {
        for (int id : {kText, kYes, kNo, kOk})
            if (auto* c = GetDlgItem(id)) c->SetFont(m_Font, true);
    }
    if (auto* t = GetDlgItem(kText)) t->SetWindowText(m_Text);
    ShowNames();
    FitWidth();
    EvenLines();
    if (!m_Caption.empty()) SetWindowText(m_Caption);
    auto* yes = GetDlgItem(kYes);
    auto* no = GetDlgItem(kNo);
    auto* ok = GetDlgItem(kOk);
    if ((m_Type & plat::MB_TYPEMASK) == plat::MB_OK) {
        if (yes) yes->ShowWindow(plat::SW_HIDE);
        if (no) no->ShowWindow(plat::SW_HIDE);
        if (ok) {
            ok->SetWindowText(LoadResString(kOkLabel));
            ok->ShowWindow(plat::SW_SHOW);
            ok->SetFocus();
        }
    } else if (yes_no()) {
        if (ok) ok->ShowWindow(plat::SW_HIDE);
        if (yes) {
            yes->SetWindowText(LoadResString(kYesLabel));
            yes->ShowWindow(plat::SW_SHOW);
        }
        if (no) {
            no->SetWindowText(LoadResString(kNoLabel));
            no->ShowWindow(plat::SW_SHOW);
        }
        if (yes) yes->SetFocus();
    }
    if ((m_Type & plat::MB_TYPEMASK) == plat::MB_OK || yes_no()) FitButtons();
    KeepClearOfInputPanel();
    const int shown = IconFor(m_Type);
    for (int id : {kStopIcon, kWarningIcon, kQuestionIcon, kInformationIcon})
        if (auto* icon = GetDlgItem(id))
            icon->ShowWindow(id == shown ? plat::SW_SHOW : plat::SW_HIDE);
    // The box shows once its sound has ended.
    plat::play_sound(SoundFor(m_Type), plat::SND_FILENAME | plat::SND_SYNC);
    return false;
}

// With names, the text keeps the top two lines of its place and the list
// of names takes the rest; the arrows and the wheel scroll it.
void CMessageDlg::ShowNames() {
    auto* text = GetDlgItem(kText);
    if (m_Names.empty() || !text) return;
    const plat::Rect place = PlaceIn(*this, *text);
    const int lines = 2 * (m_Font ? m_Font.text_extent(u"Ag").cy : 16);
    text->MoveWindow({place.left, place.top, place.right, place.top + lines});
    if (!m_NameList.Create(
            plat::WS_CHILD | plat::WS_VISIBLE | plat::WS_BORDER | plat::LBS_NOINTEGRALHEIGHT,
            {place.left, place.top + lines + 2, place.right, place.bottom}, this, kNames))
        return;
    if (m_Font) m_NameList.SetFont(m_Font, true);
    for (const std::u16string& name : m_Names) m_NameList.AddString(name);
    m_NameList.SetCurSel(0);
}

// A word of the text or a name wider than its control widens the box, as
// far as the screen allows, so that no name is cut; the box stays centred.
void CMessageDlg::FitWidth() {
    auto* text = GetDlgItem(kText);
    if (!text || !m_Font) return;
    int need = 0;
    const int text_width = text->GetClientRect().width();
    size_t start = 0;
    while (start <= m_Text.size()) {
        const size_t end = std::min(m_Text.find_first_of(u" \r\n", start), m_Text.size());
        const auto word = std::u16string_view(m_Text).substr(start, end - start);
        need = std::max(need, m_Font.text_extent(word).cx - text_width);
        start = end + 1;
    }
    if (m_NameList.exists()) {
        const int list_width = m_NameList.GetWindowRect().width();
        for (const std::u16string& name : m_Names)
            need = std::max(need, m_Font.text_extent(name).cx + kRowRoom - list_width);
    }
    const plat::Rect box = GetWindowRect();
    const int grow = std::min(need, kScreenWidth - 2 * kScreenMargin - box.width());
    if (grow <= 0) return;
    const int left = (kScreenWidth - box.width() - grow) / 2;
    MoveWindow({left, box.top, left + box.width() + grow, box.bottom});
    for (int id : {kText, kNames}) {
        plat::CWnd* c =
            id == kNames ? (m_NameList.exists() ? &m_NameList : nullptr) : GetDlgItem(id);
        if (!c) continue;
        const plat::Rect r = PlaceIn(*this, *c);
        c->MoveWindow({r.left, r.top, r.right + grow, r.bottom});
    }
    // The buttons and the icon keep their places against the middle and
    // the left edge.
    for (int id : {kYes, kOk, kNo}) {
        if (auto* b = GetDlgItem(id)) {
            const plat::Rect r = PlaceIn(*this, *b);
            b->MoveWindow({r.left + grow / 2, r.top, r.right + grow / 2, r.bottom});
        }
    }
}

// A text that wraps keeps its number of lines but takes the narrowest width
// that holds it in them, its control narrowed about its middle: the lines
// come out even, and the last is no lone character where more can join it.
void CMessageDlg::EvenLines() {
    auto* text = GetDlgItem(kText);
    if (!text || !m_Font) return;
    const plat::Rect place = PlaceIn(*this, *text);
    plat::Bitmap surface = plat::Bitmap::create(1, 1);
    plat::Dc dc(surface);
    dc.select_font(m_Font);
    // The lines' height at a width, or none where a word would stand out.
    const auto height = [&](int width) {
        plat::Rect r{0, 0, width, 0};
        dc.draw_text(m_Text, r,
                     plat::DT_CENTER | plat::DT_WORDBREAK | plat::DT_NOPREFIX | plat::DT_CALCRECT);
        return r.width() > width ? -1 : r.height();
    };
    const int full = place.width();
    const int lines = height(full);
    if (lines <= m_Font.text_extent(u"Ag").cy) return;
    // Narrower never takes fewer lines: the least width that keeps them.
    int low = 0, high = full;  // `high` keeps the lines, `low` does not
    while (low + 1 < high) {
        const int mid = (low + high) / 2;
        (height(mid) == lines ? high : low) = mid;
    }
    if (high == full) return;
    const int left = place.left + (full - high) / 2;
    text->MoveWindow({left, place.top, left + high, place.bottom});
}

// A button whose label would reach its frame widens about its middle, so
// that the label keeps clear of the frame on both sides; two buttons side by
// side move apart as far as they grow.
void CMessageDlg::FitButtons() {
    if (!m_Font) return;
    std::vector<std::pair<plat::CWnd*, int>> grow;  // shown buttons, left to right
    const bool ok = (m_Type & plat::MB_TYPEMASK) == plat::MB_OK;
    for (int id : ok ? std::vector<int>{kOk} : std::vector<int>{kYes, kNo}) {
        plat::CWnd* b = GetDlgItem(id);
        if (!b) continue;
        const int need = m_Font.text_extent(b->GetWindowText()).cx + 2 * kButtonTextMargin;
        grow.emplace_back(b, std::max(0, need - PlaceIn(*this, *b).width()));
    }
    // The pair keeps its middle: the left one grows to the left, the right
    // one to the right, a single one to both sides.
    for (size_t i = 0; i < grow.size(); ++i) {
        const auto& [button, extra] = grow[i];
        if (extra == 0) continue;
        const plat::Rect r = PlaceIn(*this, *button);
        const int left = grow.size() == 1 ? extra / 2 : (i == 0 ? extra : 0);
        button->MoveWindow({r.left - left, r.top, r.right + extra - left, r.bottom});
    }
}

// The on-screen character panel stays on top of every window: a box that
// would reach under it moves up into the part of the screen it leaves free,
// so that the text and the buttons show.
void CMessageDlg::KeepClearOfInputPanel() {
    constexpr uint32_t kPanelShown = 1;
    plat::SipInfo info;
    if (!plat::sip_get_info(&info) || !(info.flags & kPanelShown)) return;
    const plat::Rect free = info.visible_desktop;
    const plat::Rect box = GetWindowRect();
    if (box.bottom <= free.bottom) return;
    const int top = std::max(free.top, free.bottom - box.height());
    MoveWindow({box.left, top, box.right, top + box.height()});
}

bool CMessageDlg::PreTranslateMessage(const plat::Message& msg) {
    if (msg.message == plat::WM_KEYDOWN || msg.message == plat::WM_KEYUP) {
        const auto key = static_cast<uint32_t>(msg.wparam);
        if (key == plat::VK_ESCAPE) {
            if (msg.message == plat::WM_KEYDOWN) m_EscapeDown = true;
            if (m_EscapeDown) EndDialog(plat::IDCANCEL);
            return true;
        }
        if (msg.message == plat::WM_KEYDOWN) {
            // The arrows walk the list of names, whichever control has the
            // focus.
            if (m_NameList.exists() && (key == plat::VK_UP || key == plat::VK_DOWN)) {
                const int row = m_NameList.GetCurSel() + (key == plat::VK_UP ? -1 : 1);
                if (row >= 0 && row < m_NameList.GetCount()) m_NameList.SetCurSel(row);
                return true;
            }
            if (yes_no() && (key == plat::VK_LEFT || key == plat::VK_RIGHT)) {
                if (auto* b = GetDlgItem(key == plat::VK_LEFT ? kYes : kNo)) b->SetFocus();
                return true;
            }
            if (key == plat::VK_RETURN) {
                plat::CWnd* focus = plat::CWnd::GetFocus();
                if (focus && focus == GetDlgItem(kYes)) {
                    EndDialog(plat::IDYES);
                } else if (focus && focus == GetDlgItem(kNo)) {
                    EndDialog(plat::IDNO);
                } else if (focus && focus == GetDlgItem(kOk)) {
                    EndDialog(plat::IDOK);
                } else {
                    return CDialog::PreTranslateMessage(msg);
                }
                return true;
            }
        }
    }
    return CDialog::PreTranslateMessage(msg);
}

bool CMessageDlg::OnCommand(uintptr_t wparam, intptr_t lparam) {
    if (plat::hiword(wparam) == plat::BN_CLICKED) {
        switch (plat::loword(wparam)) {
            case kYes:
                EndDialog(plat::IDYES);
                return true;
            case kNo:
                EndDialog(plat::IDNO);
                return true;
            case kOk:
                EndDialog(plat::IDOK);
                return true;
            default:
                break;
        }
    }
    return CDialog::OnCommand(wparam, lparam);
}

void RegisterMessageBoxTemplates() {
    static std::once_flag once;
    std::call_once(once, [] {
        using namespace plat;
        DialogTemplate box;
        box.id = CMessageDlg::IDD;
        box.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER;
        box.cx = 270;
        box.cy = 133;
        box.font_face = u"SC_Song";
        box.point_size = 8;
        const uint32_t icon = SS_BITMAP | SS_CENTERIMAGE;
        box.items = {
            {"STATIC", u"", CMessageDlg::kText, SS_CENTER, 50, 7, 210, 85},
            {"BUTTON", u"", CMessageDlg::kYes, BS_PUSHBUTTON | WS_TABSTOP, 103, 102, 25, 21},
            {"BUTTON", u"", CMessageDlg::kOk, BS_DEFPUSHBUTTON | WS_TABSTOP, 129, 102, 25, 21},
            {"BUTTON", u"", CMessageDlg::kNo, BS_PUSHBUTTON | WS_TABSTOP, 155, 102, 26, 21},
            {"STATIC", BitmapRef(kStopIconBitmap), CMessageDlg::kStopIcon, icon, 7, 49, 32, 35},
            {"STATIC", BitmapRef(kInformationIconBitmap), CMessageDlg::kInformationIcon, icon, 7,
             50, 32, 35},
            {"STATIC", BitmapRef(kWarningIconBitmap), CMessageDlg::kWarningIcon, icon, 7, 52, 32,
             35},
            {"STATIC", BitmapRef(kQuestionIconBitmap), CMessageDlg::kQuestionIcon, icon, 7, 54, 32,
             35},
        };
        register_dialog_template(box);
    });
}
