/*
 * Gives a list box wrap-around keyboard and wheel moves, and builds a soft-key dialog around it.
 * Every move goes through MoveTo, which selects the row and sends LBN_SELCHANGE to the parent. The
 * dialog passes each WM_KEYDOWN to the list's HandleKey whichever control has the focus, hands any
 * focus it receives to the list, and ends on the release of soft key 6 or 8.
 */
#include "dialogs/list_box_dlg.h"

#include "widgets/soft_key_menu.h"

namespace {
constexpr int kSoftKeyCount = 8;
constexpr int kSelectKey = 5;  // soft key 6
constexpr int kBackKey = 7;    // soft key 8
}  // namespace

void CWrapListBox::MoveTo(int row) {
    SetCurSel(row);
    notify(plat::LBN_SELCHANGE);
}

// Each move key is consumed even with no rows, though nothing then moves. With 5 rows, Up from row
// 0 gives row 4 and Down from row 4 gives row 0. With no selection (cur is -1), Up gives the last
// row and Down the first.
bool CWrapListBox::HandleKey(uint32_t key) {
    const int n = GetCount();
    const int cur = GetCurSel();
    switch (key) {
        case plat::vk_function(4):
        case plat::VK_RIGHT:
            if (n) MoveTo(0);
            return true;
        case plat::vk_function(5):
        case plat::VK_LEFT:
            if (n) MoveTo(n - 1);
            return true;
        case plat::VK_UP:
            if (n) MoveTo(cur <= 0 ? n - 1 : cur - 1);
            return true;
        case plat::VK_DOWN:
            if (n) MoveTo(cur < 0 || cur >= n - 1 ? 0 : cur + 1);
            return true;
        default:
            return false;
    }
}

// Only keys that HandleKey leaves reach the base list box, so the base never sees the move keys.
void CWrapListBox::OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) {
    if (!HandleKey(key)) CListBox::OnKeyDown(key, repeat, flags);
}

// Only the sign of delta counts, so a large turn still moves one row. Zero or positive moves down
// and negative moves up: with 5 rows and row 4 selected, a forward turn gives row 0.
bool CWrapListBox::OnMouseWheel(uint32_t, int delta, plat::Point) {
    const int n = GetCount();
    const int cur = GetCurSel();
    if (n) {
        if (delta >= 0) {
            MoveTo(cur < 0 || cur >= n - 1 ? 0 : cur + 1);
        } else {
            MoveTo(cur <= 0 ? n - 1 : cur - 1);
        }
    }
    Default();
    return true;
}

CListBoxDlg::CListBoxDlg(int idd, plat::CWnd* parent, int list_id)
    : CSoftKeyDlg(idd, parent), m_ListId(list_id) {
    AttachControl(list_id, &m_List);
}

CListBoxDlg::~CListBoxDlg() {
    // The list goes before the soft-key part of the dialog.
    if (m_List.exists()) m_List.DestroyWindow();
}

bool CListBoxDlg::OnInitDialog() {
    CSoftKeyDlg::OnInitDialog();
    static constexpr uint32_t kLabels[kSoftKeyCount] = {kBlankLabel, kBlankLabel,  kBlankLabel,
                                                        kTopLabel,   kBottomLabel, kSelectLabel,
                                                        kBlankLabel, kBackLabel};
    ShowSoftKeyLabels(m_pSoftKeys, kLabels);
    if (m_List.exists()) m_List.SetFocus();
    return false;
}

// Keeps the list's top-left and width but sets its height to its frame plus whole rows. With rows
// of 16, a client height of 100 and a frame of 4, the height becomes 4 + 6 * 16 = 100. Nothing
// changes when no row fits.
void CListBoxDlg::FitListToWholeRows() {
    if (!m_List.exists()) return;
    const int row = m_List.GetItemHeight();
    const int inside = m_List.GetClientRect().height();
    if (row <= 0 || inside < row) return;
    const plat::Rect outer = m_List.GetWindowRect();
    plat::Point top_left{outer.left, outer.top};
    ScreenToClient(top_left);
    const int frame = outer.height() - inside;
    m_List.MoveWindow({top_left.x, top_left.y, top_left.x + outer.width(),
                       top_left.y + frame + inside / row * row});
}

void CListBoxDlg::OnOK() {
    if (m_List.GetCurSel() < 0) {
        CSoftKeyDlg::OnCancel();
        return;
    }
    CSoftKeyDlg::OnOK();
}

void CListBoxDlg::RedrawSoftKeys() {
    if (m_pSoftKeys) m_pSoftKeys->RedrawAll();
}

// A press returns false and is left to others; only the release acts. Indexes count from zero.
bool CListBoxDlg::OnSoftKey(int index, bool pressed) {
    if (pressed) return false;
    if (index == kSelectKey) {
        OnOK();
        return true;
    }
    if (index == kBackKey) {
        OnCancel();
        return true;
    }
    return false;
}

intptr_t CListBoxDlg::WindowProc(uint32_t msg, uintptr_t wp, intptr_t lp) {
    switch (msg) {
        case plat::WM_KEYDOWN:
            if (m_List.exists()) m_List.HandleKey(static_cast<uint32_t>(wp));
            return CSoftKeyDlg::WindowProc(msg, wp, lp);
        case plat::WM_SETFOCUS:
            if (m_List.exists()) {
                m_List.SetFocus();
                return 0;
            }
            return CSoftKeyDlg::WindowProc(msg, wp, lp);
        default:
            return CSoftKeyDlg::WindowProc(msg, wp, lp);
    }
}
