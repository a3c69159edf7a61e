/*
 * Provides a report-style list control in which each row added through AddRow owns a heap
 * RowRecord, reached through the item data, holding a copy of its texts and an integer value.
 * DeleteRow, DeleteAllRows, OnDestroy and the destructor free these records. Clicking a header
 * column sets or flips the sort column and direction, moves CHeaderItemPainter's arrow, and sorts
 * through CompareRows, which compares the stored texts as numbers, as dd/dd/dddd dates or as plain
 * text. Column widths are saved to and restored from the application profile as a little-endian
 * block.
 */
#include "widgets/report_list.h"

#include <algorithm>
#include <cstring>

#include "core/byte_order.h"
#include "platform/framework/app.h"
#include "platform/framework/controls.h"

namespace {

// One line, centred vertically, not clipped to the text rectangle; the item clip set in DrawItem
// still bounds it.
constexpr uint32_t kHeaderTextFormat =
    plat::DT_SINGLELINE | plat::DT_VCENTER | plat::DT_NOPREFIX | plat::DT_NOCLIP;
constexpr size_t kDateLength = 10;
// Bytes per little-endian word in the saved width block.
constexpr size_t kWordSize = 4;

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

bool AllDigits(const core::Text& t) {
    // An empty text is not a number, so it falls through to the other comparisons.
    return !t.empty() && std::all_of(t.begin(), t.end(), IsDigit);
}

// dd/dd/dddd
bool IsDate(const core::Text& t) {
    // Only digit and slash positions are checked, not value ranges, so 99/99/0000 passes.
    if (t.size() != kDateLength) return false;
    for (size_t i = 0; i < kDateLength; ++i) {
        const bool slash = i == 2 || i == 5;
        if (slash ? t[i] != u'/' : !IsDigit(t[i])) return false;
    }
    return true;
}

int Sign(int v) {
    // Maps any compare result onto -1, 0 or 1.
    return (v > 0) - (v < 0);
}

int CompareChars(std::u16string_view a, std::u16string_view b) {
    return Sign(a.compare(b));
}

// Digit strings of any length by value: fewer significant digits first.
int CompareNumbers(const core::Text& a, const core::Text& b) {
    const auto strip = [](const core::Text& t) {
        // Leading zeros are dropped, so "007" equals "7"; an all-zero text becomes empty and
        // equals "0".
        const size_t nz = t.find_first_not_of(u'0');
        return std::u16string_view(t).substr(nz == core::Text::npos ? t.size() : nz);
    };
    const std::u16string_view x = strip(a), y = strip(b);
    // Without leading zeros a longer digit string is the larger number, so no integer conversion
    // is needed and any length works. Example: "007" against "12" compares "7" with "12"; length 1
    // < 2 gives -1.
    if (x.size() != y.size()) return x.size() < y.size() ? -1 : 1;
    return CompareChars(x, y);
}

// Year, then month, then day.
int CompareDates(const core::Text& a, const core::Text& b) {
    const std::u16string_view x(a), y(b);
    // Characters 6..9 decide first, then 0..1, then 3..4, each compared as text. Example:
    // 31/12/2020 sorts before 01/01/2021 because 2020 < 2021.
    if (int c = CompareChars(x.substr(6, 4), y.substr(6, 4))) return c;
    if (int c = CompareChars(x.substr(0, 2), y.substr(0, 2))) return c;
    return CompareChars(x.substr(3, 2), y.substr(3, 2));
}

}  // namespace

// --- CHeaderItemPainter -----------------------------------------------------

void CHeaderItemPainter::SetSortMark(int column, bool ascending) {
    // The sort state is kept even when the column cannot be read, and DrawItem uses it.
    sortColumn_ = column;
    ascending_ = ascending;
    plat::HDITEM item;
    item.mask = plat::HDI_FORMAT;
    if (!GetItem(column, &item)) return;
    // Owner-draw sends this item's painting to DrawItem, which adds the arrow.
    item.fmt |= plat::HDF_OWNERDRAW;
    SetItem(column, item);
    if (exists()) Invalidate();
}

plat::Rect CHeaderItemPainter::TextArea(const plat::Rect& item, bool sort_column) const {
    const int h = item.height();
    // Example: a 20-pixel item loses 5 pixels on each side, and the sort column 15 more on the
    // right where the arrow goes.
    plat::Rect r = item.inflate(-h / 4, 0);
    if (sort_column) r.right -= 3 * h / 4;
    return r;
}

plat::Rect CHeaderItemPainter::ArrowArea(const plat::Rect& item) const {
    const int h = item.height();
    // For h = 20 the arrow spans right-20..right-5 across and top+5..bottom-5 down, the strip
    // TextArea leaves free.
    return {item.right - h / 4 - 3 * h / 4, item.top + h / 4, item.right - h / 4,
            item.bottom - h / 4};
}

void CHeaderItemPainter::DrawArrow(plat::Dc& dc, const plat::Rect& item) const {
    const plat::Rect a = ArrowArea(item);
    // Too small for a triangle; nothing is drawn.
    if (a.width() < 3 || a.height() < 2) return;
    const int mid = a.left + a.width() / 2;
    const plat::Pen shadow = plat::Pen::solid(1, plat::GetSysColor(plat::COLOR_BTNSHADOW));
    const plat::Pen light = plat::Pen::solid(1, plat::GetSysColor(plat::COLOR_BTNHIGHLIGHT));
    const plat::Pen old = dc.pen();
    const int top = a.top, bottom = a.bottom - 1;
    if (ascending_) {
        dc.select_pen(shadow);  // apex up: the left side in shadow
        dc.move_to({mid, top});
        dc.line_to({a.left, bottom});
        dc.select_pen(light);  // the base and the right side lit
        dc.line_to({a.right, bottom});
        dc.move_to({mid, top});
        dc.line_to({a.right, bottom + 1});
    } else {
        dc.select_pen(shadow);  // apex down: the top and the left side in shadow
        dc.move_to({a.right - 1, top});
        dc.line_to({a.left, top});
        dc.line_to({mid, bottom});
        dc.select_pen(light);
        dc.move_to({a.right - 1, top});
        dc.line_to({mid, bottom + 1});
    }
    dc.select_pen(old);
}

void CHeaderItemPainter::DrawItem(const plat::DRAWITEMSTRUCT& dis) {
    if (!dis.hDC) return;
    plat::Dc& dc = *dis.hDC;
    // The previous clip is restored at the end, so the unclipped text cannot spill into
    // neighbouring items.
    const plat::Rect old_clip = dc.clip();
    dc.intersect_clip(dis.rcItem);
    dc.fill_rect(dis.rcItem, plat::GetSysColor(plat::COLOR_BTNFACE));
    plat::Rect item = dis.rcItem;
    // A pressed item moves its contents 1 pixel right and 2 down.
    if (dis.itemState & plat::ODS_SELECTED) item = item.offset(1, 2);
    plat::HDITEM h;
    h.mask = plat::HDI_FORMAT | plat::HDI_TEXT;
    GetItem(dis.itemID, &h);
    const bool sorted = dis.itemID == sortColumn_;
    plat::Rect text = TextArea(item, sorted);
    uint32_t align = plat::DT_LEFT;
    // Left unless the column's header format asks for right or centre.
    if (h.fmt & plat::HDF_RIGHT)
        align = plat::DT_RIGHT;
    else if (h.fmt & plat::HDF_CENTER)
        align = plat::DT_CENTER;
    // A sort column too narrow for text and arrow leaves an empty text rectangle; then only the
    // arrow is drawn.
    if (!text.empty()) {
        dc.set_bk_mode(plat::TRANSPARENT);
        dc.set_text_color(plat::kControlText);
        dc.draw_text(h.text, text, align | kHeaderTextFormat);
    }
    if (sorted) DrawArrow(dc, item);
    dc.set_clip(old_clip);
}

// --- CReportList --------------------------------------------------------------

CReportList::CReportList() {
    // Attaches header_ so its DrawItem paints this list's header.
    UseHeader(&header_);
}

CReportList::~CReportList() {
    FreeRecords();
}

int CReportList::SetColumns(const core::Text& columns) {
    // Reads "title,width;title,width" with an optional final ';'. Example: "Name,120;Size,60" adds
    // Name 120 wide, then Size 60. A piece without a comma ends parsing and the rest is ignored.
    size_t pos = 0;
    while (pos < columns.size()) {
        const size_t comma = columns.find(u',', pos);
        if (comma == core::Text::npos) break;
        size_t end = columns.find(u';', comma + 1);
        if (end == core::Text::npos) end = columns.size();
        const core::Text title = columns.substr(pos, comma - pos);
        int width = 0;
        // Takes the leading digits after the comma; a non-digit stops it, so "x" gives 0, and
        // growth halts once width reaches 100000, so the int cannot overflow.
        for (size_t i = comma + 1; i < end && IsDigit(columns[i]) && width < 100000; ++i)
            width = width * 10 + (columns[i] - u'0');
        // Columns inserted before a failure stay; columnCount_ keeps counting across calls, so a
        // later call appends.
        if (InsertColumn(columnCount_, title, plat::LVCFMT_LEFT, width) < 0) return 0;
        ++columnCount_;
        pos = end + 1;
    }
    return 1;
}

CReportList::RowRecord* CReportList::Record(int row) const {
    if (row < 0 || row >= GetItemCount()) return nullptr;
    // Null for a row out of range or whose data was cleared.
    return reinterpret_cast<RowRecord*>(GetItemData(row));
}

int CReportList::AddRow(const std::vector<core::Text>& texts) {
    // The item takes the record only after insertion succeeds; on failure the unique_ptr frees it.
    auto record = std::make_unique<RowRecord>();
    record->texts = texts;
    const int row = InsertItem(GetItemCount(), texts.empty() ? core::Text() : texts[0]);
    if (row < 0) return -1;
    for (size_t c = 1; c < texts.size(); ++c) SetItemText(row, static_cast<int>(c), texts[c]);
    SetItemData(row, reinterpret_cast<uintptr_t>(record.release()));
    return row;
}

core::Text CReportList::GetRowText(int row, int column) const {
    const RowRecord* record = Record(row);
    // Reads the record, so the result is the text as added, whatever the control shows now.
    if (!record || column < 0 || static_cast<size_t>(column) >= record->texts.size()) return {};
    return record->texts[static_cast<size_t>(column)];
}

void CReportList::DeleteRow(int row) {
    RowRecord* record = Record(row);
    if (!record) return;
    SetItemData(row, 0);
    delete record;
    DeleteItem(row);
}

void CReportList::FreeRecords() {
    for (int i = 0; i < GetItemCount(); ++i) {
        // Zeroing each slot makes a second pass, as from the destructor after OnDestroy, delete
        // only null pointers.
        delete Record(i);
        SetItemData(i, 0);
    }
}

void CReportList::DeleteAllRows() {
    // Records are freed while the items still carry them; after DeleteAllItems they could not be
    // reached.
    FreeRecords();
    DeleteAllItems();
}

bool CReportList::SetRowValue(int row, int32_t value) {
    RowRecord* record = Record(row);
    if (!record) return false;
    record->value = value;
    return true;
}

int32_t CReportList::GetRowValue(int row) const {
    const RowRecord* record = Record(row);
    // A row without a record yields 0, the same as a stored 0.
    return record ? record->value : 0;
}

int CReportList::CompareTexts(const core::Text& a, const core::Text& b) {
    // The numeric and date rules apply only when both texts qualify; otherwise UTF-16 code units
    // decide.
    if (AllDigits(a) && AllDigits(b)) return CompareNumbers(a, b);
    if (IsDate(a) && IsDate(b)) return CompareDates(a, b);
    return CompareChars(a, b);
}

int CReportList::CompareRows(uintptr_t a, uintptr_t b, uintptr_t list) {
    const auto* self = reinterpret_cast<const CReportList*>(list);
    const auto* ra = reinterpret_cast<const RowRecord*>(a);
    const auto* rb = reinterpret_cast<const RowRecord*>(b);
    // Without a sort column every pair compares equal.
    if (!ra || !rb || self->sortColumn_ < 0) return 0;
    const auto text = [&](const RowRecord* r) {
        const size_t c = static_cast<size_t>(self->sortColumn_);
        // A row with fewer texts than the sort column sorts as if that text were empty.
        return c < r->texts.size() ? r->texts[c] : core::Text();
    };
    // Descending order swaps the arguments instead of negating the result.
    return self->ascending_ ? CompareTexts(text(ra), text(rb)) : CompareTexts(text(rb), text(ra));
}

void CReportList::Sort() {
    SortItems(&CompareRows, reinterpret_cast<uintptr_t>(this));
}

void CReportList::OnColumnClick(const plat::NMLISTVIEW& info) {
    const int column = info.iSubItem;
    if (column < 0 || column >= header_.GetItemCount()) return;
    if (column == sortColumn_) {
        ascending_ = !ascending_;
    } else {
        sortColumn_ = column;
        ascending_ = true;
    }
    header_.SetSortMark(column, ascending_);
    Sort();
}

void CReportList::OnDestroy() {
    FreeRecords();
    // Records are freed first, while the items and their data are still in the list.
    CListCtrl::OnDestroy();
}

std::u16string CReportList::WidthEntry() const {
    // Widths are stored under the dialog control ID in decimal, so lists with different IDs keep
    // separate widths.
    return core::FormatText("%d", GetDlgCtrlID());
}

void CReportList::LoadColumnWidths() {
    plat::CWinApp* app = plat::CWinApp::Get();
    if (!app) return;
    // A 32-bit count followed by that many 32-bit widths; three columns make 16 bytes.
    const auto blob = app->GetProfileBinary(kWidthSection, WidthEntry());
    if (!blob || blob->size() < kWordSize) return;
    const uint32_t n = core::get_le<uint32_t>(blob->data(), 0);
    const int count = header_.GetItemCount();
    // A block saved for another column count, or of the wrong length, is ignored and the current
    // widths stay.
    if (n != static_cast<uint32_t>(count) || blob->size() != kWordSize + kWordSize * n) return;
    for (int i = 0; i < count; ++i) {
        plat::HDITEM item;
        item.mask = plat::HDI_WIDTH;
        item.cxy = static_cast<int>(core::get_le<uint32_t>(blob->data(), kWordSize * (1 + i)));
        header_.SetItem(i, item);
    }
}

void CReportList::SaveColumnWidths() {
    plat::CWinApp* app = plat::CWinApp::Get();
    if (!app) return;
    const int count = header_.GetItemCount();
    // The same layout LoadColumnWidths reads.
    std::vector<uint8_t> blob(kWordSize * (1 + static_cast<size_t>(count)));
    core::put_le(blob.data(), 0, static_cast<uint32_t>(count));
    for (int i = 0; i < count; ++i) {
        plat::HDITEM item;
        item.mask = plat::HDI_WIDTH;
        header_.GetItem(i, &item);
        core::put_le(blob.data(), kWordSize * (1 + i), static_cast<uint32_t>(item.cxy));
    }
    app->WriteProfileBinary(kWidthSection, WidthEntry(), blob);
}
