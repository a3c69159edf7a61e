#include "widgets/letters_over.h"

#include <algorithm>
#include <array>
#include <mutex>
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

// Locks up to three surfaces' locks at once, each once, in an order no
// other taking of them can meet the other way round.
class SurfacesLock {
  public:
    SurfacesLock(const plat::Bitmap& a, const plat::Bitmap& b, const plat::Bitmap& c) {
        for (const plat::Bitmap* s : {&a, &b, &c})
            if (std::none_of(held_.begin(), held_.begin() + static_cast<long>(count_),
                             [&](std::recursive_mutex* m) { return m == &s->mutex(); }))
                held_[count_++] = &s->mutex();
        if (count_ == 1)
            held_[0]->lock();
        else if (count_ == 2)
            std::lock(*held_[0], *held_[1]);
        else
            std::lock(*held_[0], *held_[1], *held_[2]);
    }
    ~SurfacesLock() {
        for (size_t i = 0; i < count_; ++i) held_[i]->unlock();
    }
    SurfacesLock(const SurfacesLock&) = delete;
    SurfacesLock& operator=(const SurfacesLock&) = delete;

  private:
    std::array<std::recursive_mutex*, 3> held_{};
    size_t count_ = 0;
};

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
    SurfacesLock lock(now, bare, bare);
    for (int y = box_.top; y < box_.bottom; ++y)
        plat::diff_bits(now.row(y - at.y) + (box_.left - at.x),
                        bare.row(y - at.y) + (box_.left - at.x), w,
                        bits_.data() + static_cast<size_t>(y - box_.top) * words_);
}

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
    // The screen against the image as it is now and against the ground: the
    // same compare when the ground is the image (the texts of the
    // background, drawn over with the traces alone).
    const bool groundIsNow = ground.same_surface(now_) && groundAt == at_;
    // Per row: which pixels go on the screen and which were drawn over the
    // ground; per column: whether anything was drawn there, and whether the
    // screen keeps a pixel drawn there (only in a row inside its clip).
    // A text's rows of bits fit on the stack; a larger part takes the heap.
    constexpr size_t kOnStack = 512;
    const size_t needed = words * (2 * h + 3);
    std::array<uint64_t, kOnStack> on_stack;
    std::vector<uint64_t> on_heap(needed > kOnStack ? needed : 0);
    uint64_t* const put = needed > kOnStack ? on_heap.data() : on_stack.data();
    uint64_t* const traced = put + words * h;
    uint64_t* const drawn = traced + words * h;
    uint64_t* const kept = drawn + words;
    uint64_t* const shown = kept + words;
    std::fill(drawn, shown, uint64_t{0});
    const plat::Rect clip = dc.clip_box();
    const size_t from = static_cast<size_t>(p.left - box_.left);
    {
        // The surfaces belong to the drawing thread while it draws; their
        // locks are taken once, for every row.
        SurfacesLock lock(screen, now_, ground);
        // Each picture's row under the part's first row, and the step to the
        // next one.
        const uint32_t* was = screen.row(p.top + o.y) + (p.left + o.x);
        const uint32_t* image = now_.row(p.top - at_.y) + (p.left - at_.x);
        const uint32_t* under = ground.row(p.top - groundAt.y) + (p.left - groundAt.x);
        const ptrdiff_t was_step = screen.stride(), image_step = now_.stride();
        const ptrdiff_t under_step = ground.stride();
        for (int y = p.top; y < p.bottom;
             ++y, was += was_step, image += image_step, under += under_step) {
            const size_t r = static_cast<size_t>(y - p.top);
            uint64_t* const put_row = put + r * words;
            uint64_t* const t_row = traced + r * words;
            plat::diff_bits(was, image, w, groundIsNow ? t_row : shown);
            if (!groundIsNow) plat::diff_bits(was, under, w, t_row);
            const uint64_t* differs = groundIsNow ? t_row : shown;
            const uint64_t* letters = bits_.data() + static_cast<size_t>(y - box_.top) * words_;
            const bool inside = y >= clip.top && y < clip.bottom;
            for (size_t k = 0; k < words; ++k) {
                const uint64_t t = t_row[k];
                const uint64_t q = differs[k] & (BitsFrom(letters, words_, from + k * kBits) | ~t);
                put_row[k] = q;
                drawn[k] |= t;
                if (inside) kept[k] |= t & ~q;
            }
        }
    }
    // A column where the letters would take every pixel drawn there (a trace
    // running along a stroke) keeps those pixels: no column of a trace is
    // hidden under a text.
    bool spared = false;
    for (size_t k = 0; k < words && !lettersWin; ++k) {
        drawn[k] &= ~kept[k];
        spared = spared || drawn[k] != 0;
    }
    if (spared)
        for (size_t r = 0; r < h; ++r)
            for (size_t k = 0; k < words; ++k)
                put[r * words + k] &= ~(traced[r * words + k] & drawn[k]);
    dc.masked_blt(p.left, p.top, p.width(), p.height(), now_, p.left - at_.x, p.top - at_.y,
                  std::span<const uint64_t>(put, words * h), words);
}

void PutLettersOver(plat::Dc& dc, const plat::Rect& part, const LetterImages& images) {
    TextLetters(images.now, images.bare, images.at, part)
        .PutOver(dc, part, images.ground, images.groundAt);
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
