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
// The bits of 64 pixels that differ, sixteen to a compare.
__attribute__((target("avx512f"))) inline uint64_t Diff64Wide(const uint32_t* a,
                                                              const uint32_t* b) {
    const uint64_t b0 = _mm512_cmpneq_epi32_mask(_mm512_loadu_si512(a), _mm512_loadu_si512(b));
    const uint64_t b1 =
        _mm512_cmpneq_epi32_mask(_mm512_loadu_si512(a + 16), _mm512_loadu_si512(b + 16));
    const uint64_t b2 =
        _mm512_cmpneq_epi32_mask(_mm512_loadu_si512(a + 32), _mm512_loadu_si512(b + 32));
    const uint64_t b3 =
        _mm512_cmpneq_epi32_mask(_mm512_loadu_si512(a + 48), _mm512_loadu_si512(b + 48));
    return b0 | b1 << 16 | b2 << 32 | b3 << 48;
}

// The same for the m < 64 pixels a row ends with; those past them are
// neither read nor compared.
__attribute__((target("avx512f"))) inline uint64_t DiffTailWide(const uint32_t* a,
                                                                const uint32_t* b, size_t m) {
    uint64_t bits = 0;
    for (size_t j = 0; j < m; j += 16) {
        const size_t left = m - j;
        const auto take = static_cast<__mmask16>(left >= 16 ? 0xFFFFu : (1u << left) - 1u);
        bits |= uint64_t{_mm512_mask_cmpneq_epi32_mask(take, _mm512_maskz_loadu_epi32(take, a + j),
                                                       _mm512_maskz_loadu_epi32(take, b + j))}
                << j;
    }
    return bits;
}

__attribute__((target("avx512f"))) void DiffBitsWide(const uint32_t* a, const uint32_t* b, size_t n,
                                                     uint64_t* out) {
    size_t k = 0;
    for (; k + kBits <= n; k += kBits) out[k / kBits] = Diff64Wide(a + k, b + k);
    if (k < n) out[k / kBits] = DiffTailWide(a + k, b + k, n - k);
}

// The columns of a block that differ, 64 columns at a time down all rows,
// so that each word of the result is made in a register.
__attribute__((target("avx512f"))) void DiffColumnsWide(plat::PixelRows a, plat::PixelRows b,
                                                        size_t n, size_t rows, const uint64_t* mask,
                                                        size_t mask_words, uint64_t* differ,
                                                        uint64_t* differ_off) {
    for (size_t k = 0; k < n; k += kBits) {
        const uint32_t* ra = a.first + k;
        const uint32_t* rb = b.first + k;
        size_t at = k / kBits;  // the row's word of the mask
        uint64_t any = 0, off = 0;
        if (n - k >= kBits)
            for (size_t r = 0; r < rows; ++r, ra += a.step, rb += b.step, at += mask_words) {
                const uint64_t d = Diff64Wide(ra, rb);
                any |= d;
                if (differ_off) off |= d & ~mask[at];
            }
        else
            for (size_t r = 0; r < rows; ++r, ra += a.step, rb += b.step, at += mask_words) {
                const uint64_t d = DiffTailWide(ra, rb, n - k);
                any |= d;
                if (differ_off) off |= d & ~mask[at];
            }
        differ[k / kBits] |= any;
        if (differ_off) differ_off[k / kBits] |= off;
    }
}
#endif

#ifdef PIXEL_BITS_WIDE
// The 16 bits of a row of bits from bit `at` on, those from `end` on clear.
inline uint32_t Bits16(const uint64_t* bits, size_t at, size_t end) {
    const size_t w = at / kBits, shift = at % kBits;
    uint64_t v = bits[w] >> shift;
    if (shift > kBits - 16 && (w + 1) * kBits < end) v |= bits[w + 1] << (kBits - shift);
    if (end - at < 16) v &= (uint64_t{1} << (end - at)) - 1;
    return static_cast<uint32_t>(v & 0xFFFFu);
}

// Copies the block's pixels whose bits are set, sixteen at a time: the
// sixteen are read on both sides, blended and written back whole (a masked
// store is many times slower on some processors), the last ones of a row,
// which may end before them, by a masked move.
__attribute__((target("avx512f"))) void CopyBitsWide(const plat::detail::BitsBlock& b) {
    uint32_t* to = b.to;
    const uint32_t* from = b.from;
    const uint64_t* bits = b.bits;
    const size_t whole = b.begin + (b.end - b.begin) / 16 * 16;
    for (size_t r = 0; r < b.rows; ++r, to += b.to_step, from += b.from_step, bits += b.words) {
        size_t j = b.begin;
        for (; j < whole; j += 16) {
            const auto take = static_cast<__mmask16>(Bits16(bits, j, b.end));
            if (take == 0) continue;
            uint32_t* const t = to + (j - b.begin);
            const uint32_t* const f = from + (j - b.begin);
            _mm512_storeu_si512(
                t, _mm512_mask_blend_epi32(take, _mm512_loadu_si512(t), _mm512_loadu_si512(f)));
        }
        const auto take = static_cast<__mmask16>(j < b.end ? Bits16(bits, j, b.end) : 0);
        if (take != 0)
            _mm512_mask_storeu_epi32(to + (j - b.begin), take,
                                     _mm512_maskz_loadu_epi32(take, from + (j - b.begin)));
    }
}
#endif

// Copies the pixels of 64 whose bits are set, a set bit at a time.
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

void diff_columns(PixelRows a, PixelRows b, size_t n, size_t rows, const uint64_t* mask,
                  size_t mask_words, uint64_t* differ, uint64_t* differ_off) {
#ifdef PIXEL_BITS_WIDE
    if (WideVectors()) return DiffColumnsWide(a, b, n, rows, mask, mask_words, differ, differ_off);
#endif
    for (size_t r = 0; r < rows; ++r)
        for (size_t k = 0; k < n; k += kBits) {
            const ptrdiff_t row = static_cast<ptrdiff_t>(r);
            uint64_t d = 0;
            DiffBitsNarrow(a.first + row * a.step + k, b.first + row * b.step + k,
                           std::min(kBits, n - k), &d);
            differ[k / kBits] |= d;
            if (differ_off) differ_off[k / kBits] |= d & ~mask[r * mask_words + k / kBits];
        }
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

namespace {

// One row of a block a set bit at a time, word by word; the bits outside
// begin..end-1 are left out.
void CopyRowBitsNarrow(uint32_t* to, const uint32_t* from, const uint64_t* bits, size_t begin,
                       size_t end) {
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
        CopyBitsNarrow(to + at, from + at, word >> skip);
    }
}

}  // namespace

void copy_bits(const BitsBlock& b) {
    if (b.begin >= b.end) return;
#ifdef PIXEL_BITS_WIDE
    if (WideVectors()) return CopyBitsWide(b);
#endif
    uint32_t* to = b.to;
    const uint32_t* from = b.from;
    const uint64_t* bits = b.bits;
    for (size_t r = 0; r < b.rows; ++r, to += b.to_step, from += b.from_step, bits += b.words)
        CopyRowBitsNarrow(to, from, bits, b.begin, b.end);
}
}  // namespace plat::detail
