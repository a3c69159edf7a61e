#include "widgets/letters_over.h"

#include <algorithm>
#include <array>
#include <span>

#include "platform/gfx/pixel_bits.h"

namespace {

constexpr size_t kBits = 64;

size_t WordsFor(size_t pixels) {
    return (pixels + kBits - 1) / kBits;
}

// The 64 bits of `row` (`words` words) from bit `at` on.
uint64_t BitsFrom(const uint64_t* row, size_t words, size_t at) {
    const size_t w = at / kBits, shift = at % kBits;
    uint64_t v = w < words ? row[w] >> shift : 0;
    if (shift != 0 && w + 1 < words) v |= row[w + 1] << (kBits - shift);
    return v;
}

}  // namespace

TextLetters::TextLetters(const plat::Bitmap& now, const plat::Bitmap& bare, plat::Point at,
                         const plat::Rect& box)
    : now_(now), at_(at) {
    if (!now || !bare) return;
    box_ =
        box.intersect(now.bounds().offset(at.x, at.y)).intersect(bare.bounds().offset(at.x, at.y));
    if (box_.empty()) {
        box_ = {};
        return;
    }
    const size_t w = static_cast<size_t>(box_.width());
    words_ = WordsFor(w);
    bits_.assign(words_ * static_cast<size_t>(box_.height()), 0);
    plat::SurfacesLock lock(now, bare, bare);
    for (int y = box_.top; y < box_.bottom; ++y)
        plat::diff_bits(now.row(y - at.y) + (box_.left - at.x),
                        bare.row(y - at.y) + (box_.left - at.x), w,
                        bits_.data() + static_cast<size_t>(y - box_.top) * words_);
}

namespace {

// A block of rows of pixels: its first row's first pixel, and the pixels
// from one row's start to the next's.
struct PixelRows {
    const uint32_t* first;
    ptrdiff_t step;
};

// A part of the screen as the letters are put over it: its pictures' rows
// under its first row, its size and its rows inside the screen's clip.
struct PartRows {
    PixelRows screen, image, ground;
    size_t w, h;
    size_t in_top, in_bottom;  // the rows inside the clip, from the part's top
    size_t words;              // the words of a row of bits
};

// Over a ground apart from the image: the pixels drawn over, row by row
// (`traced`), the columns drawn in (`drawn`) and those where the screen
// keeps a pixel drawn there (`kept`) in a row inside the clip: one between
// the letters, or a letter's that already shows as the image has it.
void ColumnsOverGround(const PartRows& p, const uint64_t* letters, size_t letters_step,
                       uint64_t* traced, uint64_t* drawn, uint64_t* kept, uint64_t* scratch) {
    const size_t words = p.words;
    for (size_t r = 0; r < p.h; ++r) {
        const ptrdiff_t row = static_cast<ptrdiff_t>(r);
        const uint32_t* const was = p.screen.first + row * p.screen.step;
        uint64_t* const t = traced + r * words;
        plat::diff_bits(was, p.ground.first + row * p.ground.step, p.w, t);
        for (size_t k = 0; k < words; ++k) drawn[k] |= t[k];
        if (r < p.in_top || r >= p.in_bottom) continue;
        const uint64_t* const l = letters + r * letters_step;
        bool over = false;
        for (size_t k = 0; k < words; ++k) over = over || (t[k] & l[k]) != 0;
        if (over) plat::diff_bits(was, p.image.first + row * p.image.step, p.w, scratch);
        for (size_t k = 0; k < words; ++k) kept[k] |= t[k] & ~(over ? l[k] & scratch[k] : 0);
    }
}

// The image and a ground apart from it, each with its pixel (0, 0) at a
// screen point.
struct ImageAndGround {
    const plat::Bitmap& now;
    plat::Point at;
    const plat::Bitmap& ground;
    plat::Point groundAt;
};

// The letters (from part `p`'s left edge, row by row) put over a ground
// apart from the image: the pixels drawn over found against the ground,
// then the image put back where the letters and the columns say. `work`
// holds 2 * h + 3 words for every 64 columns of the part.
void PutOverGround(plat::Dc& dc, const plat::Rect& p, const ImageAndGround& g,
                   const uint64_t* letters, size_t letters_step, uint64_t* work, bool lettersWin) {
    const size_t w = static_cast<size_t>(p.width()), h = static_cast<size_t>(p.height());
    const size_t words = WordsFor(w);
    uint64_t* const traced = work;
    uint64_t* const put = traced + words * h;
    uint64_t* const drawn = put + words * h;
    uint64_t* const kept = drawn + words;
    uint64_t* const scratch = kept + words;
    std::fill(drawn, scratch, uint64_t{0});
    const plat::Bitmap& screen = dc.surface();
    const plat::Point o = dc.origin();
    const plat::Rect clip = dc.clip_box();
    auto row_of = [&](int y) {
        return static_cast<size_t>(std::clamp(y, p.top, p.bottom) - p.top);
    };
    // The surfaces belong to the drawing thread while it draws; their locks
    // are taken once, for the compare and the copy.
    plat::SurfacesLock lock(screen, g.now, g.ground);
    const PartRows rows{
        {screen.row(p.top + o.y) + (p.left + o.x), screen.stride()},
        {g.now.row(p.top - g.at.y) + (p.left - g.at.x), g.now.stride()},
        {g.ground.row(p.top - g.groundAt.y) + (p.left - g.groundAt.x), g.ground.stride()},
        w,
        h,
        row_of(clip.top),
        std::max(row_of(clip.top), row_of(clip.bottom)),
        words};
    ColumnsOverGround(rows, letters, letters_step, traced, drawn, kept, scratch);
    // A column where the letters would take every pixel drawn there (a trace
    // running along a stroke) keeps those pixels, unless the letters win:
    // then no column is kept.
    for (size_t k = 0; k < words; ++k) drawn[k] = lettersWin ? 0 : drawn[k] & ~kept[k];
    // Only the rows inside the clip are drawn.
    const size_t top = rows.in_top, bottom = rows.in_bottom;
    if (top == bottom) return;
    for (size_t r = top; r < bottom; ++r)
        for (size_t k = 0; k < words; ++k) {
            const uint64_t t = traced[r * words + k];
            put[r * words + k] = (letters[r * letters_step + k] & ~(t & drawn[k])) | ~t;
        }
    const int y = p.top + static_cast<int>(top);
    dc.masked_blt(p.left, y, p.width(), static_cast<int>(bottom - top), g.now, p.left - g.at.x,
                  y - g.at.y, std::span<const uint64_t>(put + top * words, words * (bottom - top)),
                  words);
}

}  // namespace

void TextLetters::PutOver(plat::Dc& dc, const plat::Rect& part, const plat::Bitmap& ground,
                          plat::Point groundAt, bool lettersWin) const {
    const plat::Bitmap& screen = dc.surface();
    if (!screen || !ground || !now_ || screen.same_surface(now_)) return;
    const plat::Point o = dc.origin();
    const plat::Rect p = part.intersect(box_)
                             .intersect(ground.bounds().offset(groundAt.x, groundAt.y))
                             .intersect(screen.bounds().offset(-o.x, -o.y));
    if (p.empty()) return;
    const size_t w = static_cast<size_t>(p.width()), h = static_cast<size_t>(p.height());
    const size_t words = WordsFor(w);
    const size_t from = static_cast<size_t>(p.left - box_.left);
    // The screen is compared with the ground: a pixel drawn over goes on the
    // screen where it is a letter, one not drawn over where the image
    // differs from the ground (a pixel that already shows as the image has
    // it may be copied or not alike). When the ground is the image (the
    // texts of the background, drawn over with the traces alone) that is
    // the letters alone, the same at every pass.
    const bool groundIsNow = ground.same_surface(now_) && groundAt == at_;
    // Over another ground, letters that win need no column's count: a pixel
    // comes back where it is a letter or where nothing was drawn over it, in
    // one pass (unless the ground lies on the screen itself, which the pass
    // writes as it reads).
    const bool winOverGround = lettersWin && !groundIsNow && !ground.same_surface(screen);
    // The letters from the part's left edge (the text's own rows when the
    // part starts at its left edge), row by row; the pixels drawn over,
    // unless the ground is the image; the pixels that go on the screen; per
    // column, whether anything was drawn there and whether the screen keeps
    // a pixel drawn there. A text's rows of bits fit on the stack; a larger
    // part takes the heap.
    constexpr size_t kOnStack = 512;
    const size_t needed =
        words * ((from != 0 ? h : 0) + (winOverGround ? 0 : (groundIsNow ? 0 : h) + h + 3));
    std::array<uint64_t, kOnStack> on_stack;
    std::vector<uint64_t> on_heap(needed > kOnStack ? needed : 0);
    uint64_t* const shifted = needed > kOnStack ? on_heap.data() : on_stack.data();
    const uint64_t* letters = bits_.data() + static_cast<size_t>(p.top - box_.top) * words_;
    size_t letters_step = words_;
    if (from != 0) {
        for (size_t r = 0; r < h; ++r)
            for (size_t k = 0; k < words; ++k)
                shifted[r * words + k] = BitsFrom(letters + r * words_, words_, from + k * kBits);
        letters = shifted;
        letters_step = words;
    }
    if (winOverGround) {
        dc.ground_over_blt(p.left, p.top, p.width(), p.height(), now_, p.left - at_.x,
                           p.top - at_.y, ground, p.left - groundAt.x, p.top - groundAt.y,
                           std::span<const uint64_t>(letters, letters_step * h), letters_step);
        return;
    }
    // The rest of the rows of bits, after the letters shifted.
    uint64_t* const work = shifted + (from != 0 ? words * h : 0);
    if (groundIsNow && lettersWin) {
        // Every letter pixel comes back from the image, whatever was drawn.
        dc.masked_blt(p.left, p.top, p.width(), p.height(), now_, p.left - at_.x, p.top - at_.y,
                      std::span<const uint64_t>(letters, letters_step * h), letters_step);
        return;
    }
    if (groundIsNow) {
        dc.masked_over_blt(p.left, p.top, p.width(), p.height(), now_, p.left - at_.x,
                           p.top - at_.y, std::span<const uint64_t>(letters, letters_step * h),
                           letters_step, std::span<uint64_t>(work, h));
        return;
    }
    PutOverGround(dc, p, {now_, at_, ground, groundAt}, letters, letters_step, work, lettersWin);
}

void PutLettersOver(plat::Dc& dc, const plat::Rect& part, const LetterImages& images,
                    bool lettersWin) {
    TextLetters(images.now, images.bare, images.at, part)
        .PutOver(dc, part, images.ground, images.groundAt, lettersWin);
}

// A w x h copy of `image` from its pixel (x, y) on.
namespace {
plat::Bitmap CopyOf(const plat::Bitmap& image, int x, int y, int w, int h) {
    plat::Bitmap copy = plat::Bitmap::create(w, h);
    plat::Dc(copy).bit_blt(0, 0, w, h, image, x, y);
    return copy;
}
}  // namespace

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
