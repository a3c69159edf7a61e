// CListCtrl: item states, scrolling rows into view, and taps and keys on the
// rows with their notifications to the parent.
#include <algorithm>

#include "platform/framework/list_ctrl.h"

namespace plat {

// OnSetFocus and OnKillFocus repaint, so the highlight follows this test as the focus comes and
// goes.
bool CListCtrl::ShowsSelection() const {
    return focus_window() == this || (style() & LVS_SHOWSELALWAYS);
}

bool CListCtrl::SetItemState(int item, uint32_t state, uint32_t mask) {
    auto apply = [&](Row& r) { r.state = (r.state & ~mask) | (state & mask); };
    // Item -1 applies the masked state to every row, with no single-selection or single-focus
    // rule.
    if (item == -1) {
        for (Row& r : rows_) apply(r);
    } else {
        if (item < 0 || item >= GetItemCount()) return false;
        // Selecting a row of an LVS_SINGLESEL list, or focusing any row, first clears that bit on
        // all rows; clearing bits (state 0 under the mask) touches no other row.
        const bool selects = (mask & state & LVIS_SELECTED) != 0;
        const bool focuses = (mask & state & LVIS_FOCUSED) != 0;
        for (Row& r : rows_) {
            if (selects && (style() & LVS_SINGLESEL)) r.state &= ~LVIS_SELECTED;
            if (focuses) r.state &= ~LVIS_FOCUSED;  // one row has the focus
        }
        apply(rows_[static_cast<size_t>(item)]);
    }
    if (exists()) Invalidate(false);
    return true;
}

uint32_t CListCtrl::GetItemState(int item, uint32_t mask) const {
    if (item < 0 || item >= GetItemCount()) return 0;
    return rows_[static_cast<size_t>(item)].state & mask;
}

int CListCtrl::GetNextItem(int start, int flags) const {
    // Only the focused and selected bits count; LVNI_ALL wants neither, so the first row after
    // start matches. A start of -1 or lower searches from row 0, and GetNextItem(2, LVNI_SELECTED)
    // looks from row 3.
    const auto want = static_cast<uint32_t>(flags & (LVNI_FOCUSED | LVNI_SELECTED));
    for (int i = std::max(0, start + 1); i < GetItemCount(); ++i)
        if ((rows_[static_cast<size_t>(i)].state & want) == want) return i;
    return -1;
}

int CListCtrl::GetSelectedCount() const {
    return static_cast<int>(std::count_if(rows_.begin(), rows_.end(),
                                          [](const Row& r) { return r.state & LVIS_SELECTED; }));
}

int CListCtrl::GetCountPerPage() const {
    // At least 1 even when the client area is shorter than a row, with the row height kept from
    // being zero: client 100, header 19, rows 17 gives 81 / 17 = 4.
    return std::max(1, (client_rect().height() - HeaderHeight()) / std::max(1, RowHeight()));
}

bool CListCtrl::EnsureVisible(int item, bool partial_ok) {
    if (item < 0 || item >= GetItemCount()) return false;
    const int per_page = GetCountPerPage();
    // When partial_ok, a partly shown row counts as one more visible row.
    const int shown = partial_ok ? per_page + 1 : per_page;
    int top = top_;
    if (item < top) top = item;
    // Scrolling down puts the item on the last whole row: 4 per page and item 10 gives top 7.
    if (item >= top + shown) top = item - per_page + 1;
    top = std::clamp(top, 0, std::max(0, GetItemCount() - 1));
    if (top != top_) {
        top_ = top;
        if (exists()) Invalidate();
    }
    return true;
}

Rect CListCtrl::GetItemRect(int item) const {
    // There is no bounds check; rows above the top land above the header: top 5, item 3, header
    // 19, rows 17 gives y -15.
    const int y = HeaderHeight() + (item - top_) * RowHeight();
    return {0, y, client_rect().width(), y + RowHeight()};
}

int CListCtrl::HitTestRow(Point p) const {
    // Points on the header, outside the client area, or below the last row answer -1.
    if (p.y < HeaderHeight() || !client_rect().contains(p)) return -1;
    const int row = top_ + (p.y - HeaderHeight()) / std::max(1, RowHeight());
    return row < GetItemCount() ? row : -1;
}

void CListCtrl::NotifyParent(int code, int item) {
    if (CWnd* parent = GetParent()) {
        NMLISTVIEW info;
        info.code = code;
        info.idFrom = GetDlgCtrlID();
        info.iItem = item;
        parent->SendMessage(WM_NOTIFY, static_cast<uintptr_t>(info.idFrom),
                            reinterpret_cast<intptr_t>(&info));
    }
}

void CListCtrl::SelectRow(int item) {
    // A miss (-1 from HitTestRow) changes nothing, so a tap below the rows keeps the selection.
    if (item < 0 || item >= GetItemCount()) return;
    // A tap or key selects the one row (no extending selections here).
    for (Row& r : rows_) r.state &= ~(LVIS_SELECTED | LVIS_FOCUSED);
    rows_[static_cast<size_t>(item)].state |= LVIS_SELECTED | LVIS_FOCUSED;
    // Keys and taps scroll only as far as it takes for the row to show whole.
    EnsureVisible(item, false);
    Invalidate(false);
}

void CListCtrl::OnLButtonDown(uint32_t, Point p) {
    SetFocus();
    const int row = HitTestRow(p);
    SelectRow(row);
    // The parent hears NM_CLICK even for a miss, with item -1.
    NotifyParent(NM_CLICK, row);
}

void CListCtrl::OnLButtonDblClk(uint32_t, Point p) {
    NotifyParent(NM_DBLCLK, HitTestRow(p));
}

void CListCtrl::OnKeyDown(uint32_t key, uint32_t repeat, uint32_t flags) {
    // Keys move from the focused row; with none focused (-1), both Up and Down land on row 0.
    const int focused = GetNextItem(-1, LVNI_FOCUSED);
    const int n = GetItemCount();
    switch (key) {
        case VK_UP:
            if (n) SelectRow(std::max(0, focused - 1));
            return;
        case VK_DOWN:
            if (n) SelectRow(std::min(n - 1, focused + 1));
            return;
        case VK_HOME:
            if (n) SelectRow(0);
            return;
        case VK_END:
            if (n) SelectRow(n - 1);
            return;
        default:
            // Keys other than the four arrows and ends go to the base class.
            CWnd::OnKeyDown(key, repeat, flags);
    }
}

// The repaint is needed because ShowsSelection depends on the focus.
void CListCtrl::OnSetFocus(WindowHandle) {
    Invalidate(false);
    NotifyParent(NM_SETFOCUS, -1);
}

void CListCtrl::OnKillFocus(WindowHandle) {
    Invalidate(false);
    NotifyParent(NM_KILLFOCUS, -1);
}

}  // namespace plat
