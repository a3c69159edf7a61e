#pragma once
// Rows of pixels compared a word of bits at a time: bit i of a row of bits
// is bit i % 64 of its word i / 64.
#include <cstddef>
#include <cstdint>

namespace plat {

// Sets bit i of `out` (n bits; the last word's bits past them clear) where
// a[i] and b[i] differ, by the widest compare the processor has.
void diff_bits(const uint32_t* a, const uint32_t* b, size_t n, uint64_t* out);

}  // namespace plat
