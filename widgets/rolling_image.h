#pragma once
// An image whose rows move down one as a new row comes in at the top (the
// waterfall), held in a surface with spare rows above it: the image is a
// window of the surface that rises a row with each new row, so that a new
// row costs a row's copy, not the whole image's. Only when the window
// reaches the surface's top does the image move back down to the bottom,
// in one copy.
#include <cstdint>

#include "platform/gfx/bitmap.h"

class RollingImage {
  public:
    RollingImage() = default;
    // A width x height image, black, its memory taken as it is drawn on.
    static RollingImage create(int width, int height);

    explicit operator bool() const { return static_cast<bool>(surface_); }
    int width() const { return surface_.width(); }
    int height() const { return height_; }
    plat::Size size() const { return {width(), height()}; }

    // The surface the image lies in, its row 0 on the surface's row top().
    // Only the image's rows are read or drawn: the others hold old rows.
    const plat::Bitmap& surface() const { return surface_; }
    plat::Bitmap& surface() { return surface_; }
    int top() const { return top_; }

    // Rows 0..rows-1 move down one over columns 0..columns-1 (row rows-1
    // drops out); every other pixel keeps its value. Returns row 0, whose
    // columns 0..columns-1 the caller fills. The caller holds the surface's
    // lock.
    uint32_t* Scroll(int rows, int columns);

    // A copy of the image alone.
    plat::Bitmap Copy() const;

  private:
    plat::Bitmap surface_;
    int height_ = 0;
    int top_ = 0;  // the surface row of the image's row 0
};
