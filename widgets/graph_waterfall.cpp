// The waterfall: one row of colours per sweep at the top of an image whose
// older rows move down, the colour legend, the elapsed-time marks, and the
// waterfall and screen pictures.
#include <algorithm>
#include <span>

#include "core/res_string.h"
#include "files/formats/screen_image_file.h"
#include "platform/fs/file.h"
#include "platform/gfx/artwork.h"
#include "platform/gfx/image_file.h"
#include "platform/window/paint.h"
#include "widgets/graph_widget.h"
#include "widgets/widget_services.h"

namespace {
// Copied into the waterfall image at each clear, loaded again each time rather than kept (see
// PaintWaterfallClear).
constexpr int kWaterfallClear = 281;  // the picture of an empty waterfall
// Each elapsed-time mark k stands for the row 105·k rows older than the newest one.
constexpr int kRowsPerMark = 105;
// Marks are drawn 101 pixels apart down from the waterfall's top.
constexpr int kMarkSpacing = 101;
constexpr int kDaySeconds = 24 * 3600;
constexpr uint32_t kCannotOpen = 64494;
constexpr uint32_t kNotWaterfall = 64495;
constexpr uint32_t kExclamation = 0x30;
// Trailer offsets.
constexpr size_t kPointsAt = 0;
constexpr size_t kMarksAt = 4;
constexpr size_t kValue1At = 24;
constexpr size_t kValues2At = 32;
constexpr size_t kRowIndexAt = 64;
constexpr size_t kStampsAt = 68;

// Least significant byte first; Get32 reads it back the same way. Neither checks that at + 4 fits
// in the span.
void Put32(std::span<uint8_t> b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get32(std::span<const uint8_t> b, size_t at) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= uint32_t(b[at + static_cast<size_t>(i)]) << (8 * i);
    return v;
}
}  // namespace

// Red fades into green over 0..127, then green into blue: level 0 gives (255,0,0), 127 gives
// (128,254,0), 128 gives (127,255,0), 254 gives (1,3,252). Levels outside 0..254 take the nearest
// end.
COLORREF CGraphWidget::RampColor(int level) {
    const int i = std::clamp(level, 0, 254);  // entry 255 is entry 254
    if (i <= 127) return plat::RGB(static_cast<uint8_t>(255 - i), static_cast<uint8_t>(2 * i), 0);
    return plat::RGB(static_cast<uint8_t>(255 - i), static_cast<uint8_t>(511 - 2 * i),
                     static_cast<uint8_t>(2 * i - 256));
}

// A unit shows once any larger unit is non-zero, and seconds always: 125 gives "2m5s", 3605 gives
// "1h0m5s", 90061 gives "1d1h1m1s".
core::Text CGraphWidget::ElapsedTimeText(uint32_t s) {
    const uint32_t d = s / kDaySeconds;
    const uint32_t h = (s % kDaySeconds) / 3600;
    const uint32_t m = (s % 3600) / 60;
    core::Text t;
    if (d > 0) t += core::FormatText("%ud", d);
    if (d || h) t += core::FormatText("%uh", h);
    if (d || h || m) t += core::FormatText("%um", m);
    return t + core::FormatText("%us", s % 60);
}

void CGraphWidget::SetWaterfallMode(int mode) {
    Guard g(mutex_);
    waterfallMode_ = mode;
}

int CGraphWidget::GetWaterfallMode() const {
    Guard g(mutex_);
    return waterfallMode_;
}

void CGraphWidget::SetTimeSource(std::function<int64_t()> now) {
    Guard g(mutex_);
    now_ = std::move(now);
}

void CGraphWidget::SetWaterfallTimeStamp(bool flag) {
    Guard g(mutex_);
    showStamps_ = flag;
}

bool CGraphWidget::GetWaterfallTimeStamp() const {
    Guard g(mutex_);
    return showStamps_;
}

// Mode 2 splits the plot: the traces keep the upper half, the waterfall fills the lower one.
int CGraphWidget::PlacementTop() const {
    const Layout& L = Cur();
    return waterfallMode_ == 2 ? L.top + L.Height() / 2 : L.top;
}

int CGraphWidget::PlacementHeight() const {
    const Layout& L = Cur();
    return waterfallMode_ == 2 ? L.Height() / 2 : L.Height();
}

void CGraphWidget::CopyWaterfall(plat::Dc& dc) {
    // The rows' columns, one for each of the sweep's display columns, span
    // the plot edge to edge; the image's column beyond them is never
    // written, so it shows nowhere: in the panel the separator stands there,
    // drawn whole from the graph's top (no trace stripe of a halved graph
    // reaches the rows between the graph and the waterfall).
    const int columns = layouts_[kPanelLayout].Width();
    const int top = PlacementTop();
    const RollingImage& image = Waterfall();
    // The screen layout stretches the ring's RowCount rows over its own width and placement
    // height; the panel copies them pixel for pixel.
    if (layout_ == kScreenLayout) {
        dc.stretch_blt({0, top, layouts_[kScreenLayout].Width(), top + PlacementHeight()},
                       image.surface(), {0, image.top(), columns, image.top() + RowCount()});
    } else {
        dc.bit_blt(0, top, columns, PlacementHeight(), image.surface(), 0, image.top());
        FillSeparator(dc, Cur().right, Cur().top, top + PlacementHeight());
    }
}

void CGraphWidget::AddWaterfallRow(plat::Dc& dc) {
    const int r = RowCount();
    const int columns = layouts_[kPanelLayout].Width();
    // A row is added only with the live trace shown and a ring of more than one row; otherwise the
    // image is just copied out again.
    if (data_.liveShown && r > 1) {
        RollingImage& image = Waterfall();
        auto lock = image.surface().lock();
        // The row pointer returned by Scroll is filled here, one ramp colour per display column
        // from that column's level. The surface stays locked while its pixels are written.
        uint32_t* row0 = image.Scroll(r, columns);
        for (int x = 0; x < columns; ++x)
            row0[x] = RampColor(data_.columnLevels[static_cast<size_t>(x)]);
    }
    CopyWaterfall(dc);
}

void CGraphWidget::ComputeTimeMarks() {
    const int r = RowCount();
    marks_ = {};
    if (rowsSoFar_ <= 0 || r <= 0) return;
    // The newest row is the slot before rowIndex_, wrapping: with r = 300 and rowIndex_ = 0 it is
    // 299, and mark 1 then looks back to slot 194.
    const int newest = (rowIndex_ - 1 + r) % r;
    const int64_t newest_stamp = rowStamps_[static_cast<size_t>(newest)];
    // Mark 0 stays zero: the newest row has no age.
    for (int k = 1; k < kTimeMarks; ++k) {
        const int back = ((newest - kRowsPerMark * k) % r + r) % r;
        int64_t age = 0;
        // When the ring holds fewer rows than the mark reaches, or that row has no stamp, the age
        // is estimated from the mean interval since the first stamp: 51 rows over 100 s give mark
        // 1 = 105·100/50 = 210 s.
        if (rowsSoFar_ > kRowsPerMark * k && rowStamps_[static_cast<size_t>(back)] != 0)
            age = newest_stamp - rowStamps_[static_cast<size_t>(back)];
        else if (rowsSoFar_ > 1)
            age = int64_t(k) * kRowsPerMark * (newest_stamp - int64_t(firstStamp_)) /
                  (rowsSoFar_ - 1);
        marks_[static_cast<size_t>(k)] =
            static_cast<uint32_t>(std::clamp<int64_t>(age, 0, UINT32_MAX));
    }
}

void CGraphWidget::DrawTimeMarks(plat::Dc& dc) {
    // The marks are worked out even when hidden, so GetTimeMarks and SaveWaterfall see current
    // values.
    ComputeTimeMarks();
    if (!showStamps_) return;
    const int top = PlacementTop();
    for (int k = 0; k < kTimeMarks; ++k) {
        const int y = top + kMarkSpacing * k + 1;
        // Marks stop at the first one whose 10-pixel box would pass the waterfall's bottom.
        if (y + 10 > top + PlacementHeight()) break;
        floating_.rect = {1, y, 31, y + 10};
        floating_.SetText(ElapsedTimeText(marks_[static_cast<size_t>(k)]));
        floating_.DrawAligned(dc, plat::DT_LEFT | plat::DT_SINGLELINE, CTextLabel::kAlignLeft);
    }
}

std::array<uint32_t, CGraphWidget::kTimeMarks> CGraphWidget::GetTimeMarks() const {
    Guard g(mutex_);
    return marks_;
}

int CGraphWidget::AddWaterfallLine() {
    Guard g(mutex_);
    if (!Created()) return 0;
    const int64_t now = now_ ? now_() : 0;
    // Times before 0 or past the 32-bit range are held at those ends.
    const uint32_t stamp = static_cast<uint32_t>(std::clamp<int64_t>(now, 0, UINT32_MAX));
    auto draw = [&](plat::Dc& dc) {
        AddWaterfallRow(dc);
        // Stamps advance only with the live trace shown, the same condition under which
        // AddWaterfallRow writes a row.
        if (data_.liveShown) {
            const int r = RowCount();
            // An index outside the ring is taken back to 0 before it is used.
            if (rowIndex_ >= r || rowIndex_ < 0) rowIndex_ = 0;
            rowStamps_[static_cast<size_t>(rowIndex_)] = stamp;
            if (rowsSoFar_ == 0) firstStamp_ = stamp;
            rowIndex_ = (rowIndex_ + 1) % r;
            ++rowsSoFar_;
        }
        DrawTimeMarks(dc);
    };
    // Without an owner window the drawing goes to an empty DC, yet the ring's stamps and counters
    // still move on.
    if (owner_) {
        plat::WindowDc wdc(owner_);
        draw(wdc.dc());
    } else {
        plat::Dc none;
        draw(none);
    }
    return 1;
}

void CGraphWidget::DrawWaterfall() {
    Guard g(mutex_);
    // Mode 0 has no waterfall.
    if (waterfallMode_ == 0 || !owner_ || !Created()) return;
    plat::WindowDc wdc(owner_);
    CopyWaterfall(wdc.dc());
    if (CValueRecord* r = Record(0)) r->SetRow(0);
    if (CValueRecord* r = Record(1)) r->SetRow(Cur().PlotBottom() - Cur().top);
    DrawTimeMarks(wdc.dc());
}

int CGraphWidget::RestoreWaterfall() {
    Guard g(mutex_);
    const int r = RowCount();
    // Reads the trailer that RecallWaterfall kept; an index outside the ring starts again at 0.
    const uint32_t index = Get32(trailer_, kRowIndexAt);
    rowIndex_ = index < static_cast<uint32_t>(r) ? static_cast<int>(index) : 0;
    rowsSoFar_ = 0;
    firstStamp_ = 0;
    // No more stamps are read than the ring has rows or the trailer has room for.
    const size_t stored = std::min<size_t>(static_cast<size_t>(r), (kTrailerSize - kStampsAt) / 4);
    for (size_t i = 0; i < rowStamps_.size(); ++i) {
        rowStamps_[i] = i < stored ? Get32(trailer_, kStampsAt + 4 * i) : 0;
        // Rows count as filled by their non-zero stamps.
        if (rowStamps_[i] != 0) ++rowsSoFar_;
    }
    if (rowsSoFar_ > 0) {
        // The oldest stamp is where the next row goes once the ring is full.
        firstStamp_ = rowStamps_[static_cast<size_t>(rowsSoFar_ >= r ? rowIndex_ : 0)];
    }
    DrawWaterfall();
    return 1;
}

RollingImage& CGraphWidget::Waterfall() const {
    if (!waterfall_ && Created()) {
        const Layout& p = layouts_[kPanelLayout];
        // Lazily made one pixel wider and taller than the panel plot, and painted with the
        // empty-waterfall picture at once.
        waterfall_ = RollingImage::create(p.Width() + 1, p.Height() + 1);
        PaintWaterfallClear();
    }
    return waterfall_;
}

void CGraphWidget::PaintWaterfallClear() const {
    // The picture of an empty waterfall is only wanted at a clear: it is
    // loaded for it rather than kept.
    const plat::Bitmap clear = plat::load_bitmap(kWaterfallClear);
    if (clear && waterfall_)
        plat::Dc(waterfall_.surface())
            .bit_blt(0, waterfall_.top(), waterfall_.width(), waterfall_.height(), clear, 0, 0);
}

void CGraphWidget::ClearWaterfall() {
    Guard g(mutex_);
    PaintWaterfallClear();  // one not made yet is made clear at its first use
    // With no rows counted, ComputeTimeMarks leaves every mark at zero.
    std::fill(rowStamps_.begin(), rowStamps_.end(), 0u);
    rowIndex_ = rowsSoFar_ = 0;
    firstStamp_ = 0;
    marks_ = {};
}

plat::Bitmap CGraphWidget::GetWaterfallImage() const {
    Guard g(mutex_);
    const RollingImage& image = Waterfall();
    auto lock = image.surface().lock();
    return image.Copy();
}

uint32_t CGraphWidget::GetRowStamp(int row) const {
    Guard g(mutex_);
    return row >= 0 && row < static_cast<int>(rowStamps_.size())
               ? rowStamps_[static_cast<size_t>(row)]
               : 0;
}

int CGraphWidget::GetRowIndex() const {
    Guard g(mutex_);
    return rowIndex_;
}

core::Text CGraphWidget::GetLastPicturePath() const {
    Guard g(mutex_);
    return lastPicture_;
}

bool CGraphWidget::SaveWaterfall(std::span<const uint32_t, 9> values) {
    std::array<uint8_t, kTrailerSize> t{};
    plat::Bitmap image;
    {
        Guard g(mutex_);
        if (!Created()) return false;
        ComputeTimeMarks();
        Put32(t, kPointsAt, static_cast<uint32_t>(std::max(data_.total, 0)));
        for (size_t k = 0; k < kTimeMarks; ++k) Put32(t, kMarksAt + 4 * k, marks_[k]);
        Put32(t, kValue1At, values[0]);
        for (size_t k = 1; k < 9; ++k) Put32(t, kValues2At + 4 * (k - 1), values[k]);
        Put32(t, kRowIndexAt, static_cast<uint32_t>(rowIndex_));
        const size_t stored = std::min<size_t>(rowStamps_.size(), (kTrailerSize - kStampsAt) / 4);
        // Only the stamps of rows the ring has are written; the rest of the trailer stays zero.
        for (size_t i = 0; i < stored && static_cast<int>(i) < RowCount(); ++i)
            Put32(t, kStampsAt + 4 * i, rowStamps_[i]);
        const RollingImage& shown = Waterfall();
        auto lock = shown.surface().lock();
        image = shown.Copy();
        lastPicture_ = PictureName("WF");
    }
    return CBitmapFile().SaveFile(image, lastPicture_, t, true);
}

int CGraphWidget::RecallWaterfall(const core::Text& path) {
    // The file opens as every file of the volumes does: a pipe or a device
    // put in its place is refused at once.
    plat::File in = plat::File::open(path, plat::FileAccess::Read, plat::FileOpen::Existing);
    if (!in) {
        WidgetShowMessage(LoadResString(kCannotOpen) + path, kExclamation);
        return 0;
    }
    const uint64_t length = static_cast<uint64_t>(std::max<int64_t>(in.size(), 0));
    uint8_t head[6] = {};
    // A file shorter than the 6 header bytes, or without "BM" at its start, is refused.
    const bool bm = in.read(std::as_writable_bytes(std::span(head))) == int64_t{sizeof head} &&
                    head[0] == 'B' && head[1] == 'M';
    // Header bytes 2..5 hold the bitmap's size; the trailer must lie whole after that many bytes.
    const uint64_t size = Get32(head, 2);
    auto refuse = [&] {
        WidgetShowMessage(path + u" " + LoadResString(kNotWaterfall), kExclamation);
        return 0;
    };
    if (!bm || size < plat::BMP_HEADERS_SIZE || size + kTrailerSize > length) return refuse();
    std::array<uint8_t, kTrailerSize> trailer{};
    if (in.seek(static_cast<int64_t>(size), plat::SeekFrom::Begin) < 0 ||
        in.read(std::as_writable_bytes(std::span(trailer))) != int64_t{kTrailerSize})
        return refuse();
    in.close();
    CBitmapFile file;
    plat::Bitmap picture;
    if (!file.LoadBitmap(path, picture)) return 0;  // the file says why
    bool fits = false;
    {
        Guard g(mutex_);
        // The picture is taken only when its size matches the waterfall image; only the panel's
        // width and height are copied, leaving the extra column and row alone.
        fits = Created() && picture.size() == Waterfall().size();
        if (fits) {
            const Layout& P = layouts_[kPanelLayout];
            RollingImage& image = Waterfall();
            plat::Dc(image.surface()).bit_blt(0, image.top(), P.Width(), P.Height(), picture, 0, 0);
            // The trailer is kept for RestoreWaterfall, which rebuilds the stamps and row index
            // from it.
            trailer_ = trailer;
        }
    }
    if (!fits) return refuse();  // the message box runs without the graph's lock
    DrawWaterfall();
    return 1;
}

bool CGraphWidget::SaveScreenImage() {
    plat::Bitmap image;
    {
        Guard g(mutex_);
        if (!owner_) return false;
        // The screen's copy is made for the picture alone, not kept.
        image = plat::Bitmap::create(plat::SCREEN_WIDTH, plat::SCREEN_HEIGHT);
        if (!image) return false;
        plat::WindowDc wdc(owner_);
        plat::Dc(image).bit_blt(0, 0, plat::SCREEN_WIDTH, plat::SCREEN_HEIGHT, wdc.dc(), 0, 0);
        lastPicture_ = PictureName("Screen");
    }
    return CBitmapFile().SaveFile(image, lastPicture_);
}

int CGraphWidget::PrintScreen(int argument) {
    Guard g(mutex_);
    // Returns 0 when no printer has been set.
    return printer_ ? printer_->Print(owner_, argument) : 0;
}
