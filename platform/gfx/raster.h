#pragma once
// Pixel-level drawing on a locked surface, in surface coordinates, limited
// to a clip rectangle that lies within the surface. The device context turns
// its logical calls into these.
#include <cstddef>
#include <cstdint>
#include <span>

#include "platform/gfx/bitmap.h"

namespace plat::detail {

// Fills n pixels with one colour.
void fill_pixels(uint32_t* p, size_t n, uint32_t c);
// Copies the n pixels of `from` whose byte of `mask` is non-zero to `to`.
void masked_copy(uint32_t* __restrict to, const uint32_t* __restrict from,
                 const uint8_t* __restrict mask, size_t n);
// A block of rows copied where a mask of bits says: in row r, pixel i
// (begin <= i < end) of `from` goes to `to` where bit i of the row's bits is
// set (bit i % 64 of word r * words + i / 64). `from` and `to` point at
// pixel `begin` of the first row and step to the next row by their steps.
struct BitsBlock {
    uint32_t* to;
    ptrdiff_t to_step;
    const uint32_t* from;
    ptrdiff_t from_step;
    const uint64_t* bits;
    size_t words;
    size_t rows;
    size_t begin, end;
};
void copy_bits(const BitsBlock& block);

// A block put over where it differs from a source (Dc::masked_over_blt).
// `to` and `from` point at the block's first row's first pixel; bit i of
// row r of the mask is bit first + i of the row's `words` words from
// bits + r * words. Rows top..bottom-1 and columns begin..end-1 are the
// clip's; `on` holds a word for each row.
struct OverBlock {
    uint32_t* to;
    ptrdiff_t to_step;
    const uint32_t* from;
    ptrdiff_t from_step;
    const uint64_t* bits;
    size_t words, first;
    size_t n, rows;
    size_t top, bottom;
    size_t begin, end;
    uint64_t* on;
};
void masked_over(const OverBlock& block);

// A block put over where a mask says or where it shows a ground unchanged
// (Dc::ground_over_blt): pixel i of row r of `to` takes `from`'s where bit
// first + i of the row's bits (`words` words from bits + r * words) is set
// or it equals `ground`'s. The three point at the block's first row's first
// pixel.
struct GroundBlock {
    uint32_t* to;
    ptrdiff_t to_step;
    const uint32_t* from;
    ptrdiff_t from_step;
    const uint32_t* ground;
    ptrdiff_t ground_step;
    const uint64_t* bits;
    size_t words, first;
    size_t n, rows;
};
void ground_over(const GroundBlock& block);

// A point with sub-pixel precision (for polygon edges).
struct PointF {
    double x = 0;
    double y = 0;
};

class Raster {
  public:
    Raster(Bitmap& surface, const Rect& clip)
        : base_(surface.pixels()), stride_(surface.stride()), clip_(clip) {}

    // Pixels x0 <= x < x1 of row y.
    void span(int y, int x0, int x1, COLORREF c);
    void fill(const Rect& r, COLORREF c);
    void pixel(int x, int y, COLORREF c) {
        if (clip_.contains({x, y})) row(y)[x] = c;
    }
    // A 1-pixel line from a to b, b excluded.
    void thin_line(Point a, Point b, COLORREF c);
    // A line `width` pixels wide with round ends, centred on a -> b.
    void wide_line(Point a, Point b, int width, COLORREF c);
    // A filled disk of `diameter` pixels centred on the pixel p.
    void disk(Point p, int diameter, COLORREF c);
    // Fills the polygon by the even-odd rule, sampling pixel centres.
    void polygon(std::span<const PointF> points, COLORREF c);

  private:
    uint32_t* row(int y) const { return base_ + static_cast<ptrdiff_t>(y) * stride_; }

    uint32_t* base_;
    int stride_;
    Rect clip_;
};

}  // namespace plat::detail
