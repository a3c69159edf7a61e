#pragma once
// Rows of pixels compared a word of bits at a time: bit i of a row of bits
// is bit i % 64 of its word i / 64.
#include <cstddef>
#include <cstdint>

namespace plat {

// Sets bit i of `out` (n bits; the last word's bits past them clear) where
// a[i] and b[i] differ, by the widest compare the processor has.
void diff_bits(const uint32_t* a, const uint32_t* b, size_t n, uint64_t* out);

// A block of rows of pixels: its first row's first pixel, and the pixels
// from one row's start to the next's.
struct PixelRows {
    const uint32_t* first;
    ptrdiff_t step;
};

// What diff_columns finds over a block, each wanted where its pointer is
// set. Bit i of a row of the mask is bit i % 64 of its word i / 64.
struct ColumnDiffs {
    // Bit i set (n bits; never cleared) where column i differs in some row.
    uint64_t* differ = nullptr;
    // Bit i set (never cleared) where column i differs at a pixel whose
    // mask bit is clear.
    uint64_t* differ_off = nullptr;
    // Row by row, `on_step` words a row: bit i is set where pixel i of the
    // row differs and its mask bit is set, and cleared elsewhere.
    uint64_t* differ_on = nullptr;
    size_t on_step = 0;
};

// Compares `rows` rows of n pixels of `a` and `b` (the mask, `mask_words`
// words a row, read only for `differ_off` and `differ_on`).
void diff_columns(PixelRows a, PixelRows b, size_t n, size_t rows, const uint64_t* mask,
                  size_t mask_words, const ColumnDiffs& out);

}  // namespace plat
