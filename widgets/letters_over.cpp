#include "widgets/letters_over.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace {

// Bit of a mask byte: the image's pixel goes on the screen.
constexpr uint8_t kPut = 1;
// Bit of a mask byte: something was drawn over the ground there.
constexpr uint8_t kDrawn = 2;

// A w x h copy of `image` from its pixel (x, y) on.
plat::Bitmap CopyOf(const plat::Bitmap& image, int x, int y, int w, int h) {
    plat::Bitmap copy = plat::Bitmap::create(w, h);
    plat::Dc(copy).bit_blt(0, 0, w, h, image, x, y);
    return copy;
}

// One row of each picture, from the part's left edge.
struct Rows {
    const uint32_t* shown;
    const uint32_t* now;
    const uint32_t* bare;
    const uint32_t* ground;
};

// The mask's row: the image's pixel goes on the screen where it differs
// from what the screen shows and is a letter, or nothing was drawn there;
// and which pixels were drawn over the ground. Each column learns whether
// anything was drawn in it and whether the screen keeps a pixel drawn there
// (only in a row `inside` the screen's clip).
void MaskRow(const Rows& rows, bool inside, uint8_t* __restrict mask, uint8_t* __restrict drawn,
             uint8_t* __restrict kept, size_t n) {
    const uint32_t* __restrict was = rows.shown;
    const uint32_t* __restrict now = rows.now;
    const uint32_t* __restrict bare = rows.bare;
    const uint32_t* __restrict ground = rows.ground;
    const uint8_t row_in = inside ? 1 : 0;
    for (size_t x = 0; x < n; ++x) {
        const uint8_t t = was[x] != ground[x];
        const uint8_t put = (was[x] != now[x]) & ((now[x] != bare[x]) | (t ^ 1));
        mask[x] = static_cast<uint8_t>(put | (t * kDrawn));
        drawn[x] |= t;
        kept[x] |= t & (put ^ 1) & row_in;
    }
}

// The mask's row without the drawn pixels of the columns that keep them,
// reduced to whether the image's pixel goes on the screen.
void KeepDrawnColumns(uint8_t* __restrict mask, const uint8_t* __restrict keep, size_t n) {
    for (size_t x = 0; x < n; ++x) {
        const uint8_t t = (mask[x] & kDrawn) / kDrawn;
        mask[x] = (mask[x] & kPut) & ((keep[x] & t) ^ 1);
    }
}

}  // namespace

void PutLettersOver(plat::Dc& dc, const plat::Rect& part, const LetterImages& images) {
    const plat::Rect p =
        part.intersect(images.now.bounds().offset(images.at.x, images.at.y))
            .intersect(images.bare.bounds().offset(images.at.x, images.at.y))
            .intersect(images.ground.bounds().offset(images.groundAt.x, images.groundAt.y));
    if (p.empty()) return;
    const int w = p.width(), h = p.height();
    const size_t width = static_cast<size_t>(w);
    // What the screen shows there, taken under the screen's lock once.
    plat::Bitmap shown = plat::Bitmap::create(w, h);
    plat::Dc(shown).bit_blt(0, 0, w, h, dc, p.left, p.top);
    // The mask, made once for the text, then per column: whether anything
    // was drawn there, and whether the screen keeps a pixel drawn there.
    std::vector<uint8_t> bytes(width * static_cast<size_t>(h) + 2 * width);
    uint8_t* const mask = bytes.data();
    uint8_t* const drawn = mask + width * static_cast<size_t>(h);
    uint8_t* const kept = drawn + width;
    const plat::Rect clip = dc.clip_box();
    // The rows where the screen differs from the image or the image from its
    // ground: the others are left as they are.
    int top = h, bottom = 0;
    {
        // The images belong to the drawing thread while it draws; their
        // locks are taken once, for every row, in an order no other taking
        // of them can meet the other way round.
        std::unique_lock now_hold(images.now.mutex(), std::defer_lock);
        std::unique_lock bare_hold(images.bare.mutex(), std::defer_lock);
        std::unique_lock ground_hold(images.ground.mutex(), std::defer_lock);
        if (images.ground.same_surface(images.now))
            std::lock(now_hold, bare_hold);
        else
            std::lock(now_hold, bare_hold, ground_hold);
        const int nx = p.left - images.at.x, gx = p.left - images.groundAt.x;
        const size_t bytes_of_row = width * sizeof(uint32_t);
        for (int y = 0; y < h; ++y) {
            const int sy = p.top + y;
            const Rows rows{shown.row(y), images.now.row(sy - images.at.y) + nx,
                            images.bare.row(sy - images.at.y) + nx,
                            images.ground.row(sy - images.groundAt.y) + gx};
            if (std::memcmp(rows.shown, rows.now, bytes_of_row) == 0 &&
                (rows.ground == rows.now || std::memcmp(rows.ground, rows.now, bytes_of_row) == 0))
                continue;
            // A pixel outside the screen's clip is never kept: it is not
            // drawn either way.
            MaskRow(rows, sy >= clip.top && sy < clip.bottom, mask + static_cast<size_t>(y) * width,
                    drawn, kept, width);
            top = std::min(top, y);
            bottom = y + 1;
        }
    }
    if (top >= bottom) return;
    // A column where the letters would take every pixel drawn there (a trace
    // running along a stroke) keeps those pixels: no column of a trace is
    // hidden under a text.
    for (size_t x = 0; x < width; ++x) drawn[x] &= kept[x] ^ 1;
    for (int y = top; y < bottom; ++y)
        KeepDrawnColumns(mask + static_cast<size_t>(y) * width, drawn, width);
    dc.masked_blt(p.left, p.top + top, w, bottom - top, images.now, p.left - images.at.x,
                  p.top + top - images.at.y,
                  std::span<const uint8_t>(mask + static_cast<size_t>(top) * width,
                                           width * static_cast<size_t>(bottom - top)));
}

void ImageBefore::Keep(const plat::Rect& r) {
    if (r.empty()) return;
    kept_.emplace_back(r, CopyOf(image_, r.left - at_.x, r.top - at_.y, r.width(), r.height()));
}

plat::Bitmap ImageBefore::Over(const plat::Rect& area) const {
    if (area.empty()) return {};
    plat::Bitmap before =
        CopyOf(image_, area.left - at_.x, area.top - at_.y, area.width(), area.height());
    plat::Dc dc(before);
    // The earliest part kept goes on last: its pixels are the oldest.
    for (auto it = kept_.rbegin(); it != kept_.rend(); ++it) {
        const plat::Rect& r = it->first;
        dc.bit_blt(r.left - area.left, r.top - area.top, r.width(), r.height(), it->second, 0, 0);
    }
    return before;
}
