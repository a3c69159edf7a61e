// The row loops of the masked transfers and of the pixel compares, kept
// apart so that they alone are built to run on vectors (see CMakeLists.txt).
#include <algorithm>
#include <bit>
#include <cstdlib>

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
// The wide functions run where the processor has them, unless the
// environment names CELVANE_PLAIN_VECTORS (so that the tests can run the
// plain ones on any processor).
bool WideVectors() {
    static const bool wide =
        __builtin_cpu_supports("avx512f") && std::getenv("CELVANE_PLAIN_VECTORS") == nullptr;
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
    size_t j = 0;
    for (; j + 16 <= m; j += 16)
        bits |=
            uint64_t{_mm512_cmpneq_epi32_mask(_mm512_loadu_si512(a + j), _mm512_loadu_si512(b + j))}
            << j;
    if (j == m) return bits;
    const auto take = static_cast<__mmask16>((1u << (m - j)) - 1u);
    return bits |
           uint64_t{_mm512_mask_cmpneq_epi32_mask(take, _mm512_maskz_loadu_epi32(take, a + j),
                                                  _mm512_maskz_loadu_epi32(take, b + j))}
               << j;
}

__attribute__((target("avx512f"))) void DiffBitsWide(const uint32_t* a, const uint32_t* b, size_t n,
                                                     uint64_t* out) {
    size_t k = 0;
    for (; k + kBits <= n; k += kBits) out[k / kBits] = Diff64Wide(a + k, b + k);
    if (k < n) out[k / kBits] = DiffTailWide(a + k, b + k, n - k);
}

#endif

// Copies the pixels of 64 whose bits are set, a set bit at a time.
void CopyBitsNarrow(uint32_t* to, const uint32_t* from, uint64_t bits) {
    for (; bits != 0; bits &= bits - 1) {
        const int i = std::countr_zero(bits);
        to[i] = from[i];
    }
}

#ifdef PIXEL_BITS_WIDE
// The 64 bits of a row of bits from bit `at` on, those from `end` on clear.
inline uint64_t Bits64(const uint64_t* bits, size_t at, size_t end) {
    const size_t w = at / kBits, shift = at % kBits;
    uint64_t v = bits[w] >> shift;
    if (shift != 0 && (w + 1) * kBits < end) v |= bits[w + 1] << (kBits - shift);
    if (end - at < kBits) v &= (uint64_t{1} << (end - at)) - 1;
    return v;
}

// Copies the pixels of 64 whose bits are set (none at or past `room`, the
// pixels `to` and `from` have from there): a few set bits a pixel at a
// time, more sixteen at a time, read on both sides, blended and written
// back whole (a masked store is many times slower on some processors),
// sixteen that reach past `room` by a masked move.
__attribute__((target("avx512f"))) inline void CopyWordWide(uint32_t* to, const uint32_t* from,
                                                            uint64_t bits, size_t room) {
    if (std::popcount(bits) <= 8) return CopyBitsNarrow(to, from, bits);
    for (size_t k = 0; k < kBits; k += 16) {
        const auto take = static_cast<__mmask16>(bits >> k);
        if (take == 0) continue;
        if (room - k >= 16)
            _mm512_storeu_si512(to + k, _mm512_mask_blend_epi32(take, _mm512_loadu_si512(to + k),
                                                                _mm512_loadu_si512(from + k)));
        else
            _mm512_mask_storeu_epi32(to + k, take, _mm512_maskz_loadu_epi32(take, from + k));
    }
}

// Copies the block's pixels whose bits are set, 64 bits at a time.
__attribute__((target("avx512f"))) void CopyBitsWide(const plat::detail::BitsBlock& b) {
    const size_t begin = b.begin, end = b.end, words = b.words;
    const ptrdiff_t to_step = b.to_step, from_step = b.from_step;
    uint32_t* to = b.to;
    const uint32_t* from = b.from;
    const uint64_t* bits = b.bits;
    // From a word's first bit (the block's left edge is the mask's), each
    // word is read straight, the last one cut at `end`.
    const bool straight = begin % kBits == 0;
    const size_t last = (end - 1) / kBits * kBits;
    const uint64_t last_bits =
        end - last == kBits ? ~uint64_t{0} : (uint64_t{1} << (end - last)) - 1;
    for (size_t r = 0; r < b.rows; ++r, to += to_step, from += from_step, bits += words)
        for (size_t j = begin; j < end; j += kBits) {
            const uint64_t v = !straight   ? Bits64(bits, j, end)
                               : j == last ? bits[j / kBits] & last_bits
                                           : bits[j / kBits];
            if (v == 0) continue;
            CopyWordWide(to + (j - begin), from + (j - begin), v, end - j);
        }
}
#endif

}  // namespace

namespace {

// The 64 bits of a row of bits (`words` words) from bit `at` on; those past
// the row clear.
uint64_t MaskFrom(const uint64_t* row, size_t words, size_t at) {
    const size_t w = at / kBits, shift = at % kBits;
    uint64_t v = w < words ? row[w] >> shift : 0;
    if (shift != 0 && w + 1 < words) v |= row[w + 1] << (kBits - shift);
    return v;
}

// The bits of the columns begin..end-1 among the m from column k on.
uint64_t ColumnsBetween(size_t k, size_t m, size_t begin, size_t end) {
    const size_t lo = std::max(begin, k) - k, hi = std::min(end, k + m) - std::min(end, k);
    if (hi <= lo) return 0;
    const uint64_t upto = hi == kBits ? ~uint64_t{0} : (uint64_t{1} << hi) - 1;
    return upto & (~uint64_t{0} << lo);
}

// The compare and the copy of up to 64 pixels, a pixel at a time.
struct NarrowOps {
    static uint64_t Diff(const uint32_t* a, const uint32_t* b, size_t m) {
        uint64_t d = 0;
        DiffBitsNarrow(a, b, m, &d);
        return d;
    }
    static void Copy(uint32_t* to, const uint32_t* from, uint64_t bits, size_t) {
        CopyBitsNarrow(to, from, bits);
    }
};

#ifdef PIXEL_BITS_WIDE
// The same on 512-bit vectors.
struct WideOps {
    __attribute__((target("avx512f"))) static uint64_t Diff(const uint32_t* a, const uint32_t* b,
                                                            size_t m) {
        return m == kBits ? Diff64Wide(a, b) : DiffTailWide(a, b, m);
    }
    __attribute__((target("avx512f"))) static void Copy(uint32_t* to, const uint32_t* from,
                                                        uint64_t bits, size_t room) {
        CopyWordWide(to, from, bits, room);
    }
};
#endif

// A strip of m <= 64 columns compared down its rows: each row's bits of the
// pixels that differ go to `diff`; those of all the rows are returned.
template <class Ops>
inline __attribute__((always_inline)) uint64_t CompareStrip(const uint32_t* to, ptrdiff_t to_step,
                                                            const uint32_t* from,
                                                            ptrdiff_t from_step, size_t rows,
                                                            size_t m, uint64_t* diff) {
    uint64_t any = 0;
    if (m == kBits)
        for (size_t r = 0; r < rows; ++r, to += to_step, from += from_step)
            any |= diff[r] = Ops::Diff(to, from, kBits);
    else
        for (size_t r = 0; r < rows; ++r, to += to_step, from += from_step)
            any |= diff[r] = Ops::Diff(to, from, m);
    return any;
}

// The block 64 columns at a time, each strip compared down all its rows
// and put over while its pixels are at hand. The compare alone runs on the
// pixels; the mask is laid over its bits after it.
template <class Ops>
inline __attribute__((always_inline)) void MaskedOver(const plat::detail::OverBlock& b) {
    // The block's fields held apart from what the loops write through `on`.
    const ptrdiff_t to_step = b.to_step, from_step = b.from_step;
    const size_t words = b.words, rows = b.rows, top = b.top, bottom = b.bottom;
    const size_t n = b.n, first = b.first, begin = b.begin, end = b.end;
    uint32_t* const to = b.to;
    const uint32_t* const from = b.from;
    const uint64_t* const bits = b.bits;
    uint64_t* const diff = b.on;
    for (size_t k = 0; k < n; k += kBits) {
        const size_t m = std::min(kBits, n - k);
        const uint64_t any = CompareStrip<Ops>(to + k, to_step, from + k, from_step, rows, m, diff);
        // Nothing differs: nothing to put.
        if (any == 0) continue;
        uint64_t off = 0;
        // From a word's first bit (the block's left edge is the mask's, as
        // a text's own box is) each row's bits are a word of the mask.
        const size_t at = first + k;
        const bool straight = at % kBits == 0;
        for (size_t r = top; r < bottom; ++r) {
            const uint64_t* const row = bits + r * words;
            const uint64_t on = straight ? row[at / kBits] : MaskFrom(row, words, at);
            off |= diff[r] & ~on;
            diff[r] &= on;
        }
        // A column whose differing pixels are all under the mask keeps them.
        const uint64_t put = ~(any & ~off) & ColumnsBetween(k, m, begin, end);
        if (put == 0) continue;
        uint32_t* t = to + static_cast<ptrdiff_t>(top) * to_step + k;
        const uint32_t* f = from + static_cast<ptrdiff_t>(top) * from_step + k;
        // A run of sixteen written whole ends by the clip's right edge.
        const size_t room = std::min(end, k + m) - k;
        for (size_t r = top; r < bottom; ++r, t += to_step, f += from_step)
            if (const uint64_t q = diff[r] & put; q != 0) Ops::Copy(t, f, q, room);
    }
}

// Each row's pixels that the mask takes or that show the ground unchanged
// come from `from`, a pixel at a time.
void GroundOverNarrow(const plat::detail::GroundBlock& b) {
    uint32_t* to = b.to;
    const uint32_t* from = b.from;
    const uint32_t* ground = b.ground;
    const uint64_t* bits = b.bits;
    for (size_t r = 0; r < b.rows;
         ++r, to += b.to_step, from += b.from_step, ground += b.ground_step, bits += b.words)
        for (size_t k = 0; k < b.n; k += kBits) {
            const uint64_t on = MaskFrom(bits, b.words, b.first + k);
            const size_t m = std::min(kBits, b.n - k);
            for (size_t i = k; i < k + m; ++i)
                if (((on >> (i - k)) & 1) != 0 || to[i] == ground[i]) to[i] = from[i];
        }
}

#ifdef PIXEL_BITS_WIDE
// The same sixteen pixels at a time: compared with the ground, blended with
// the source and written back whole (masked at a row's end, whose pixels
// past the block are neither read nor written).
__attribute__((target("avx512f"))) void GroundOverWide(const plat::detail::GroundBlock& b) {
    uint32_t* to = b.to;
    const uint32_t* from = b.from;
    const uint32_t* ground = b.ground;
    const uint64_t* bits = b.bits;
    const size_t n = b.n, words = b.words, first = b.first;
    for (size_t r = 0; r < b.rows;
         ++r, to += b.to_step, from += b.from_step, ground += b.ground_step, bits += words) {
        uint64_t on = 0;
        for (size_t k = 0; k < n; k += 16) {
            if (k % kBits == 0) on = MaskFrom(bits, words, first + k);
            const auto letters = static_cast<__mmask16>(on >> (k % kBits));
            if (n - k >= 16) {
                const __m512i t = _mm512_loadu_si512(to + k);
                const __mmask16 take =
                    _mm512_cmpeq_epi32_mask(t, _mm512_loadu_si512(ground + k)) | letters;
                if (take != 0)
                    _mm512_storeu_si512(
                        to + k, _mm512_mask_blend_epi32(take, t, _mm512_loadu_si512(from + k)));
                continue;
            }
            const auto in = static_cast<__mmask16>((1u << (n - k)) - 1u);
            const __mmask16 take =
                (_mm512_mask_cmpeq_epi32_mask(in, _mm512_maskz_loadu_epi32(in, to + k),
                                              _mm512_maskz_loadu_epi32(in, ground + k)) |
                 letters) &
                in;
            _mm512_mask_storeu_epi32(to + k, take, _mm512_maskz_loadu_epi32(take, from + k));
        }
    }
}
#endif

#ifdef PIXEL_BITS_WIDE
__attribute__((target("avx512f"), flatten)) void MaskedOverWide(const plat::detail::OverBlock& b) {
    MaskedOver<WideOps>(b);
}
#endif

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

void masked_over(const OverBlock& b) {
#ifdef PIXEL_BITS_WIDE
    if (WideVectors()) return MaskedOverWide(b);
#endif
    MaskedOver<NarrowOps>(b);
}

void ground_over(const GroundBlock& b) {
#ifdef PIXEL_BITS_WIDE
    if (WideVectors()) return GroundOverWide(b);
#endif
    GroundOverNarrow(b);
}

}  // namespace plat::detail
