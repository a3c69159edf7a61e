/*
 * Lays out and paints the text band under the graph in one of two forms fixed by the constructor:
 * a grid of label-and-value cells owned as CTextWidget children, or plain caption rows drawn
 * straight into the panel. Create computes every row rectangle and, in the cell layout, makes the
 * cells. Cell setters redraw a cell at once when its text changed, while captions wait for the
 * next Paint through RedrawRows or Draw. ShowFrequencyRow and ShowFrequencyCaption turn a range's
 * values into cell texts or one long caption.
 */
#include "widgets/readout_panel.h"

#include <optional>

#include "core/res_string.h"
#include "core/units.h"

namespace {
// Rows start 17 pixels apart but are 16 tall, leaving a one-pixel gap between neighbours.
constexpr int kRowPitch = 17;
constexpr int kRowHeight = 16;
// Codes for the four cells of row 0; every other row's cells are made with
// CTextWidget::kSplitNarrow.
constexpr int kRowZeroCodes[CReadoutPanel::kColumns] = {1, 0, 2, 2};
// The caption row of the cell layout gets three cells, each a third of the width, instead of four.
constexpr int kCaptionCells = 3;
constexpr uint32_t kStartId = 229;
constexpr uint32_t kCentreId = 214;
constexpr uint32_t kSpanId = 215;
constexpr uint32_t kStopId = 230;
constexpr uint32_t kCentred =
    plat::DT_CENTER | plat::DT_VCENTER | plat::DT_SINGLELINE | plat::DT_NOPREFIX;

// Checks the fixed array bounds, not rowCount_; in the plain layout every cell slot is empty, so
// GetCell still yields null there.
bool InRange(int row, int column) {
    return row >= 0 && row < CReadoutPanel::kMaxRows && column >= 0 &&
           column < CReadoutPanel::kColumns;
}
}  // namespace

// Any count outside 1..6 gives six rows, but only exactly 0 selects the cell layout, so -1 or 9
// yields six plain caption rows.
CReadoutPanel::CReadoutPanel(int rows)
    : rowCount_(rows >= 1 && rows <= kMaxRows ? rows : kMaxRows), cellLayout_(rows == 0) {}

CReadoutPanel::~CReadoutPanel() = default;

int CReadoutPanel::Create(plat::Window* owner, int left, int top, int right, int bottom,
                          ColorSchemeIndex color_index, int pt10, CColorScheme* scheme) {
    CScreenWidget::Create(owner, left, top, right, bottom, color_index, pt10, scheme);
    // A quarter and a third of the width left after 10 pixels for margins and gaps. Example: a
    // panel 410 wide gives q4 = 100, so the four cells start at left+2, +104, +206 and +308, the
    // last ending at left+408.
    const int q4 = (right - left - 10) / 4;
    const int q3 = (right - left - 10) / 3;
    for (int i = 0; i < rowCount_; ++i) {
        // Row i runs from top+1+17i down 16 pixels, so row 5 starts at top+86.
        const int t = top + 1 + kRowPitch * i, b = t + kRowHeight;
        const plat::Rect row{left + 1, t, right, b};
        if (!cellLayout_) {
            rows_[static_cast<size_t>(i)] = row;
            continue;
        }
        const bool caption_row = i == kCaptionRow;
        // The caption row keeps its full rectangle besides its cells, because Paint draws the
        // caption box over it.
        if (caption_row) rows_[static_cast<size_t>(i)] = row;
        const int cells = caption_row ? kCaptionCells : kColumns;
        const int w = caption_row ? q3 : q4;
        for (int j = 0; j < cells; ++j) {
            // The index into kRowZeroCodes stays below 4 here, since only row 0 uses it and row 0
            // is never the caption row.
            const int code = (i == 0) ? kRowZeroCodes[j] : CTextWidget::kSplitNarrow;
            const int x = left + 2 + j * (w + 2);
            auto cell = std::make_unique<CTextWidget>(code);
            cell->Create(owner, x, t, x + w, b, color_index, pt10, scheme);
            cells_[static_cast<size_t>(i)][static_cast<size_t>(j)] = std::move(cell);
        }
    }
    // A bold copy of the panel font, made once the base Create has set font_.
    plat::FontSpec spec = font_.spec();
    spec.weight = plat::FW_BOLD;
    bold_ = plat::Font::create(spec);
    return 1;
}

CTextWidget* CReadoutPanel::GetCell(int row, int column) const {
    if (!InRange(row, column)) return nullptr;
    return cells_[static_cast<size_t>(row)][static_cast<size_t>(column)].get();
}

const core::Text& CReadoutPanel::GetRowCaption(int row) const {
    // Out-of-range rows get a function-static empty text, so the returned reference never dangles.
    static const core::Text kNone;
    if (row < 0 || row >= kMaxRows) return kNone;
    return captions_[static_cast<size_t>(row)];
}

int CReadoutPanel::SetCellIds(uint32_t label_id, uint32_t value_id, int row, int column) {
    return SetCellText(label_id, LoadResString(value_id), row, column, 0);
}

int CReadoutPanel::SetCellText(uint32_t label_id, const core::Text& value, int row, int column,
                               COLORREF color) {
    return SetCellText(label_id, core::ValueForms(value), row, column, color);
}

int CReadoutPanel::SetCellText(uint32_t label_id, const core::ValueForms& value, int row,
                               int column, COLORREF color) {
    CTextWidget* cell = GetCell(row, column);
    // Yields 0 for a missing cell (out of range, plain layout or joined away) and also when the
    // cell reports no change, so nothing is redrawn then.
    if (!cell || !cell->SetLabelIdValueColor(label_id, value, color)) return 0;
    RedrawCell(0, 0, row, column);
    return 1;
}

int CReadoutPanel::SetCellTexts(const core::Text& label, const core::Text& value, int row,
                                int column) {
    CTextWidget* cell = GetCell(row, column);
    if (!cell || !cell->SetTexts(label, value)) return 0;
    RedrawCell(0, 0, row, column);
    return 1;
}

// Unlike the setters above, this neither redraws the cell nor reports a result.
void CReadoutPanel::SetCellValue(const core::Text& text, int row, int column) {
    if (CTextWidget* cell = GetCell(row, column)) cell->SetText(text);
}

void CReadoutPanel::SetRowCaptionById(uint32_t id, int row) {
    SetRowCaption(LoadResString(id), row);
}

void CReadoutPanel::SetRowCaption(const core::Text& text, int row) {
    if (row < 0 || row >= kMaxRows) return;
    // In the cell layout only the caption row holds a caption; other rows ignore the call.
    if (cellLayout_ && row != kCaptionRow) return;
    captions_[static_cast<size_t>(row)] = text;
}

void CReadoutPanel::RedrawCell(int, int, int row, int column) {
    // The plain layout has no cells, so there is nothing to redraw.
    if (!cellLayout_) return;
    if (CTextWidget* cell = GetCell(row, column)) cell->RedrawAll();
}

void CReadoutPanel::ClearRow(int row) {
    // Each column gets the blank label and an empty value; changed cells redraw through
    // SetCellText, and a joined-away column is skipped.
    for (int c = 0; c < kColumns; ++c) SetCellText(kBlankLabelId, u"", row, c, 0);
}

void CReadoutPanel::JoinCells(int row, int column) {
    CTextWidget* first = GetCell(row, column);
    const CTextWidget* second = GetCell(row, column + 1);
    // Stops when either cell is missing: column 3 has no right neighbour, and an already joined
    // column has lost its own. After the join GetCell yields null for column+1, so later setters
    // and Paint skip it.
    if (!first || !second) return;
    first->Widen(second->GetRect().right);
    cells_[static_cast<size_t>(row)][static_cast<size_t>(column + 1)].reset();
}

void CReadoutPanel::DrawHighlightBox(plat::Dc& dc, const plat::Rect& r, const core::Text& text,
                                     ColorSchemeIndex color) {
    DrawCentredText(dc, r, text, SchemeColor(ci::kHighlightText), SchemeColor(color));
}

void CReadoutPanel::Paint(plat::Dc& dc, int, bool full) {
    // Takes the current scheme colours before brush_ and SchemeColor are used.
    FollowScheme();
    if (full) dc.fill_rect(rect_, brush_);
    dc.set_text_color(SchemeColor(ci::kHighlightText));
    const plat::Font old = dc.select_font(font_);
    if (cellLayout_) {
        // A partial pass leaves the background alone and repaints only the cells of rows 0..4; row
        // 5's cells and caption box come only with a full pass.
        const int last = full ? kMaxRows : kCaptionRow;
        for (int i = 0; i < last; ++i)
            for (int j = 0; j < kColumns; ++j)
                if (CTextWidget* cell = GetCell(i, j)) cell->Draw(dc);
        // The caption box is drawn after the cells, over the caption row's whole rectangle, filled
        // with the highlight_ colour entry.
        if (full && rows_[kCaptionRow])
            DrawHighlightBox(dc, *rows_[kCaptionRow], captions_[kCaptionRow], highlight_);
    } else {
        // A partial pass stops one row earlier, leaving row rowCount_-1 untouched.
        const int n = full ? rowCount_ : rowCount_ - 1;
        const core::Text blank = LoadResString(kBlankLabelId);
        for (int i = 0; i < n; ++i) {
            const plat::Rect r = *rows_[static_cast<size_t>(i)];
            const core::Text& caption = captions_[static_cast<size_t>(i)];
            // A caption counts as plain when it is empty or equals the blank label string.
            const bool plain = caption.empty() || caption == blank;
            // The last row of the pass is reserved for the highlight box when its caption is real,
            // drawn only on a full pass; every other row is cleared with the background brush and
            // its caption centred on one line.
            if (i == n - 1 && !plain) {
                if (full) DrawHighlightBox(dc, r, caption, highlight_);
                continue;
            }
            dc.fill_rect(r, brush_);
            plat::Rect t = r;
            dc.draw_text(caption, t, kCentred);
        }
    }
    dc.select_font(old);
}

void CReadoutPanel::CollectTexts(DrawnTexts& out) const {
    for (int i = 0; i < kMaxRows; ++i) {
        // Tags use 1-based numbers: an entry that cell (2, 0) tags "value" becomes "row 3 cell 1
        // value".
        const std::string row = "row " + std::to_string(i + 1) + " ";
        // Only rows with a rectangle report a caption: every existing row of the plain layout, and
        // only row 5 in the cell layout.
        if (rows_[static_cast<size_t>(i)])
            out.push_back({row + "caption", captions_[static_cast<size_t>(i)], font_,
                           *rows_[static_cast<size_t>(i)], kCentred});
        for (int j = 0; j < kColumns; ++j) {
            const CTextWidget* cell = GetCell(i, j);
            if (!cell) continue;
            const size_t first = out.size();
            cell->CollectTexts(out);
            for (size_t k = first; k < out.size(); ++k)
                out[k].where = row + "cell " + std::to_string(j + 1) + " " + out[k].where;
        }
    }
}

void CReadoutPanel::RedrawRows(int argument, bool full, ColorSchemeIndex color) {
    // A colour entry of 0 or less keeps the previous highlight colour.
    if (color > 0) highlight_ = color;
    WithOwnerDc([&](plat::Dc& dc) { Paint(dc, argument, full); });
}

void CReadoutPanel::Draw(plat::Dc& dc) {
    Paint(dc, 0, true);
}

void CReadoutPanel::ShowFrequencyRow(const CFrequencyRange* range, uint32_t format, int row) {
    if (row < 0 || row >= kMaxRows) return;
    // Cells and caption use the order start, span, centre, stop.
    const uint32_t labels[kColumns] = {kStartId, kSpanId, kCentreId, kStopId};
    // Without a range the row is emptied: its caption where the layout gives it one, and each cell
    // set to a label with an empty value, in the order start, centre, span, stop.
    if (!range) {
        if (!cellLayout_ || row == kCaptionRow) captions_[static_cast<size_t>(row)].clear();
        const uint32_t order[kColumns] = {kStartId, kCentreId, kSpanId, kStopId};
        for (int c = 0; c < kColumns; ++c) SetCellText(order[c], u"", row, c, 0);
        return;
    }
    const uint64_t values[kColumns] = {range->GetStart(), range->GetSpan(), range->GetCentre(),
                                       range->GetStop()};
    if (cellLayout_) {
        // Format 0 lets ShowFrequencyCells choose one resolution for all four values; any other
        // format is applied to each value without a fit check.
        if (format == 0) {
            ShowFrequencyCells(row, {labels[0], labels[1], labels[2], labels[3]},
                               {values[0], values[1], values[2], values[3]});
            return;
        }
        for (int c = 0; c < kColumns; ++c)
            SetCellText(labels[c],
                        core::ValueForms(FormatValue(values[c], format, false, true, false, 0)),
                        row, c, 0);
        return;
    }
    // Plain layout: one caption of the four label-value pairs 17 spaces apart, shown at the next
    // Paint; cells are not touched.
    core::Text caption;
    for (int c = 0; c < kColumns; ++c) {
        if (c > 0) caption += core::Text(17, u' ');
        caption +=
            LoadResString(labels[c]) + u" " + FormatValue(values[c], format, false, true, false, 0);
    }
    captions_[static_cast<size_t>(row)] = caption;
}

void CReadoutPanel::ShowFrequencyCells(int row, const std::array<uint32_t, kColumns>& labels,
                                       const std::array<uint64_t, kColumns>& hertz) {
    // levels[k] holds the four texts at the k-th resolution, tried from index 0; at least one
    // level is needed, since front() and size()-1 are read.
    const std::vector<std::vector<core::Text>> levels = FrequencyRowForms(hertz, true);
    // The labels first: the room of each value is what its label leaves.
    std::array<bool, kColumns> changed{};
    // changed keeps whether this first set altered each cell, because when level 0 is chosen the
    // final set repeats it and reports no change while the screen still shows the old text.
    for (int c = 0; c < kColumns; ++c)
        if (CTextWidget* cell = GetCell(row, c))
            changed[static_cast<size_t>(c)] =
                cell->SetLabelIdValueColor(labels[static_cast<size_t>(c)],
                                           core::ValueForms(levels.front()[static_cast<size_t>(c)]),
                                           0) != 0;
    // The finest level that fits beside the labels' shares; where none does,
    // the labels give up the room their texts leave in their shares.
    const auto fitting = [&]() -> std::optional<size_t> {
        // The first level at which every existing cell fits its value; joined-away cells are not
        // checked.
        for (size_t k = 0; k < levels.size(); ++k) {
            bool all = true;
            for (int c = 0; c < kColumns && all; ++c)
                if (const CTextWidget* cell = GetCell(row, c))
                    all = cell->FitsBesideLabel(levels[k][static_cast<size_t>(c)]);
            if (all) return k;
        }
        return std::nullopt;
    };
    const auto narrow = [&](bool on) {
        for (int c = 0; c < kColumns; ++c)
            if (CTextWidget* cell = GetCell(row, c); cell && cell->SetNarrowLabel(on))
                changed[static_cast<size_t>(c)] = true;
    };
    // Wide labels are tried first; labels are narrowed only when no level fits, and the last level
    // is used when none fits even then. Example: if levels 0 and 1 overflow some cell but level 2
    // fits all four, level 2 is shown with wide labels.
    narrow(false);
    std::optional<size_t> chosen = fitting();
    if (!chosen) {
        narrow(true);
        chosen = fitting();
        if (!chosen) chosen = levels.size() - 1;
    }
    for (int c = 0; c < kColumns; ++c) {
        CTextWidget* cell = GetCell(row, c);
        if (!cell) continue;
        const bool again = cell->SetLabelIdValueColor(
                               labels[static_cast<size_t>(c)],
                               core::ValueForms(levels[*chosen][static_cast<size_t>(c)]), 0) != 0;
        // Redraws when the first set, the label narrowing or this set changed the cell.
        if (again || changed[static_cast<size_t>(c)]) RedrawCell(0, 0, row, c);
    }
}

void CReadoutPanel::ShowFrequencyCaption(const CFrequencyRange* range) {
    // Only the plain layout shows this caption, and only for a range; otherwise row 0's caption
    // stays as it was.
    if (cellLayout_ || !range) return;
    const uint32_t labels[3] = {kStartId, kCentreId, kStopId};
    const uint64_t values[3] = {range->GetStart(), range->GetCentre(), range->GetStop()};
    // Starts with one space and puts 24 spaces between the start, centre and stop pairs, always in
    // row 0.
    core::Text caption = u" ";
    for (int i = 0; i < 3; ++i) {
        caption +=
            LoadResString(labels[i]) + u" " + FormatValue(values[i], 0, false, true, true, 3);
        if (i < 2) caption += core::Text(24, u' ');
    }
    captions_[0] = caption;
}
