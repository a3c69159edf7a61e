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

// Over `rows` rows of n pixels of `a` and `b`: sets bit i of `differ` (n
// bits) where column i differs in some row, and bit i of `differ_off` where
// it differs at a pixel whose bit in `mask` is clear (bit i of row r is bit
// i % 64 of word r * mask_words + i / 64). Bits are only set, never
// cleared; with `differ_off` null, `mask` is not read.
void diff_columns(PixelRows a, PixelRows b, size_t n, size_t rows, const uint64_t* mask,
                  size_t mask_words, uint64_t* differ, uint64_t* differ_off);

}  // namespace plat
