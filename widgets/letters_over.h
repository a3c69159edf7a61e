#pragma once
// Letters of an off-screen image put back over what was drawn on the screen
// since the image was shown there: the graph's scale texts and marker table
// over its traces. The letters are read from the image once per text into a
// mask and drawn from it a row's runs at a time, under one take of each
// surface's lock.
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

// Over `part` of the screen (in `dc`'s coordinates), which shows the ground
// with what was drawn over it since: `now` comes back, its letters over what
// was drawn, the rest only where nothing was; what was drawn keeps every
// pixel between the letters, and a column whose drawn pixels the letters
// would take all keeps them.
void PutLettersOver(plat::Dc& dc, const plat::Rect& part, const LetterImages& images);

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
