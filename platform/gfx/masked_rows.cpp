// The row loops of the masked transfers and of the pixel compares, kept
// apart so that they alone are built to run on vectors (see CMakeLists.txt).
#include <algorithm>
#include <bit>

#include "platform/gfx/pixel_bits.h"
#include "platform/gfx/raster.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#endif
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
// Functions built for processors with 512-bit vectors, chosen at run time.
#define PIXEL_BITS_WIDE 1
#endif

namespace {

constexpr size_t kBits = 64;

#ifdef PIXEL_BITS_WIDE
bool WideVectors() {
    static const bool wide = __builtin_cpu_supports("avx512f");
    return wide;
}
#endif

#if defined(__SSE2__)
// Sixteen pixels compared four at a time, the results packed to bytes.
uint32_t Diff16(const uint32_t* a, const uint32_t* b) {
    const auto* va = reinterpret_cast<const __m128i*>(a);
    const auto* vb = reinterpret_cast<const __m128i*>(b);
    auto eq = [&](int j) {
        return _mm_cmpeq_epi32(_mm_loadu_si128(va + j), _mm_loadu_si128(vb + j));
    };
    const __m128i packed =
        _mm_packs_epi16(_mm_packs_epi32(eq(0), eq(1)), _mm_packs_epi32(eq(2), eq(3)));
    return ~static_cast<uint32_t>(_mm_movemask_epi8(packed)) & 0xFFFFu;
}
#else
uint32_t Diff16(const uint32_t* a, const uint32_t* b) {
    uint32_t bits = 0;
    for (uint32_t k = 0; k < 16; ++k) bits |= uint32_t{a[k] != b[k]} << k;
    return bits;
}
#endif

// Bit i of `out` (n bits; the last word's bits past them clear) is set
// where a[i] and b[i] differ.
void DiffBitsNarrow(const uint32_t* a, const uint32_t* b, size_t n, uint64_t* out) {
    for (size_t i = 0; i < n; i += kBits) {
        const size_t m = std::min(kBits, n - i);
        uint64_t bits = 0;
        size_t k = 0;
        for (; k + 16 <= m; k += 16) bits |= uint64_t{Diff16(a + i + k, b + i + k)} << k;
        for (; k < m; ++k) bits |= uint64_t{a[i + k] != b[i + k]} << k;
        out[i / kBits] = bits;
    }
}

#ifdef PIXEL_BITS_WIDE
// The same, sixteen pixels to a compare, on processors that have it; the
// pixels past n are neither read nor compared. Each word is made whole
// before it is stored, so that its reader takes it straight from the store.
__attribute__((target("avx512f"))) void DiffBitsWide(const uint32_t* a, const uint32_t* b, size_t n,
                                                     uint64_t* out) {
    size_t k = 0;
    for (; k + kBits <= n; k += kBits) {
        const uint64_t b0 =
            _mm512_cmpneq_epi32_mask(_mm512_loadu_si512(a + k), _mm512_loadu_si512(b + k));
        const uint64_t b1 = _mm512_cmpneq_epi32_mask(_mm512_loadu_si512(a + k + 16),
                                                     _mm512_loadu_si512(b + k + 16));
        const uint64_t b2 = _mm512_cmpneq_epi32_mask(_mm512_loadu_si512(a + k + 32),
                                                     _mm512_loadu_si512(b + k + 32));
        const uint64_t b3 = _mm512_cmpneq_epi32_mask(_mm512_loadu_si512(a + k + 48),
                                                     _mm512_loadu_si512(b + k + 48));
        out[k / kBits] = b0 | b1 << 16 | b2 << 32 | b3 << 48;
    }
    if (k == n) return;
    uint64_t bits = 0;
    for (size_t j = k; j < n; j += 16) {
        const size_t left = n - j;
        const auto take = static_cast<__mmask16>(left >= 16 ? 0xFFFFu : (1u << left) - 1u);
        bits |= uint64_t{_mm512_mask_cmpneq_epi32_mask(take, _mm512_maskz_loadu_epi32(take, a + j),
                                                       _mm512_maskz_loadu_epi32(take, b + j))}
                << (j - k);
    }
    out[k / kBits] = bits;
}
#endif

#ifdef PIXEL_BITS_WIDE
// Copies the pixels of 64 whose bits are set, sixteen to a masked move.
__attribute__((target("avx512f"))) void CopyBitsWide(uint32_t* to, const uint32_t* from,
                                                     uint64_t bits) {
    for (int k = 0; k < 64; k += 16) {
        const auto take = static_cast<__mmask16>(bits >> k);
        if (take != 0)
            _mm512_mask_storeu_epi32(to + k, take, _mm512_maskz_loadu_epi32(take, from + k));
    }
}
#endif

// The same a set bit at a time.
void CopyBitsNarrow(uint32_t* to, const uint32_t* from, uint64_t bits) {
    for (; bits != 0; bits &= bits - 1) {
        const int i = std::countr_zero(bits);
        to[i] = from[i];
    }
}

}  // namespace

namespace plat {

void diff_bits(const uint32_t* a, const uint32_t* b, size_t n, uint64_t* out) {
#ifdef PIXEL_BITS_WIDE
    if (WideVectors()) return DiffBitsWide(a, b, n, out);
#endif
    DiffBitsNarrow(a, b, n, out);
}

}  // namespace plat

namespace plat::detail {

void masked_copy(uint32_t* __restrict to, const uint32_t* __restrict from,
                 const uint8_t* __restrict mask, size_t n) {
    // A select without a branch: every pixel of the run is read and written
    // back, the masked ones from `from`.
    for (size_t i = 0; i < n; ++i) {
        const uint32_t keep = static_cast<uint32_t>(mask[i] != 0) - 1u;
        to[i] = (from[i] & ~keep) | (to[i] & keep);
    }
}

void copy_bits(uint32_t* to, const uint32_t* from, const uint64_t* bits, size_t begin, size_t end) {
    // Word by word; the bits outside begin..end-1 are left out.
    for (size_t w = begin / kBits; w * kBits < end; ++w) {
        uint64_t word = bits[w];
        const size_t first = w * kBits;
        if (first < begin) word &= ~uint64_t{0} << (begin - first);
        if (end - first < kBits) word &= (uint64_t{1} << (end - first)) - 1;
        if (word == 0) continue;
        // Pixel `first` may lie before `begin`, where the pointers start:
        // the word's pixels are reached from its first set bit.
        const int skip = std::countr_zero(word);
        const size_t at = first + static_cast<size_t>(skip) - begin;
        word >>= skip;
#ifdef PIXEL_BITS_WIDE
        if (WideVectors()) {
            CopyBitsWide(to + at, from + at, word);
            continue;
        }
#endif
        CopyBitsNarrow(to + at, from + at, word);
    }
}
}  // namespace plat::detail
