/*
 * Implements the report-style list and its header strip. The header keeps one item per column
 * (width, format, text), lays the items out left to right by summing widths, paints plain items
 * itself and hands owner-drawn ones to DrawItem, and tracks the pressed item from button down to
 * button up to raise a column click on the list. The list keeps rows of per-column texts, item
 * data and state bits. OnCreate links the header back to the list and creates it as a child across
 * the top. Painting takes each cell's x extent and justification from the header, so columns and
 * row texts stay in step through InsertColumn.
 */
#include "platform/framework/list_ctrl.h"

#include <algorithm>
#include <mutex>

#include "platform/framework/controls.h"
#include "platform/framework/dialog.h"
#include "platform/framework/edit.h"
#include "platform/window/messages.h"

namespace plat {

namespace {
// Pixels added to the font height: the header is 6 taller than its text and each row 4 taller, so
// a 13-pixel font gives a 19-pixel header and 17-pixel rows.
constexpr int kHeaderPadding = 6;
constexpr int kListRowPadding = 4;
constexpr int kDefaultColumnWidth = 80;
// The list's class name is also the one a template names to get a CListCtrl built by
// register_list_view_control's factory.
constexpr const char* kListClass = "SysListView32";
constexpr const char* kHeaderClass = "SysHeader32";
constexpr COLORREF kListBackground = RGB(255, 255, 255);
constexpr COLORREF kGridColor = RGB(0xD0, 0xD0, 0xD0);

Font font_of(const CWnd& w) {
    return control_font(&w);
}

// Maps a header format's justification bits to a draw_text alignment; anything neither right nor
// center, including both bits set (0x0003), draws left.
uint32_t justify(int fmt) {
    switch (fmt & HDF_JUSTIFYMASK) {
        case HDF_RIGHT:
            return DT_RIGHT;
        case HDF_CENTER:
            return DT_CENTER;
        default:
            return DT_LEFT;
    }
}
}  // namespace

// Only the four control colours are known here; any other index answers black.
COLORREF GetSysColor(int index) {
    switch (index) {
        case COLOR_BTNFACE:
            return kControlFace;
        case COLOR_BTNSHADOW:
            return RGB(0x80, 0x80, 0x80);
        case COLOR_BTNHIGHLIGHT:
            return RGB(0xFF, 0xFF, 0xFF);
        case COLOR_ACTIVEBORDER:
            return kControlFrame;
        default:
            return RGB(0, 0, 0);
    }
}

// --- CHeaderCtrl -------------------------------------------------------------

bool CHeaderCtrl::GetItem(int index, HDITEM* item) const {
    // Fails on an index out of range or a null item; only the fields the caller's mask asks for
    // are written, the rest of *item is left as it was.
    if (index < 0 || index >= GetItemCount() || !item) return false;
    const HDITEM& h = items_[static_cast<size_t>(index)];
    if (item->mask & HDI_WIDTH) item->cxy = h.cxy;
    if (item->mask & HDI_FORMAT) item->fmt = h.fmt;
    if (item->mask & HDI_TEXT) item->text = h.text;
    return true;
}

bool CHeaderCtrl::SetItem(int index, const HDITEM& item) {
    if (index < 0 || index >= GetItemCount()) return false;
    HDITEM& h = items_[static_cast<size_t>(index)];
    // A negative width is stored as zero so the summed offsets in GetItemRect never run backwards.
    if (item.mask & HDI_WIDTH) h.cxy = std::max(0, item.cxy);
    if (item.mask & HDI_FORMAT) h.fmt = item.fmt;
    if (item.mask & HDI_TEXT) h.text = item.text;
    // The list repaints too, because it draws its cells from the header's widths and formats.
    if (exists()) Invalidate();
    if (list_ && list_->exists()) list_->Invalidate();
    return true;
}

Rect CHeaderCtrl::GetItemRect(int index) const {
    if (index < 0 || index >= GetItemCount()) return {};
    // The left edge is the sum of the widths before the item: widths 80, 50, 120 put item 2 at x
    // 130 to 250. The height is the header's whole client height; an index out of range gives an
    // empty rectangle.
    int x = 0;
    for (int i = 0; i < index; ++i) x += items_[static_cast<size_t>(i)].cxy;
    return {x, 0, x + items_[static_cast<size_t>(index)].cxy, client_rect().height()};
}

int CHeaderCtrl::ItemAt(Point p) const {
    for (int i = 0; i < GetItemCount(); ++i)
        if (GetItemRect(i).contains(p)) return i;
    return -1;
}

void CHeaderCtrl::DrawItem(const DRAWITEMSTRUCT&) {}

void CHeaderCtrl::DrawPlainItem(Dc& dc, int index) const {
    const HDITEM& h = items_[static_cast<size_t>(index)];
    Rect r = GetItemRect(index);
    dc.fill_rect(r, GetSysColor(COLOR_BTNFACE));
    dc.frame_rect(r, Brush::solid(GetSysColor(COLOR_BTNSHADOW)));
    Rect t = r.inflate(-CListCtrl::kTextInset, 0);
    dc.set_bk_mode(TRANSPARENT);
    dc.draw_text(h.text, t, justify(h.fmt) | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
}

void CHeaderCtrl::OnPaint() {
    CPaintDC pdc(this);
    Dc& dc = pdc.dc();
    // The whole client area is filled first so the strip right of the last column is painted as
    // well.
    dc.fill_rect(client_rect(), GetSysColor(COLOR_BTNFACE));
    dc.select_font(font_of(*this));
    for (int i = 0; i < GetItemCount(); ++i) {
        if (!(items_[static_cast<size_t>(i)].fmt & HDF_OWNERDRAW)) {
            DrawPlainItem(dc, i);
            continue;
        }
        DRAWITEMSTRUCT dis;
        dis.itemID = i;
        // The pressed item is passed as ODS_SELECTED so an owner draw can show it pushed in.
        dis.itemState = (i == pressed_) ? ODS_SELECTED : 0;
        dis.hDC = &dc;
        dis.rcItem = GetItemRect(i);
        // The clip is saved and restored around DrawItem so a clip set by an owner draw does not
        // cut off the items painted after it.
        const Rect old_clip = dc.clip();
        DrawItem(dis);
        dc.set_clip(old_clip);
    }
}

void CHeaderCtrl::OnLButtonDown(uint32_t, Point p) {
    // Records the item under the press (-1 between or past items) and captures the mouse so the
    // release comes back here even off the header.
    pressed_ = ItemAt(p);
    SetCapture();
    Invalidate();
}

void CHeaderCtrl::OnLButtonUp(uint32_t, Point p) {
    // pressed_ is cleared before the repaint so the item shows released; a click counts only when
    // the release lands on the item the press started on, and it goes to the list's OnColumnClick
    // rather than to the header's parent.
    const int pressed = pressed_;
    pressed_ = -1;
    if (GetCapture() == this) release_capture();
    Invalidate();
    if (pressed >= 0 && pressed == ItemAt(p) && list_) {
        NMLISTVIEW info;
        info.code = LVN_COLUMNCLICK;
        info.idFrom = list_->GetDlgCtrlID();
        info.iSubItem = pressed;
        list_->OnColumnClick(info);
    }
}

// --- CListCtrl -----------------------------------------------------------------

CListCtrl::CListCtrl() : header_(&own_header_) {}

CListCtrl::~CListCtrl() = default;

bool CListCtrl::Create(uint32_t style, const Rect& r, CWnd* parent, int id) {
    // Registration comes first so the class exists on the first Create; WS_CHILD is always added
    // to the caller's style.
    register_list_view_control();
    return CWnd::Create(kListClass, u"", style | WS_CHILD, r, parent, id);
}

void register_list_view_control() {
    // call_once keeps the registration to a single run even when several threads create lists at
    // once.
    static std::once_flag once;
    std::call_once(once, [] {
        register_window_class({kListClass, CS_DBLCLKS, std::nullopt});
        register_window_class({kHeaderClass, 0, std::nullopt});
        register_control_class(kListClass, [] { return std::make_unique<CListCtrl>(); });
    });
}

int CListCtrl::RowHeight() const {
    return font_of(*this).metrics().height + kListRowPadding;
}

int CListCtrl::HeaderHeight() const {
    return font_of(*this).metrics().height + kHeaderPadding;
}

int CListCtrl::OnCreate(const CreateParams* params) {
    if (CWnd::OnCreate(params) == -1) return -1;
    // The back link is set before the header is created so its clicks can reach this list; a
    // header that already exists is kept as it is, neither resized nor given this list's font.
    header_->list_ = this;
    if (!header_->exists()) {
        // The header spans the list's client width at the top; rows are painted starting below its
        // height.
        const Rect r{0, 0, client_rect().width(), HeaderHeight()};
        if (!header_->Create(kHeaderClass, u"", WS_CHILD | WS_VISIBLE, r, this, 0)) return -1;
        header_->SetFont(font_of(*this), false);
    }
    return 0;
}

int CListCtrl::InsertColumn(int column, std::u16string_view heading, int format, int width) {
    // Any index up to the column count is accepted, so column equal to the count appends.
    if (column < 0 || column > ColumnCount()) return -1;
    HDITEM item;
    item.text = std::u16string(heading);
    // Only LVCFMT_RIGHT and LVCFMT_CENTER are mapped; any other format is left-justified, and a
    // negative width means 80 pixels.
    item.fmt = format == LVCFMT_RIGHT ? HDF_RIGHT : format == LVCFMT_CENTER ? HDF_CENTER : HDF_LEFT;
    item.cxy = width >= 0 ? width : kDefaultColumnWidth;
    header_->items_.insert(header_->items_.begin() + column, item);
    // Rows that already hold a text at or past the new column get an empty text there, so texts
    // {a, b, c} become {a, "", b, c} for column 1; a shorter row such as {a} is left alone, since
    // missing texts read as empty.
    for (Row& r : rows_)
        if (static_cast<int>(r.texts.size()) > column)
            r.texts.insert(r.texts.begin() + column, std::u16string());
    if (exists()) Invalidate();
    return column;
}

int CListCtrl::InsertItem(int index, std::u16string_view text) {
    // Negative indexes are refused; an index past the end appends, and the answer is where the row
    // went, so inserting at 10 into 3 rows answers 3.
    if (index < 0) return -1;
    index = std::min(index, GetItemCount());
    Row row;
    row.texts.emplace_back(text);
    rows_.insert(rows_.begin() + index, std::move(row));
    if (exists()) Invalidate();
    return index;
}

bool CListCtrl::SetItemText(int item, int sub_item, std::u16string_view text) {
    if (item < 0 || item >= GetItemCount() || sub_item < 0) return false;
    auto& texts = rows_[static_cast<size_t>(item)].texts;
    // A sub-item past the row's texts grows the row with empty texts: setting sub-item 3 of a
    // one-text row leaves sub-items 1 and 2 empty.
    if (static_cast<int>(texts.size()) <= sub_item) texts.resize(static_cast<size_t>(sub_item) + 1);
    texts[static_cast<size_t>(sub_item)] = std::u16string(text);
    if (exists()) Invalidate();
    return true;
}

std::u16string CListCtrl::GetItemText(int item, int sub_item) const {
    // Rows or sub-items out of range, and sub-items never set, all answer an empty string.
    if (item < 0 || item >= GetItemCount() || sub_item < 0) return {};
    const auto& texts = rows_[static_cast<size_t>(item)].texts;
    return sub_item < static_cast<int>(texts.size()) ? texts[static_cast<size_t>(sub_item)]
                                                     : std::u16string();
}

bool CListCtrl::SetItemData(int item, uintptr_t data) {
    if (item < 0 || item >= GetItemCount()) return false;
    rows_[static_cast<size_t>(item)].data = data;
    return true;
}

uintptr_t CListCtrl::GetItemData(int item) const {
    // A row out of range answers 0, the same as data set to 0.
    if (item < 0 || item >= GetItemCount()) return 0;
    return rows_[static_cast<size_t>(item)].data;
}

bool CListCtrl::DeleteItem(int item) {
    if (item < 0 || item >= GetItemCount()) return false;
    rows_.erase(rows_.begin() + item);
    if (exists()) Invalidate();
    return true;
}

bool CListCtrl::DeleteAllItems() {
    rows_.clear();
    if (exists()) Invalidate();
    return true;
}

bool CListCtrl::SortItems(CompareFunc compare, uintptr_t param) {
    if (!compare) return false;
    // The callback sees only item data and must order it consistently, negative meaning a before
    // b; stable_sort keeps rows that compare equal in their previous order.
    std::stable_sort(rows_.begin(), rows_.end(), [&](const Row& a, const Row& b) {
        return compare(a.data, b.data, param) < 0;
    });
    if (exists()) Invalidate();
    return true;
}

void CListCtrl::OnColumnClick(const NMLISTVIEW& info) {
    // The parent gets the control id as wparam and the address of the caller's NMLISTVIEW as
    // lparam.
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_NOTIFY, static_cast<uintptr_t>(GetDlgCtrlID()),
                            reinterpret_cast<intptr_t>(&info));
}

void CListCtrl::OnPaint() {
    CPaintDC pdc(this);
    Dc& dc = pdc.dc();
    const Rect client = client_rect();
    dc.fill_rect(client, kListBackground);
    const Font font = font_of(*this);
    dc.select_font(font);
    dc.set_bk_mode(TRANSPARENT);
    const int line = RowHeight();
    // The first shown row sits just under the header strip.
    int y = HeaderHeight();
    // The highlight is drawn only while the list has the focus or has LVS_SHOWSELALWAYS.
    const bool show_selection = ShowsSelection();
    // The DC's text colour is kept so rows after a selected row go back to it.
    const COLORREF text_color = dc.text_color();
    // Painting starts at the top row and stops at the first row whose top is at or below the
    // client bottom, so a partly shown last row is drawn: header 19, rows 17, bottom 100 paints
    // rows at 19, 36, 53, 70 and 87.
    for (size_t i = static_cast<size_t>(std::max(0, top_)); i < rows_.size(); ++i) {
        const Row& row = rows_[i];
        if (y >= client.bottom) break;
        const bool selected = show_selection && (row.state & LVIS_SELECTED);
        // The highlight stops one pixel short so the grid line drawn in the row's last pixel row
        // stays visible.
        if (selected) dc.fill_rect({0, y, client.right, y + line - 1}, kSelectionBack);
        dc.set_text_color(selected ? kSelectionText : text_color);
        for (int c = 0; c < ColumnCount(); ++c) {
            // Cells take their x extent from the header's item rectangles, which line up because
            // the header sits at x 0 of the list.
            const Rect cell = header_->GetItemRect(c);
            Rect t{cell.left + kTextInset, y, cell.right - kTextInset, y + line};
            // A row with fewer texts than columns shows empty cells.
            const std::u16string text =
                c < static_cast<int>(row.texts.size()) ? row.texts[static_cast<size_t>(c)] : u"";
            dc.draw_text(text, t,
                         justify(header_->items_[static_cast<size_t>(c)].fmt) | DT_VCENTER |
                             DT_SINGLELINE | DT_NOPREFIX);
        }
        y += line;
        dc.fill_rect({0, y - 1, client.right, y}, kGridColor);
    }
}

}  // namespace plat
