#pragma once
// Letters of an off-screen image put back over what was drawn on the screen
// since the image was shown there: the graph's scale texts and marker table
// over its traces. The letters are found in the image once per text, as
// bits; each drawing compares the screen with what it showed before the
// traces and copies the letter pixels a trace covers, under one take of each
// surface's lock (over the image itself, 64 columns at a time down the rows,
// in one pass of the context).
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/gfx/dc.h"

// The pictures a part of the screen is judged by. `now` and `bare` stand
// with their pixel (0, 0) at the screen point `at`, `ground` at `groundAt`.
struct LetterImages {
    // The off-screen image as it is now; its letters are where it differs
    // from `bare`, the same picture without them.
    const plat::Bitmap& now;
    const plat::Bitmap& bare;
    plat::Point at;
    // The off-screen image as it was when what the screen shows was drawn
    // over it (the traces, flags and lines).
    const plat::Bitmap& ground;
    plat::Point groundAt;
};

// The letters of a text in an off-screen image: where the image differs from
// the same picture without them, found once over the text's box. They hold
// while the image and the picture keep those pixels.
class TextLetters {
  public:
    TextLetters() = default;
    // The letters over the screen rectangle `box` of `now` against `bare`,
    // both with their pixel (0, 0) at the screen point `at`.
    TextLetters(const plat::Bitmap& now, const plat::Bitmap& bare, plat::Point at,
                const plat::Rect& box);

    // The part of the box that lies on both images.
    const plat::Rect& Box() const { return box_; }
    plat::Point At() const { return at_; }
    bool SameImage(const plat::Bitmap& now) const { return now_.same_surface(now); }

    // Over `part` of the screen (in `dc`'s coordinates, inside the box),
    // which shows `ground` (its pixel (0, 0) at `groundAt`) with what was
    // drawn over it since: the image comes back, its letters over what was
    // drawn, the rest only where nothing was; what was drawn keeps every
    // pixel between the letters, and a column whose drawn pixels the letters
    // would take all keeps them. Pixels off the screen's surface are left
    // out. With `lettersWin` the letters take every pixel of theirs, even
    // a column's whole trace (a scale text, which must read whole: a trace
    // running along a stroke is hidden there and seen again beside it).
    void PutOver(plat::Dc& dc, const plat::Rect& part, const plat::Bitmap& ground,
                 plat::Point groundAt, bool lettersWin = false) const;

  private:
    plat::Bitmap now_;
    plat::Point at_{};
    plat::Rect box_{};
    size_t words_ = 0;            // the words of a row of bits
    std::vector<uint64_t> bits_;  // a row's letters from the box's left edge, row by row
};

// The letters of `images` over `part` found and put over the screen at once
// (TextLetters::PutOver): for a text drawn over once.
void PutLettersOver(plat::Dc& dc, const plat::Rect& part, const LetterImages& images,
                    bool lettersWin = false);

// An image's parts kept as they were before each was renewed: with them the
// image as it was before the first renewal is rebuilt over a rectangle,
// without a copy of the whole image.
class ImageBefore {
  public:
    // `image` stands with its pixel (0, 0) at the screen point `at`.
    ImageBefore(const plat::Bitmap& image, plat::Point at) : image_(image), at_(at) {}

    // Keeps screen rectangle `r` of the image as it is now, before it is
    // drawn over.
    void Keep(const plat::Rect& r);
    bool Empty() const { return kept_.empty(); }
    // The image over screen rectangle `area` as it was before the first part
    // kept was renewed.
    plat::Bitmap Over(const plat::Rect& area) const;

  private:
    const plat::Bitmap& image_;
    plat::Point at_;
    // Each part kept, in the order kept: the first one holds the pixels
    // that were there before them all.
    std::vector<std::pair<plat::Rect, plat::Bitmap>> kept_;
};
