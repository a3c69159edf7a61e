#include "printer/pagejet_raster.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
// 256-bit vector passes, for processors that have them (chosen when a job
// is set up).
#define PAGEJET_WIDE_VECTORS 1
#include <immintrin.h>
#endif

namespace pagejet {
namespace {

constexpr int kHalfInk = 4096;
constexpr int kRandomMax = 32767;
constexpr int kHueSector = 256;
constexpr int kHueGreen = 512;
constexpr int kHueBlue = 1024;
constexpr int kHueFull = 1536;
constexpr int kWarpBlue = 163;
constexpr int kWarpGreen = 229;
constexpr int kMaxLiteral = 126;  // a pending literal above 125 bytes leaves in 126
constexpr int kMaxBlock = 128;    // bytes one PackBits block can carry
constexpr int kMaxDeltaRun = 8;   // replacement bytes of one delta command
constexpr int kOffsetInCommand = 31;
constexpr int kOffsetByteMax = 255;

int gamma_entry(int i, double full, double exponent) {
    return int(full * std::pow(i / 255.0, exponent) + 0.5);
}

// A PackBits writer that only counts when it has no output.
struct PackWriter {
    uint8_t* out;
    int size = 0;
    void literal(const uint8_t* bytes, int count) {
        while (count > 0) {
            const int piece = std::min(count, kMaxBlock);
            if (out) {
                out[size] = uint8_t(piece - 1);
                std::memcpy(out + size + 1, bytes, size_t(piece));
            }
            size += 1 + piece;
            bytes += piece;
            count -= piece;
        }
    }
    void repeat(uint8_t byte, int count) {
        if (out) {
            out[size] = uint8_t(1 - count);
            out[size + 1] = byte;
        }
        size += 2;
    }
};

#if defined(__SSE2__)
// Counts the bytes of all ones in masks of sixteen bytes each of all ones or
// none: each lane adds up its own, up to 255, before they are summed.
class ByteMaskCounter {
  public:
    void add(__m128i mask) {
        lanes_ = _mm_sub_epi8(lanes_, mask);
        if (++added_ == 255) gather();
    }
    int total() {
        gather();
        return int(uint64_t(_mm_cvtsi128_si64(sums_)) +
                   uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums_, sums_))));
    }

  private:
    void gather() {
        sums_ = _mm_add_epi64(sums_, _mm_sad_epu8(lanes_, _mm_setzero_si128()));
        lanes_ = _mm_setzero_si128();
        added_ = 0;
    }
    __m128i lanes_ = _mm_setzero_si128(), sums_ = _mm_setzero_si128();
    int added_ = 0;
};
#endif

// The bytes of `bytes` unlike both their neighbours (each end byte has
// one): bytes no run can take.
int count_lone_bytes(const uint8_t* bytes, int count) {
    if (count < 2) return count;
    int lone = (bytes[0] != bytes[1]) + (bytes[count - 1] != bytes[count - 2]);
    int i = 1;
#if defined(__SSE2__)
    ByteMaskCounter like_bytes;
    for (; i + 17 <= count; i += 16) {
        const auto load = [](const uint8_t* p) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        };
        const __m128i here = load(bytes + i);
        like_bytes.add(_mm_or_si128(_mm_cmpeq_epi8(here, load(bytes + i - 1)),
                                    _mm_cmpeq_epi8(here, load(bytes + i + 1))));
    }
    lone += (i - 1) - like_bytes.total();
#endif
    for (; i < count - 1; ++i) lone += bytes[i] != bytes[i - 1] && bytes[i] != bytes[i + 1];
    return lone;
}

// The place (0 to 7, in memory order) of the first byte of `word` that is
// not 0; `word` is not 0.
int first_byte_set(uint64_t word) {
    return (std::endian::native == std::endian::little ? std::countr_zero(word)
                                                       : std::countl_zero(word)) /
           8;
}

// The bytes where `row` and `seed` differ.
int count_changed_bytes(const uint8_t* row, const uint8_t* seed, int length) {
    int changed = 0, i = 0;
#if defined(__SSE2__)
    ByteMaskCounter same_bytes;
    for (; i + 16 <= length; i += 16)
        same_bytes.add(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i)),
                                      _mm_loadu_si128(reinterpret_cast<const __m128i*>(seed + i))));
    changed = i - same_bytes.total();
#endif
    for (; i < length; ++i) changed += row[i] != seed[i];
    return changed;
}

}  // namespace

std::vector<int16_t> make_k_gamma() {
    std::vector<int16_t> t(256, 0);
    for (int i = 2; i < 255; ++i) t[size_t(i)] = int16_t(gamma_entry(i, kFullInk, 1.4));
    t[255] = kFullInk;
    return t;
}

std::vector<int16_t> make_cmy_gamma() {
    std::vector<int16_t> t(256, 0);
    for (int i = 1; i < 255; ++i) t[size_t(i)] = int16_t(gamma_entry(i, kFullInk, 1.3));
    t[255] = kFullInk;
    return t;
}

std::vector<uint8_t> make_value_table() {
    std::vector<uint8_t> t(256, 0);
    for (int i = 1; i < 255; ++i) t[size_t(i)] = uint8_t(gamma_entry(i, 255, 1.8));
    t[255] = 255;
    return t;
}

Hsv PagejetRgbToHsv(int r, int g, int b, int previous_hue) {
    const int mx = std::max({r, g, b});
    const int mn = std::min({r, g, b});
    Hsv out;
    out.value = mx;
    out.saturation = mx == 0 ? 0 : (mx - mn) * 255 / mx;
    out.hue = previous_hue;
    if (mx != mn) {
        const int span = mx - mn;
        if (r == mx)
            out.hue = (g - b) * 255 / span;
        else if (g == mx)
            out.hue = (b - r) * 255 / span + kHueGreen;
        else
            out.hue = (r - g) * 255 / span + kHueBlue;
        if (out.hue < 0) out.hue += kHueFull;
    }
    return out;
}

Rgb PagejetHsvToRgb(int h, int s, int v) {
    if (s == 0) return {v, v, v};
    const int f = h % kHueSector;
    const int p = (255 - s) * v / 255;
    const int q = (65025 - s * f) * v / 65025;
    const int t = v * (65025 - (255 - f) * s) / 65025;
    switch (h / kHueSector) {
        case 0:
            return {v, t, p};
        case 1:
            return {q, v, p};
        case 2:
            return {p, v, t};
        case 3:
            return {p, q, v};
        case 4:
            return {t, p, v};
        default:
            return {v, p, q};
    }
}

int PagejetPackBits(const uint8_t* bytes, int count, uint8_t* out, int limit) {
    PackWriter w{out};
    if (count <= 0) return limit > 0 ? 0 : kNoFit;
    // A byte unlike both its neighbours leaves in a literal block (of 128
    // bytes at most, after a byte of its own): a row with so many of them
    // that they reach the limit does not fit, told without coding it.
    if (limit <= count) {
        const int lone = count_lone_bytes(bytes, count);
        if (lone + (lone + kMaxBlock - 1) / kMaxBlock >= limit) return kNoFit;
    }
    int literal_start = 0, literal = 0;
    uint8_t run_byte = bytes[0];
    int run = 1;
    for (int i = 1; i < count; ++i) {
        if (w.size >= limit) return kNoFit;
        if (literal > kMaxLiteral - 1) {
            w.literal(bytes + literal_start, kMaxLiteral);
            literal_start += kMaxLiteral;
            literal -= kMaxLiteral;
        }
        if (run > kMaxBlock - 1) {
            w.literal(bytes + literal_start, literal);
            w.repeat(run_byte, kMaxBlock);
            literal = 0;
            run -= kMaxBlock;
            literal_start = i - run;
        }
        if (bytes[i] == run_byte) {
            // The run takes the bytes like it that follow, up to the one
            // before which it must leave as a block: eight at a time while
            // they last.
            const int stop = std::min(count, i + kMaxBlock - run);
            const uint64_t eight = run_byte * 0x0101010101010101u;
            int k = i + 1;
            for (uint64_t a; k + 8 <= stop; k += 8) {
                std::memcpy(&a, bytes + k, 8);
                if (a != eight) break;
            }
            while (k < stop && bytes[k] == run_byte) ++k;
            run += k - i;
            i = k - 1;
            continue;
        }
        if (run == 0 && literal > 0) {
            // Inside a literal each byte unlike the one before joins it, up
            // to the one before which a literal block must leave.
            ++literal;
            run_byte = bytes[i];
            while (i + 1 < count && literal < kMaxLiteral && bytes[i + 1] != run_byte) {
                run_byte = bytes[++i];
                ++literal;
            }
            continue;
        }
        if (run < (literal > 0 ? 3 : 2)) {
            literal += run;
        } else {
            w.literal(bytes + literal_start, literal);
            w.repeat(run_byte, run);
            literal = 0;
        }
        run_byte = bytes[i];
        if (literal > 0) {
            ++literal;
            run = 0;
        } else {
            literal_start = i;
            run = 1;
        }
    }
    if (run < 2) {
        literal += run;
        run = 0;
    }
    w.literal(bytes + literal_start, literal);
    if (run > 0) w.repeat(run_byte, run);
    return w.size >= limit ? kNoFit : w.size;
}

int PagejetDeltaRow(const uint8_t* row, int length, uint8_t* out, const uint8_t* seed, int limit) {
    const int room = std::min(length, limit);
    // Each changed byte is sent, after a command for each eight at most: a
    // row with so many changes that they reach the room does not fit, told
    // without coding it.
    const int changed = count_changed_bytes(row, seed, length);
    if (changed + (changed + kMaxDeltaRun - 1) / kMaxDeltaRun >= room) return kNoFit;
    // The bytes where row and seed differ, eight at a time: a byte of the
    // word is not 0 where they differ.
    static_assert(kMaxDeltaRun == 8);
    const auto differ = [row, seed](int at) {
        uint64_t a, b;
        std::memcpy(&a, row + at, sizeof a);
        std::memcpy(&b, seed + at, sizeof b);
        return a ^ b;
    };
    int size = 0, i = 0, last_end = 0;
    while (true) {
        // The next changed byte.
        for (; i + 8 <= length; i += 8)
            if (const uint64_t word = differ(i); word != 0) {
                i += first_byte_set(word);
                break;
            }
        while (i < length && row[i] == seed[i]) ++i;
        if (i >= length) break;
        // Its run of changed bytes, up to eight.
        const int start = i;
        int replaced = 0;
        if (i + 8 <= length) {
            constexpr uint64_t kLowSeven = 0x7F7F7F7F7F7F7F7Full;
            const uint64_t word = differ(i);
            const uint64_t alike = ~(((word & kLowSeven) + kLowSeven) | word) & ~kLowSeven;
            replaced = alike == 0 ? kMaxDeltaRun : first_byte_set(alike);
        } else {
            while (i + replaced < length && row[i + replaced] != seed[i + replaced] &&
                   replaced < kMaxDeltaRun)
                ++replaced;
        }
        i += replaced;
        // The command, the offset's further bytes and the run; the coding
        // does not fit as soon as it reaches the room.
        const int offset = start - last_end;
        const int offset_bytes =
            offset >= kOffsetInCommand ? (offset - kOffsetInCommand) / kOffsetByteMax + 1 : 0;
        if (size + 1 + offset_bytes + replaced >= room) return kNoFit;
        out[size++] = uint8_t(((replaced - 1) << 5) | std::min(offset, kOffsetInCommand));
        if (offset >= kOffsetInCommand) {
            int rest = offset - kOffsetInCommand;
            for (; rest >= kOffsetByteMax; rest -= kOffsetByteMax) out[size++] = kOffsetByteMax;
            out[size++] = uint8_t(rest);
        }
        std::memcpy(out + size, row + start, size_t(replaced));
        size += replaced;
        last_end = i;
    }
    return size;
}

int PagejetChooseCompression(PrintJobContext& j, const uint8_t* bits, uint8_t* seed, int plane) {
    const int b = j.bytes_per_row;
    int length = b;
    // Bytes without a dot at the row's end, eight at a time while they last.
    for (uint64_t eight; length > 8; length -= 8) {
        std::memcpy(&eight, bits + length - 8, sizeof eight);
        if (eight != 0) break;
    }
    while (length > 1 && bits[length - 1] == 0) --length;
    if (length == 1 && bits[0] == 0) {
        PagejetSetCompression(j, kModeRaw);
        const int result = PagejetSendRow(j, nullptr, 0, plane);
        std::memset(seed, 0, size_t(b));
        return result;
    }
    // The shortest coding is sent: raw before PackBits and PackBits before
    // delta-row coding where they are as short. Each coding stops as soon
    // as it cannot be sent: delta-row coding at the raw row's length,
    // PackBits past the delta-row coding's. PackBits is written as it is
    // counted, ready to send when it wins.
    const int delta = PagejetDeltaRow(bits, b, j.compressed.data(), seed, length);
    const int packed = PagejetPackBits(bits, length, j.packed.data(), std::min(delta, length) + 1);
    const int shortest = std::min({delta, packed, length});
    int result;
    if (shortest == length) {
        PagejetSetCompression(j, kModeRaw);
        result = PagejetSendRow(j, bits, uint32_t(length), plane);
    } else if (shortest == packed) {
        PagejetSetCompression(j, kModePackBits);
        result = PagejetSendRow(j, j.packed.data(), uint32_t(packed), plane);
    } else {
        PagejetSetCompression(j, kModeDeltaRow);
        result = PagejetSendRow(j, j.compressed.data(), uint32_t(delta), plane);
    }
    std::memcpy(seed, bits, size_t(b));
    return result;
}

namespace {

// A pixel's error reaches the next row in three parts (1/16 one step ahead,
// 5/16 below, 3/16 one step behind, each truncated toward zero) and the
// rest goes on to the next pixel of the row. The halftone makes each
// pixel's error in a first pass along the row, where only the rest is on
// the chain from one pixel to the next, and spreads the parts to the next
// row in a second pass that has no chain at all.
constexpr int kErrorMax = 32767;  // errors are kept within +-32767

constexpr int part16(int error, int sixteenths) {
    const int whole = sixteenths * error;
    return whole < 0 ? -(-whole >> 4) : whole >> 4;
}

// The rest of each error (index error + kErrorMax): at most +-14338.
using CarriedTable = std::array<int16_t, 2 * kErrorMax + 1>;
constexpr CarriedTable make_carried_table() {
    CarriedTable t{};
    for (int e = -kErrorMax; e <= kErrorMax; ++e)
        t[size_t(e + kErrorMax)] = int16_t(e - part16(e, 1) - part16(e, 5) - part16(e, 3));
    return t;
}
constexpr CarriedTable kCarried = make_carried_table();
// The most an error carries on: the rest of an error of 32767.
constexpr int kCarriedMax = 14338;
static_assert(kCarried[2 * kErrorMax] == kCarriedMax && kCarried[0] == -kCarriedMax);

// A pixel of partial ink tosses for its dot against half ink shifted by a
// draw of the generator scaled to how far its ink is from half ink.
int scaled_draw(int draw, int x) {
    return draw * (x - kHalfInk) / kRandomMax;
}

// The generator's step as a map s -> multiplier * s + increment, and its
// maps for more steps at once (the generator's step made that often).
struct RandomJump {
    uint32_t multiplier = 1;
    uint32_t increment = 0;
    constexpr RandomJump then(RandomJump next) const {
        return {next.multiplier * multiplier, next.multiplier * increment + next.increment};
    }
    constexpr uint32_t operator()(uint32_t state) const { return multiplier * state + increment; }
};
constexpr RandomJump kRandomStep{kRandomMultiplier, kRandomIncrement};
// kStepsOf[i]: 2^i steps.
constexpr std::array<RandomJump, 32> kStepsOf = [] {
    std::array<RandomJump, 32> t{};
    t[0] = kRandomStep;
    for (size_t i = 1; i < t.size(); ++i) t[i] = t[i - 1].then(t[i - 1]);
    return t;
}();

// The generator's state after `count` more steps.
uint32_t random_after(uint32_t state, uint64_t count) {
    for (size_t i = 0; count != 0; ++i, count >>= 1)
        if (count & 1) state = kStepsOf[i](state);
    return state;
}

#if defined(__SSE2__)
// Eight draws at a time: the generator's states of the next eight steps,
// one in each lane, all moved on eight steps at once.
class RandomLanes {
  public:
    explicit RandomLanes(uint32_t state) {
        std::array<uint32_t, 8> first{};
        for (uint32_t& s : first) s = state = kRandomStep(state);
        low_ = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first.data()));
        high_ = _mm_loadu_si128(reinterpret_cast<const __m128i*>(first.data() + 4));
    }
    // The eight draws (0..32767, bits 16 to 30 of each state) in order,
    // and the lanes moved on to the next eight.
    __m128i next() {
        const auto draw = [](__m128i s) { return _mm_srli_epi32(_mm_slli_epi32(s, 1), 17); };
        const __m128i draws = _mm_packs_epi32(draw(low_), draw(high_));
        low_ = eight_steps(low_);
        high_ = eight_steps(high_);
        return draws;
    }

  private:
    // multiplier * s + increment in each 32-bit lane, from the two 32 x 32
    // products of the even and of the odd lanes.
    static __m128i eight_steps(__m128i s) {
        constexpr RandomJump eight = kStepsOf[3];
        const __m128i multiplier = _mm_set1_epi32(int(eight.multiplier));
        const __m128i even = _mm_mul_epu32(s, multiplier);
        const __m128i odd = _mm_mul_epu32(_mm_srli_epi64(s, 32), multiplier);
        const __m128i product = _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)),
                                                   _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
        return _mm_add_epi32(product, _mm_set1_epi32(int(eight.increment)));
    }
    __m128i low_, high_;
};

// scaled_draw of eight draws and inks (0..8192) in 16-bit lanes: the
// draw times |x - half ink| over 32767 is the quotient q over 32768 or one
// more, one more where the remainder over 32768 reaches 32767 - q; the
// sign is given back to the truncated quotient.
__m128i scaled_draws(__m128i draws, __m128i x) {
    const __m128i distance = _mm_sub_epi16(x, _mm_set1_epi16(kHalfInk));
    const __m128i sign = _mm_srai_epi16(distance, 15);
    const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(distance, sign), sign);
    const __m128i quotient = _mm_mulhi_epu16(_mm_add_epi16(draws, draws), magnitude);
    const __m128i remainder =
        _mm_and_si128(_mm_mullo_epi16(draws, magnitude), _mm_set1_epi16(0x7FFF));
    const __m128i one_more =
        _mm_cmpgt_epi16(remainder, _mm_sub_epi16(_mm_set1_epi16(kRandomMax - 1), quotient));
    const __m128i truncated = _mm_sub_epi16(quotient, one_more);
    return _mm_sub_epi16(_mm_xor_si128(truncated, sign), sign);
}
#endif

// Turns the shift of a toss against the shift of the toss before it in the
// row (`previous`, 0 at the row's start): a shift of the same sign is
// negated, so the shifts along a row alternate in sign; a shift of 0
// leaves no sign for the next.
int alternate(int& previous, int shift) {
    shift = previous * shift > 0 ? -shift : shift;  // |shift| < 4097: the product fits
    previous = shift;
    return shift;
}

#if defined(__SSE2__)
// alternate() of the first `taken` of eight shifts in the row's order (the
// lanes are in memory order: turned round for a row made backwards). Eight
// shifts without a 0 after a shift with a sign go on alternating from it,
// and the eighth leaves the sign as it was; others are turned one by one.
template <bool Forward>
__m128i alternate_eight(__m128i shifts, int taken, int& previous) {
    const __m128i none = _mm_setzero_si128();
    if (taken < 8 || _mm_movemask_epi8(_mm_cmpeq_epi16(shifts, none)) != 0) {
        std::array<int16_t, 8> lanes{};
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes.data()), shifts);
        for (int i = 0; i < taken; ++i) {
            int16_t& shift = lanes[size_t(Forward ? i : 7 - i)];
            shift = int16_t(alternate(previous, shift));
        }
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes.data()));
    }
    if (previous == 0) {
        // The first keeps its sign: as if a shift of the other sign came before.
        previous = int16_t(_mm_extract_epi16(shifts, Forward ? 0 : 7)) > 0 ? -1 : 1;
    }
    // After a positive shift the row's even places turn negative, after a
    // negative one its odd places.
    const __m128i even_lanes = _mm_set_epi16(0, -1, 0, -1, 0, -1, 0, -1);
    const __m128i negative =
        (previous > 0) == Forward ? even_lanes : _mm_xor_si128(even_lanes, _mm_set1_epi16(-1));
    const __m128i sign = _mm_srai_epi16(shifts, 15);
    const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(shifts, sign), sign);
    return _mm_sub_epi16(_mm_xor_si128(magnitude, negative), negative);
}
#endif

#if defined(__SSE2__)
// Eight 16-bit lanes in the opposite order.
__m128i reversed_eight(__m128i v) {
    v = _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 3, 2));
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, _MM_SHUFFLE(0, 1, 2, 3)),
                               _MM_SHUFFLE(0, 1, 2, 3));
}
#endif

#if defined(PAGEJET_WIDE_VECTORS)
// Sixteen 16-bit lanes in the opposite order.
[[gnu::target("avx2")]] __m256i reversed_sixteen(__m256i v) {
    const __m256i in_halves =
        _mm256_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1, 14, 15, 12, 13, 10,
                         11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
    return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, in_halves), _MM_SHUFFLE(1, 0, 3, 2));
}

[[gnu::target("avx2")]] __m256i load_sixteen(const int16_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The pixel from `px` on in the row's direction where sixteen pixels in a
// row without a toss (no ink or full ink: no bit of 0xDFFF) end.
template <bool Forward>
[[gnu::target("avx2")]] std::ptrdiff_t skip_plain_sixteens(const int16_t* values, std::ptrdiff_t px,
                                                           std::ptrdiff_t n) {
    const __m256i toss_bits = _mm256_set1_epi16(int16_t(0xFFFF & ~kFullInk));
    for (; Forward ? px + 16 <= n : px >= 15; px += Forward ? 16 : -16)
        if (!_mm256_testz_si256(load_sixteen(values + (Forward ? px : px - 15)), toss_bits)) break;
    return px;
}

// The jumps of 1 to 16 steps.
struct FirstJumps {
    std::array<uint32_t, 16> multipliers, increments;
};
constexpr FirstJumps kFirstSixteen = [] {
    FirstJumps t{};
    RandomJump jump = kRandomStep;
    for (size_t i = 0; i < 16; ++i, jump = jump.then(kRandomStep)) {
        t.multipliers[i] = jump.multiplier;
        t.increments[i] = jump.increment;
    }
    return t;
}();

// RandomLanes sixteen draws at a time.
class SixteenRandomLanes {
  public:
    // The states of the next sixteen steps, each from `state` by its own
    // jump.
    [[gnu::target("avx2")]] explicit SixteenRandomLanes(uint32_t state) {
        const __m256i from = _mm256_set1_epi32(int(state));
        const auto lanes = [from](size_t i) __attribute__((target("avx2"))) {
            return _mm256_add_epi32(
                _mm256_mullo_epi32(from, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(
                                             kFirstSixteen.multipliers.data() + i))),
                _mm256_loadu_si256(
                    reinterpret_cast<const __m256i*>(kFirstSixteen.increments.data() + i)));
        };
        low_ = lanes(0);
        high_ = lanes(8);
    }
    // The sixteen draws in order, and the lanes moved on sixteen steps.
    [[gnu::target("avx2")]] __m256i next() {
        constexpr RandomJump sixteen = kStepsOf[4];
        const __m256i multiplier = _mm256_set1_epi32(int(sixteen.multiplier));
        const __m256i increment = _mm256_set1_epi32(int(sixteen.increment));
        const __m256i draws = _mm256_permute4x64_epi64(
            _mm256_packs_epi32(_mm256_srli_epi32(_mm256_slli_epi32(low_, 1), 17),
                               _mm256_srli_epi32(_mm256_slli_epi32(high_, 1), 17)),
            _MM_SHUFFLE(3, 1, 2, 0));
        low_ = _mm256_add_epi32(_mm256_mullo_epi32(low_, multiplier), increment);
        high_ = _mm256_add_epi32(_mm256_mullo_epi32(high_, multiplier), increment);
        return draws;
    }

  private:
    __m256i low_, high_;
};

// scaled_draws of sixteen draws and inks.
[[gnu::target("avx2")]] __m256i scaled_sixteen(__m256i draws, __m256i x) {
    const __m256i distance = _mm256_sub_epi16(x, _mm256_set1_epi16(kHalfInk));
    const __m256i sign = _mm256_srai_epi16(distance, 15);
    const __m256i magnitude = _mm256_sub_epi16(_mm256_xor_si256(distance, sign), sign);
    const __m256i quotient = _mm256_mulhi_epu16(_mm256_add_epi16(draws, draws), magnitude);
    const __m256i remainder =
        _mm256_and_si256(_mm256_mullo_epi16(draws, magnitude), _mm256_set1_epi16(0x7FFF));
    const __m256i one_more = _mm256_cmpgt_epi16(
        remainder, _mm256_sub_epi16(_mm256_set1_epi16(kRandomMax - 1), quotient));
    const __m256i truncated = _mm256_sub_epi16(quotient, one_more);
    return _mm256_sub_epi16(_mm256_xor_si256(truncated, sign), sign);
}

// One bit for each of sixteen lanes of all ones or all zeros, lane i in
// bit i.
[[gnu::target("avx2")]] uint32_t lane_bits(__m256i v) {
    // Packed, each 128-bit half alone: lanes 0-7 twice | lanes 8-15 twice.
    const uint32_t bytes = uint32_t(_mm256_movemask_epi8(_mm256_packs_epi16(v, v)));
    return (bytes & 0xFF) | ((bytes >> 8) & 0xFF00);
}

// Sixteen lanes, all ones where `bits` has lane i's bit i.
[[gnu::target("avx2")]] __m256i lanes_of_bits(uint32_t bits) {
    const __m256i each = _mm256_setr_epi16(1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 1024, 2048, 4096,
                                           8192, 16384, int16_t(32768));
    return _mm256_cmpeq_epi16(_mm256_and_si256(_mm256_set1_epi16(int16_t(bits)), each), each);
}

// draw_run's draws sixteen at a time while sixteen pixels are left;
// returns how many pixels it drew, the generator moved on as many steps.
// The shifts of a run's pixels among the sixteen alternate from the one
// before at once where none is 0 and one before has a sign; others are
// turned one by one, as their signs. The limits of the pixels after the
// run's end among the sixteen are written too, and are made again with
// the run they belong to.
template <bool Forward>
[[gnu::target("avx2")]] std::ptrdiff_t draw_sixteens(const int16_t* __restrict values,
                                                     std::ptrdiff_t px, std::ptrdiff_t left,
                                                     uint32_t& state, int& previous,
                                                     int16_t* __restrict limits) {
    if (left < 16) return 0;
    SixteenRandomLanes lanes(state);
    const __m256i none = _mm256_setzero_si256(), full = _mm256_set1_epi16(kFullInk);
    const __m256i half = _mm256_set1_epi16(kHalfInk);
    // After a positive shift the row's even places turn negative, after a
    // negative one its odd places.
    const __m256i even_lanes = _mm256_set1_epi32(0xFFFF);
    const __m256i odd_lanes = _mm256_xor_si256(even_lanes, _mm256_set1_epi16(-1));
    std::ptrdiff_t count = 0;
    for (; count + 16 <= left; count += 16) {
        const std::ptrdiff_t first = px + (Forward ? count : -count - 15);
        const __m256i x = load_sixteen(values + first);
        __m256i draws = lanes.next();
        if (!Forward) draws = reversed_sixteen(draws);
        const __m256i shifts = scaled_sixteen(draws, x);
        const uint32_t plain =
            lane_bits(_mm256_or_si256(_mm256_cmpeq_epi16(x, none), _mm256_cmpeq_epi16(x, full)));
        // The first plain pixel in the row's direction ends the run.
        const int taken = plain == 0 ? 16
                          : Forward  ? std::countr_zero(plain)
                                     : std::countl_zero(plain) - 16;
        if (taken == 0) break;
        const uint32_t run = taken == 16 ? 0xFFFFu
                             : Forward   ? (1u << taken) - 1
                                         : 0xFFFFu & ~(0xFFFFu >> taken);
        const uint32_t zero = lane_bits(_mm256_cmpeq_epi16(shifts, none)) & run;
        __m256i negative;
        if (previous != 0 && zero == 0) {
            negative = (previous > 0) == Forward ? even_lanes : odd_lanes;
            // An odd number of shifts leaves the other sign.
            if (taken % 2) previous = -previous;
        } else {
            const uint32_t below_zero = lane_bits(_mm256_srai_epi16(shifts, 15));
            uint32_t turned = 0;
            for (int i = 0; i < taken; ++i) {
                const uint32_t bit = 1u << (Forward ? i : 15 - i);
                if (zero & bit) {
                    previous = 0;
                    continue;
                }
                const bool below = previous != 0 ? previous > 0 : (below_zero & bit) != 0;
                previous = below ? -1 : 1;
                if (below) turned |= bit;
            }
            negative = lanes_of_bits(turned);
        }
        const __m256i sign = _mm256_srai_epi16(shifts, 15);
        const __m256i magnitude = _mm256_sub_epi16(_mm256_xor_si256(shifts, sign), sign);
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(limits + first),
            _mm256_sub_epi16(half,
                             _mm256_sub_epi16(_mm256_xor_si256(magnitude, negative), negative)));
        if (taken < 16) {
            count += taken;
            break;
        }
    }
    state = random_after(state, uint64_t(count));
    return count;
}
#endif

// The run of pixels of partial ink from `px` on in the row's direction:
// draws the tosses of its pixels in turn, each scaled to its pixel's ink
// and turned against the one before, puts each pixel's limit (half ink
// less its shift) into limits[], and returns the run's length (a pixel
// without ink or with full ink ends it, as does the row's end). The draws
// are made eight at a time while eight pixels are left, turned round for a
// row made backwards.
template <bool Forward>
std::ptrdiff_t draw_run(const int16_t* __restrict values, std::ptrdiff_t px, std::ptrdiff_t left,
                        uint32_t& state, int& previous, int16_t* __restrict limits, bool wide) {
    constexpr std::ptrdiff_t step = Forward ? 1 : -1;
    std::ptrdiff_t done = 0;  // by the 256-bit draws
#if defined(PAGEJET_WIDE_VECTORS)
    if (wide) {
        done = draw_sixteens<Forward>(values, px, left, state, previous, limits);
        px += step * done;
        left -= done;
        if (done > 0 && (left == 0 || values[px] == 0 || values[px] == kFullInk)) return done;
    }
#else
    (void)wide;
#endif
    std::ptrdiff_t count = 0;
#if defined(__SSE2__)
    if (left >= 8) {
        RandomLanes lanes(state);
        const __m128i none = _mm_setzero_si128(), full = _mm_set1_epi16(kFullInk);
        const __m128i half = _mm_set1_epi16(kHalfInk);
        for (; count + 8 <= left; count += 8) {
            const std::ptrdiff_t first = px + (Forward ? count : -count - 7);
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + first));
            __m128i draws = lanes.next();
            if (!Forward) draws = reversed_eight(draws);
            const __m128i plain = _mm_or_si128(_mm_cmpeq_epi16(x, none), _mm_cmpeq_epi16(x, full));
            const unsigned ends = unsigned(_mm_movemask_epi8(_mm_packs_epi16(plain, none)));
            // The first plain pixel in the row's direction ends the run.
            const int taken = ends == 0 ? 8
                              : Forward ? std::countr_zero(ends)
                                        : std::countl_zero(uint8_t(ends));
            const __m128i shifts =
                alternate_eight<Forward>(scaled_draws(draws, x), taken, previous);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(limits + first),
                             _mm_sub_epi16(half, shifts));
            if (ends != 0) {
                count += taken;
                state = random_after(state, uint64_t(count));
                return done + count;
            }
        }
        state = random_after(state, uint64_t(count));
    }
#endif
    for (std::ptrdiff_t at = px + step * count; count < left; ++count, at += step) {
        const int x = values[at];
        if (x == 0 || x == kFullInk) break;
        limits[at] =
            int16_t(kHalfInk - alternate(previous, scaled_draw(PagejetRandomStep(state), x)));
    }
    return done + count;
}

// The chain along a row runs as segments side by side, each from a guess
// of nothing carried into it (see run_segments). Its cells (ChainCell)
// and the errors it makes are laid out by segment, segment k of a row from
// k * kSegmentPitch, in the row's direction, so that the processor finds
// the cells of all segments at fixed distances from one place.
constexpr std::ptrdiff_t kSegmentPitch = kChainSegmentPitch;
constexpr int kMostSegments = kChainSegments;
// Rows shorter than this many pixels per segment run as fewer segments.
constexpr std::ptrdiff_t kShortestSegment = 256;
// Room left after each segment: the last takes up to seven more pixels
// than the others.
constexpr std::ptrdiff_t kSegmentRoom = 16;

// How a row of n pixels runs: `count` segments of `length` pixels, the
// last taking the rest of the row too.
struct Segments {
    int count;
    std::ptrdiff_t length;
    explicit Segments(std::ptrdiff_t n) {
        count = 1;
        for (int c = kMostSegments; c > 1; c /= 2)
            if (n >= c * kShortestSegment && n / c + kSegmentRoom <= kSegmentPitch) {
                count = c;
                break;
            }
        length = n / count;
    }
};

#if defined(PAGEJET_WIDE_VECTORS)
// fill_chain_inputs of a segment's cells from its first on, sixteen at a
// time while sixteen are left; returns where it stopped and keeps the
// largest ink with the error from above in `most`.
template <bool Forward>
[[gnu::target("avx2")]] std::ptrdiff_t fill_sixteens(
    const int16_t* __restrict values, const int16_t* __restrict above,
    const int16_t* __restrict limits, ChainCell* __restrict segment, int16_t* __restrict passes,
    std::ptrdiff_t first, std::ptrdiff_t length, int& most) {
    const __m256i none = _mm256_setzero_si256(), full = _mm256_set1_epi16(kFullInk);
    const __m256i out_of_reach = _mm256_set1_epi16(kErrorMax);
    __m256i largest = _mm256_set1_epi16(int16_t(most));
    std::ptrdiff_t i = 0;
    for (; i + 16 <= length; i += 16) {
        const std::ptrdiff_t px = Forward ? first + i : first - i - 15;
        const __m256i x = load_sixteen(values + px);
        const __m256i plain =
            _mm256_or_si256(_mm256_cmpeq_epi16(x, none), _mm256_cmpeq_epi16(x, full));
        __m256i sum = _mm256_add_epi16(load_sixteen(above + px), _mm256_andnot_si256(plain, x));
        __m256i pass = _mm256_or_si256(
            _mm256_and_si256(plain, out_of_reach),
            _mm256_andnot_si256(plain, _mm256_sub_epi16(load_sixteen(limits + px), sum)));
        largest = _mm256_max_epi16(largest, sum);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(passes + px), pass);
        if (!Forward) {
            sum = reversed_sixteen(sum);
            pass = reversed_sixteen(pass);
        }
        // Cells 0-3 and 8-11, 4-7 and 12-15 of the sixteen (each 128-bit
        // half of a vector works alone), put in order as they are stored.
        const __m256i low = _mm256_unpacklo_epi16(sum, pass);
        const __m256i high = _mm256_unpackhi_epi16(sum, pass);
        auto* out = reinterpret_cast<__m256i*>(segment + i);
        _mm256_storeu_si256(out, _mm256_permute2x128_si256(low, high, 0x20));
        _mm256_storeu_si256(out + 1, _mm256_permute2x128_si256(low, high, 0x31));
    }
    alignas(32) std::array<int16_t, 16> lanes{};
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes.data()), largest);
    most = *std::max_element(lanes.begin(), lanes.end());
    return i;
}

// take_chain_errors of a segment made backwards from 0 on, sixteen at a
// time while sixteen are left; returns where it stopped.
[[gnu::target("avx2")]] std::ptrdiff_t take_sixteens_backwards(const int16_t* __restrict segment,
                                                               int16_t* __restrict errors,
                                                               std::ptrdiff_t first,
                                                               std::ptrdiff_t length) {
    std::ptrdiff_t i = 0;
    for (; i + 16 <= length; i += 16)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(errors + first - i - 15),
                            reversed_sixteen(load_sixteen(segment + i)));
    return i;
}
#endif

// What the chain reads of a row's pixels: each pixel's ink with the error
// from above it (`inked`), and what the error carried into it must pass
// for a dot (`passes`: its limit less that; its sum, the two added, passes
// the limit then), into the cells in the row's direction by segment, and
// `passes` by pixel too. A pixel without ink, or with full ink (its dot is
// certain), has no toss: nothing carried passes 32767, and its error is
// what reaches it, its ink left out. An error from above (within +-18429)
// and an ink (0..8192) sum within 16 bits, and so does a limit (1..8191)
// less that. Returns true when a sum may go past 32767, where the chain
// must hold it: only a pixel of partial ink with more than 18429 from
// above and its ink can get there.
template <bool Forward>
bool fill_chain_inputs(const int16_t* __restrict values, const int16_t* __restrict above,
                       const int16_t* __restrict limits, ChainCell* __restrict cells,
                       int16_t* __restrict passes, std::ptrdiff_t n, const Segments& segments,
                       bool wide) {
    constexpr int kHeldFrom = kErrorMax - kCarriedMax;
    int most = 0;
    const auto one = [&](std::ptrdiff_t px, ChainCell& cell) {
        const int x = values[px];
        const bool plain = x == 0 || x == kFullInk;
        const int16_t inked = int16_t(above[px] + (plain ? 0 : x));
        passes[px] = plain ? int16_t(kErrorMax) : int16_t(limits[px] - inked);
        cell = {inked, passes[px]};
        most = std::max<int>(most, inked);
    };
#if defined(__SSE2__)
    const __m128i none = _mm_setzero_si128(), full = _mm_set1_epi16(kFullInk);
    const __m128i out_of_reach = _mm_set1_epi16(kErrorMax);
    __m128i largest = none;
#endif
    for (int k = 0; k < segments.count; ++k) {
        const std::ptrdiff_t length =
            k + 1 == segments.count ? n - k * segments.length : segments.length;
        // Cell i of the segment is the pixel `first` + i in the row's
        // direction.
        const std::ptrdiff_t first = Forward ? k * segments.length : n - 1 - k * segments.length;
        ChainCell* segment = cells + k * kSegmentPitch;
        std::ptrdiff_t i = 0;
#if defined(PAGEJET_WIDE_VECTORS)
        if (wide)
            i = fill_sixteens<Forward>(values, above, limits, segment, passes, first, length, most);
#endif
#if defined(__SSE2__)
        for (; i + 8 <= length; i += 8) {
            const std::ptrdiff_t px = Forward ? first + i : first - i - 7;
            const auto load = [px](const int16_t* p) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + px));
            };
            const __m128i x = load(values);
            const __m128i plain = _mm_or_si128(_mm_cmpeq_epi16(x, none), _mm_cmpeq_epi16(x, full));
            __m128i sum = _mm_add_epi16(load(above), _mm_andnot_si128(plain, x));
            __m128i pass = _mm_or_si128(_mm_and_si128(plain, out_of_reach),
                                        _mm_andnot_si128(plain, _mm_sub_epi16(load(limits), sum)));
            largest = _mm_max_epi16(largest, sum);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(passes + px), pass);
            if (!Forward) {
                sum = reversed_eight(sum);
                pass = reversed_eight(pass);
            }
            auto* out = reinterpret_cast<__m128i*>(segment + i);
            _mm_storeu_si128(out, _mm_unpacklo_epi16(sum, pass));
            _mm_storeu_si128(out + 1, _mm_unpackhi_epi16(sum, pass));
        }
#endif
        for (; i < length; ++i) one(Forward ? first + i : first - i, segment[i]);
    }
#if defined(__SSE2__)
    alignas(16) std::array<int16_t, 8> lanes{};
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes.data()), largest);
    most = std::max<int>(most, *std::max_element(lanes.begin(), lanes.end()));
#endif
    return most > kHeldFrom;
}

// The errors the chain made, from their segments into errors[] by pixel.
template <bool Forward>
void take_chain_errors(const int16_t* __restrict made, int16_t* __restrict errors, std::ptrdiff_t n,
                       const Segments& segments, bool wide) {
    for (int k = 0; k < segments.count; ++k) {
        const std::ptrdiff_t length =
            k + 1 == segments.count ? n - k * segments.length : segments.length;
        const int16_t* segment = made + k * kSegmentPitch;
        if constexpr (Forward) {
            std::memcpy(errors + k * segments.length, segment, size_t(length) * sizeof *errors);
            continue;
        }
        // Cell i of the segment is the pixel `first` - i.
        const std::ptrdiff_t first = n - 1 - k * segments.length;
        std::ptrdiff_t i = 0;
#if defined(PAGEJET_WIDE_VECTORS)
        if (wide) i = take_sixteens_backwards(segment, errors, first, length);
#else
        (void)wide;
#endif
#if defined(__SSE2__)
        for (; i + 8 <= length; i += 8)
            _mm_storeu_si128(
                reinterpret_cast<__m128i*>(errors + first - i - 7),
                reversed_eight(_mm_loadu_si128(reinterpret_cast<const __m128i*>(segment + i))));
#endif
        for (; i < length; ++i) errors[first - i] = segment[i];
    }
}

// Each byte with its bits in the opposite order.
constexpr std::array<uint8_t, 256> make_reversed_bits() {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i)
        for (int b = 0; b < 8; ++b)
            if (i & (1 << b)) t[size_t(i)] = uint8_t(t[size_t(i)] | (0x80 >> b));
    return t;
}
[[maybe_unused]] constexpr std::array<uint8_t, 256> kReversedBits = make_reversed_bits();

// The limits of a row's pixels of partial ink, from draws made in the
// row's direction.
template <bool Forward>
void draw_limits(PrintJobContext& j, const int16_t* __restrict values, int16_t* __restrict limits) {
    constexpr std::ptrdiff_t step = Forward ? 1 : -1;
    const std::ptrdiff_t n = j.pixels_per_line;
    const std::ptrdiff_t end = Forward ? n : -1;
    // Pixels without a toss: no ink or full ink, the one other value with
    // no bit of 0xDFFF.
    constexpr uint64_t kFourPlainBits = (0xFFFFu & ~unsigned(kFullInk)) * 0x0001000100010001u;
    int previous = 0;
    uint32_t state = j.random_state;  // kept in a register
    for (std::ptrdiff_t px = Forward ? 0 : n - 1; px != end;) {
#if defined(PAGEJET_WIDE_VECTORS)
        if (j.wide_vectors) px = skip_plain_sixteens<Forward>(values, px, n);
#endif
        for (uint64_t four; Forward ? px + 4 <= n : px >= 3; px += 4 * step) {
            std::memcpy(&four, values + (Forward ? px : px - 3), sizeof four);
            if (four & kFourPlainBits) break;
        }
        while (px != end && (values[px] == 0 || values[px] == kFullInk)) px += step;
        if (px == end) break;
        px += step * draw_run<Forward>(values, px, Forward ? n - px : px + 1, state, previous,
                                       limits, j.wide_vectors);
    }
    j.random_state = state;
}

// a > b ? if_greater : otherwise for an `a` within 16 bits, by a
// conditional move, where the comparison follows a toss that cannot be
// predicted (a compiler may branch on it otherwise); b is compared where
// it is.
std::ptrdiff_t choose_if_greater(std::ptrdiff_t a, const int16_t& b, std::ptrdiff_t if_greater,
                                 std::ptrdiff_t otherwise) {
#if defined(__x86_64__) && defined(__GNUC__)
    asm("cmpw %[b], %w[a]\n\tcmovg %[if_greater], %[chosen]"
        : [chosen] "+r"(otherwise)
        : [a] "r"(a), [b] "m"(b), [if_greater] "r"(if_greater)
        : "cc");
    return otherwise;
#else
    return a > b ? if_greater : otherwise;
#endif
}

// The chain along a row: a pixel's ink with the error from above and what
// the pixel before carries on make its sum, a dot where the sum passes
// the pixel's limit (where what is carried passes the pixel's `passes`);
// the sum (less the dot's value) is the pixel's error, and gives what it
// carries on. What reaches a pixel (from above and carried on) is within
// +-32767, so with its ink the sum can only pass the limit of an error
// upwards, and is held there only where `Held` (a row with a pixel that
// can get there); a dot's value is taken only from a sum above the
// pixel's limit (at least 1), so the error cannot fall below -32767. Both
// errors are made and one is chosen, so the chain from one pixel to the
// next waits on an addition, a move and a look-up. The dots are not kept:
// finish_row tells them again from the errors.
struct DiffusionChain {
    const ChainCell* cells;
    int16_t* errors;  // laid out as the cells
    const int16_t* carried_of;
    std::ptrdiff_t less_dot;  // the dot's value, negated

    // Makes the error of cell q from what is carried into it; returns what
    // it carries on.
    template <bool Held>
    std::ptrdiff_t pixel(std::ptrdiff_t q, std::ptrdiff_t carried) const {
        const ChainCell& cell = cells[q];
        std::ptrdiff_t sum = cell.inked + carried;
        if constexpr (Held) sum = std::min<std::ptrdiff_t>(sum, kErrorMax);
        // What is carried is within +-14338.
        const std::ptrdiff_t error = choose_if_greater(carried, cell.passes, sum + less_dot, sum);
        errors[q] = int16_t(error);
        return carried_of[error];
    }
};

// Runs the chain along a row as `Segments` segments at once, each but the
// first from a guess of nothing carried into it, so that the processor
// works on their pixels side by side. Then each segment in turn is made
// again from what truly reaches it, until what a pixel carries on is what
// the guess made it carry: from there on the segment's pixels were made
// from the same values and stand. A carried error loses more than half at
// each pixel, so that mostly happens within a few pixels; an error of up
// to 3 is carried on whole, though, and through white a segment may never
// agree, when it is made again to its end.
template <int Count, bool Held>
void run_segments(const DiffusionChain& chain, std::ptrdiff_t length, std::ptrdiff_t last_length) {
    std::array<std::ptrdiff_t, Count> carried{};
    for (std::ptrdiff_t i = 0; i < length; ++i) {
#pragma GCC unroll 8
        for (int k = 0; k < Count; ++k)
            carried[size_t(k)] = chain.pixel<Held>(k * kSegmentPitch + i, carried[size_t(k)]);
    }
    for (std::ptrdiff_t i = length; i < last_length; ++i)
        carried[Count - 1] = chain.pixel<Held>((Count - 1) * kSegmentPitch + i, carried[Count - 1]);
    std::ptrdiff_t into = carried[0];
    // Unrolled, so that what each segment carried stays in a register.
#pragma GCC unroll 8
    for (int k = 1; k < Count; ++k) {
        const std::ptrdiff_t to = k + 1 == Count ? last_length : length;
        std::ptrdiff_t guessed = 0;  // what the guess carried into cell i
        for (std::ptrdiff_t i = 0; into != guessed && i < to; ++i) {
            const std::ptrdiff_t q = k * kSegmentPitch + i;
            guessed = chain.carried_of[chain.errors[q]];
            into = chain.pixel<Held>(q, into);
        }
        if (into == guessed) into = carried[size_t(k)];
    }
}

template <bool Held>
void run_row_segments(const DiffusionChain& chain, std::ptrdiff_t n, const Segments& segments) {
    const std::ptrdiff_t last = n - (segments.count - 1) * segments.length;
    switch (segments.count) {
        case 8:
            return run_segments<8, Held>(chain, segments.length, last);
        case 4:
            return run_segments<4, Held>(chain, segments.length, last);
        case 2:
            return run_segments<2, Held>(chain, segments.length, last);
        default:
            return run_segments<1, Held>(chain, segments.length, last);
    }
}

#if defined(__SSE2__)
// Each of eight errors' parts of 1, 5 and 3 sixteenths (each truncated
// toward zero) and its rest, what it carries on along the row: the high
// half of |error| times the sixteenths of 65536, given the error's sign
// back.
struct ErrorParts {
    __m128i one, five, three, rest;
    explicit ErrorParts(__m128i e) {
        const __m128i sign = _mm_srai_epi16(e, 15);
        const __m128i magnitude = _mm_sub_epi16(_mm_xor_si128(e, sign), sign);
        const __m128i q1 = _mm_mulhi_epi16(magnitude, _mm_set1_epi16(4096));
        const __m128i q5 = _mm_mulhi_epi16(magnitude, _mm_set1_epi16(5 * 4096));
        const __m128i q3 = _mm_mulhi_epi16(magnitude, _mm_set1_epi16(3 * 4096));
        const auto signed_back = [sign](__m128i q) {
            return _mm_sub_epi16(_mm_xor_si128(q, sign), sign);
        };
        one = signed_back(q1);
        five = signed_back(q5);
        three = signed_back(q3);
        rest = signed_back(_mm_sub_epi16(_mm_sub_epi16(_mm_sub_epi16(magnitude, q1), q5), q3));
    }
};
#endif

#if defined(PAGEJET_WIDE_VECTORS)
// ErrorParts of sixteen errors, the magnitudes' signs taken from and
// given back by one instruction each (an error of 0 has parts of 0), one
// sixteenth by a shift.
struct SixteenErrorParts {
    __m256i one, five, three, rest;
    [[gnu::target("avx2")]] explicit SixteenErrorParts(__m256i e) {
        const __m256i magnitude = _mm256_abs_epi16(e);
        const __m256i q1 = _mm256_srli_epi16(magnitude, 4);
        const __m256i q5 = _mm256_mulhi_epi16(magnitude, _mm256_set1_epi16(5 * 4096));
        const __m256i q3 = _mm256_mulhi_epi16(magnitude, _mm256_set1_epi16(3 * 4096));
        one = _mm256_sign_epi16(q1, e);
        five = _mm256_sign_epi16(q5, e);
        three = _mm256_sign_epi16(q3, e);
        const __m256i left =
            _mm256_sub_epi16(_mm256_sub_epi16(magnitude, q3), _mm256_add_epi16(q1, q5));
        rest = _mm256_sign_epi16(left, e);
    }
};

// Sixteen lanes moved one place up, the lowest from the highest of `below`.
[[gnu::target("avx2")]] __m256i after_lane_of(__m256i below, __m256i v) {
    return _mm256_alignr_epi8(v, _mm256_permute2x128_si256(below, v, 0x21), 14);
}

// Sixteen lanes moved one place down, the highest from the lowest of
// `above`.
[[gnu::target("avx2")]] __m256i before_lane_of(__m256i v, __m256i above) {
    return _mm256_alignr_epi8(_mm256_permute2x128_si256(v, above, 0x21), v, 2);
}

// finish_row's next errors and dots of the sixteen pixels from `px`, from
// the parts of their errors and of the sixteen errors before and after
// them in memory; the dots as all ones. A pixel's neighbour to the left in
// memory is ahead of it in a row made forwards, behind it in one made
// backwards.
template <bool Forward>
[[gnu::target("avx2")]] __m256i finish_sixteen(const int16_t* __restrict values,
                                               const int16_t* __restrict passes,
                                               const SixteenErrorParts& before,
                                               const SixteenErrorParts& parts,
                                               const SixteenErrorParts& after,
                                               int16_t* __restrict next, std::ptrdiff_t px) {
    const __m256i ahead_one =
        Forward ? after_lane_of(before.one, parts.one) : before_lane_of(parts.one, after.one);
    const __m256i ahead_rest =
        Forward ? after_lane_of(before.rest, parts.rest) : before_lane_of(parts.rest, after.rest);
    const __m256i behind_three = Forward ? before_lane_of(parts.three, after.three)
                                         : after_lane_of(before.three, parts.three);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(next + px),
                        _mm256_add_epi16(_mm256_add_epi16(ahead_one, parts.five), behind_three));
    return _mm256_or_si256(
        _mm256_cmpeq_epi16(load_sixteen(values + px), _mm256_set1_epi16(kFullInk)),
        _mm256_cmpgt_epi16(ahead_rest, load_sixteen(passes + px)));
}

// finish_row from pixel 0 on, 32 pixels at a time while 32 are left
// before the last sixteen (whose errors are read ahead); returns where it
// stopped.
template <bool Forward>
[[gnu::target("avx2")]] std::ptrdiff_t finish_thirty_twos(
    const int16_t* __restrict values, const int16_t* __restrict passes, const int16_t* errors,
    int16_t* __restrict next, uint8_t* __restrict out, std::ptrdiff_t n) {
    if (n < 48) return 0;
    static_assert(std::endian::native == std::endian::little);
    const __m256i eights_turned =
        _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1,
                         0, 15, 14, 13, 12, 11, 10, 9, 8);
    // Before pixel 0 the row has an error of 0.
    SixteenErrorParts before(_mm256_setzero_si256());
    SixteenErrorParts parts(load_sixteen(errors));
    std::ptrdiff_t px = 0;
    for (; px + 48 <= n; px += 32) {
        const SixteenErrorParts second(load_sixteen(errors + px + 16));
        const SixteenErrorParts third(load_sixteen(errors + px + 32));
        // Packed, each 128-bit half alone: pixels 0-7, 16-23 | 8-15, 24-31.
        const __m256i packed = _mm256_packs_epi16(
            finish_sixteen<Forward>(values, passes, before, parts, second, next, px),
            finish_sixteen<Forward>(values, passes, parts, second, third, next, px + 16));
        // A plane byte has its first pixel in bit 7: each eight pixels'
        // bytes turned round, movemask gives the 32 pixels' four plane
        // bytes in order (the lowest first).
        const uint32_t bits = uint32_t(_mm256_movemask_epi8(_mm256_shuffle_epi8(
            _mm256_permute4x64_epi64(packed, _MM_SHUFFLE(3, 1, 2, 0)), eights_turned)));
        std::memcpy(out + px / 8, &bits, sizeof bits);
        before = second;
        parts = third;
    }
    return px;
}
#endif

// The last pass without a mask, from the errors the chain made (errors[-1]
// and errors[n] are 0): the next row's error of every pixel, from the
// errors of the pixels above it and beside those, and the row's bits, a
// dot for each pixel of full ink and each where what the pixel before
// carried on passes its `passes`. A cell's three parts stay within
// +-18429, so 16 bits hold their sum.
template <bool Forward>
void finish_row(const int16_t* __restrict values, const int16_t* __restrict passes,
                const int16_t* __restrict errors, int16_t* __restrict next, uint8_t* __restrict out,
                std::ptrdiff_t n, bool wide) {
    // Ahead parts come from the pixel before in the direction of travel,
    // behind parts from the pixel after it; the pixel before carries on
    // its rest.
    const int16_t* from_ahead = errors + (Forward ? -1 : 1);
    const int16_t* from_behind = errors + (Forward ? 1 : -1);
    std::ptrdiff_t px = 0;
#if defined(PAGEJET_WIDE_VECTORS)
    if (wide) px = finish_thirty_twos<Forward>(values, passes, errors, next, out, n);
#endif
#if defined(__SSE2__)
    const __m128i full = _mm_set1_epi16(kFullInk);
    for (; px + 16 <= n; px += 16) {
        // The dots of the eight from `from`, as all ones.
        const auto eight = [&](std::ptrdiff_t from) {
            const auto load = [from](const int16_t* p) {
                return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + from));
            };
            const ErrorParts ahead(load(from_ahead));
            const __m128i sum =
                _mm_add_epi16(_mm_add_epi16(ahead.one, ErrorParts(load(errors)).five),
                              ErrorParts(load(from_behind)).three);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(next + from), sum);
            return _mm_or_si128(_mm_cmpeq_epi16(load(values), full),
                                _mm_cmpgt_epi16(ahead.rest, load(passes)));
        };
        const unsigned bits =
            unsigned(_mm_movemask_epi8(_mm_packs_epi16(eight(px), eight(px + 8))));
        // movemask gives pixel 0 bit 0; a plane byte has it in bit 7.
        out[px / 8] = kReversedBits[bits & 0xFF];
        out[px / 8 + 1] = kReversedBits[bits >> 8];
    }
#endif
    std::memset(out + px / 8, 0, size_t((n + 7) / 8 - px / 8));
    for (; px < n; ++px) {
        next[px] =
            int16_t(part16(from_ahead[px], 1) + part16(errors[px], 5) + part16(from_behind[px], 3));
        if (values[px] == kFullInk || kCarried[size_t(from_ahead[px] + kErrorMax)] > passes[px])
            out[px / 8] = uint8_t(out[px / 8] | (0x80u >> (px % 8)));
    }
}

#if defined(PAGEJET_WIDE_VECTORS)
// With 256-bit vectors the chain runs as 32 segments at once, one in each
// 16-bit lane of two vectors (two, so that the processor works on one
// while the other waits on its last step), each but the first from a guess
// of what is carried into it and then made again from what truly reaches
// it, as run_segments does. The lanes' i-th cells are stored side by side
// (at i * kLanes + lane), so that two vectors hold them, and what each
// pixel carries on is worked out in the vector from its error, not looked
// up. A row is turned into that layout and back sixteen pixels of sixteen
// lanes at a time.
constexpr int kLanes = kChainLanes;
constexpr int kVectorLanes = 16;
constexpr int kVectors = kLanes / kVectorLanes;
static_assert(kLanes % kVectorLanes == 0 && kLanes <= 64);
// One bit for each lane.
using LaneBits = uint64_t;
// Rows shorter than this many pixels per lane run as segments instead.
constexpr std::ptrdiff_t kShortestLane = 64;

// How a row of n pixels runs as lanes: `length` pixels in each, the last
// lane taking the rest of the row too (`last_length`).
struct Lanes {
    std::ptrdiff_t length, last_length;
    explicit Lanes(std::ptrdiff_t n)
        : length(n / kLanes), last_length(n - (kLanes - 1) * (n / kLanes)) {}
};

// The pixel of lane k's cell i in a row of n pixels made in the row's
// direction.
template <bool Forward>
std::ptrdiff_t lane_pixel(std::ptrdiff_t n, const Lanes& lanes, int k, std::ptrdiff_t i) {
    const std::ptrdiff_t along = k * lanes.length + i;
    return Forward ? along : n - 1 - along;
}

// The first pixel in memory of lane k's sixteen cells from cell i on.
template <bool Forward>
std::ptrdiff_t lane_sixteen_start(std::ptrdiff_t n, const Lanes& lanes, int k, std::ptrdiff_t i) {
    return Forward ? lane_pixel<Forward>(n, lanes, k, i) : lane_pixel<Forward>(n, lanes, k, i) - 15;
}

// A block of sixteen rows of sixteen 16-bit values turned over, from
// rows `from_pitch` values apart into rows `to_pitch` apart: value c of
// row r becomes value r of row c. Each step interleaves pairs of rows in
// units twice as wide as the step before (values, pairs, fours, then the
// 128-bit halves).
[[gnu::target("avx2")]] void transpose_sixteen(const int16_t* __restrict from,
                                               std::ptrdiff_t from_pitch, int16_t* __restrict to,
                                               std::ptrdiff_t to_pitch) {
    // Unrolled, so that the rows stay in registers.
    __m256i rows[16], t[16];
#pragma GCC unroll 16
    for (int r = 0; r < 16; ++r) rows[r] = load_sixteen(from + r * from_pitch);
#pragma GCC unroll 16
    for (int r = 0; r < 16; r += 2) {
        t[r] = _mm256_unpacklo_epi16(rows[r], rows[r + 1]);
        t[r + 1] = _mm256_unpackhi_epi16(rows[r], rows[r + 1]);
    }
#pragma GCC unroll 16
    // Each group of four rows: values 0-1, 2-3, 4-5, 6-7 of each half.
    for (int g = 0; g < 16; g += 4) {
        rows[g] = _mm256_unpacklo_epi32(t[g], t[g + 2]);
        rows[g + 1] = _mm256_unpackhi_epi32(t[g], t[g + 2]);
        rows[g + 2] = _mm256_unpacklo_epi32(t[g + 1], t[g + 3]);
        rows[g + 3] = _mm256_unpackhi_epi32(t[g + 1], t[g + 3]);
    }
#pragma GCC unroll 16
    // Each group of eight rows: value c (and c + 8) of its rows in t[g + c].
    for (int g = 0; g < 16; g += 8)
#pragma GCC unroll 16
        for (int c = 0; c < 4; ++c) {
            t[g + 2 * c] = _mm256_unpacklo_epi64(rows[g + c], rows[g + c + 4]);
            t[g + 2 * c + 1] = _mm256_unpackhi_epi64(rows[g + c], rows[g + c + 4]);
        }
#pragma GCC unroll 16
    for (int c = 0; c < 8; ++c) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + c * to_pitch),
                            _mm256_permute2x128_si256(t[c], t[c + 8], 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + (c + 8) * to_pitch),
                            _mm256_permute2x128_si256(t[c], t[c + 8], 0x31));
    }
}

// Calls block(i) with the first cell of each block of sixteen cells that
// covers a lane of `length` cells (at least sixteen): every sixteenth, and
// the last sixteen where the length is not a multiple of sixteen (their
// first cells are made twice, to the same values).
template <typename Block>
void each_lane_block(std::ptrdiff_t length, Block block) {
    std::ptrdiff_t i = 0;
    for (; i + 16 <= length; i += 16) block(i);
    if (i < length) block(length - 16);
}

// fill_lane_inputs of sixteen cells of every lane from cell i on.
template <bool Forward>
[[gnu::target("avx2")]] void fill_lane_block(const int16_t* __restrict values,
                                             const int16_t* __restrict above,
                                             const int16_t* __restrict limits,
                                             int16_t* __restrict inked, int16_t* __restrict passes,
                                             int16_t* __restrict pixel_passes, std::ptrdiff_t n,
                                             const Lanes& lanes, std::ptrdiff_t i) {
    const __m256i none = _mm256_setzero_si256(), full = _mm256_set1_epi16(kFullInk);
    const __m256i out_of_reach = _mm256_set1_epi16(kErrorMax);
    // Each lane's sixteen sums and passes in memory order: in a row made
    // backwards its cells from i + 15 down to i, so the block is stored
    // turned over from its last cell's place on.
    alignas(32) int16_t sums[kLanes][16], pass_rows[kLanes][16];
    for (int k = 0; k < kLanes; ++k) {
        const std::ptrdiff_t px = lane_sixteen_start<Forward>(n, lanes, k, i);
        const __m256i x = load_sixteen(values + px);
        const __m256i plain =
            _mm256_or_si256(_mm256_cmpeq_epi16(x, none), _mm256_cmpeq_epi16(x, full));
        const __m256i sum =
            _mm256_add_epi16(load_sixteen(above + px), _mm256_andnot_si256(plain, x));
        const __m256i pass = _mm256_or_si256(
            _mm256_and_si256(plain, out_of_reach),
            _mm256_andnot_si256(plain, _mm256_sub_epi16(load_sixteen(limits + px), sum)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(pixel_passes + px), pass);
        _mm256_store_si256(reinterpret_cast<__m256i*>(sums[k]), sum);
        _mm256_store_si256(reinterpret_cast<__m256i*>(pass_rows[k]), pass);
    }
    static_assert(kLanes % 16 == 0);
    const std::ptrdiff_t first = (Forward ? i : i + 15) * kLanes;
    const std::ptrdiff_t pitch = Forward ? kLanes : -kLanes;
    for (int k = 0; k < kLanes; k += 16) {
        transpose_sixteen(sums[k], 16, inked + first + k, pitch);
        transpose_sixteen(pass_rows[k], 16, passes + first + k, pitch);
    }
}

// What the chain reads of a row (see fill_chain_inputs) into the lanes'
// layout, `passes` by pixel too: sixteen cells of every lane at a time,
// the last lane's further cells one by one.
template <bool Forward>
void fill_lane_inputs(const int16_t* __restrict values, const int16_t* __restrict above,
                      const int16_t* __restrict limits, int16_t* __restrict inked,
                      int16_t* __restrict passes, int16_t* __restrict pixel_passes,
                      std::ptrdiff_t n, const Lanes& lanes) {
    each_lane_block(lanes.length, [&](std::ptrdiff_t i) {
        fill_lane_block<Forward>(values, above, limits, inked, passes, pixel_passes, n, lanes, i);
    });
    constexpr int kLast = kLanes - 1;
    for (std::ptrdiff_t i = lanes.length; i < lanes.last_length; ++i) {
        const std::ptrdiff_t px = lane_pixel<Forward>(n, lanes, kLast, i);
        const int x = values[px];
        const bool plain = x == 0 || x == kFullInk;
        const int16_t sum = int16_t(above[px] + (plain ? 0 : x));
        pixel_passes[px] = plain ? int16_t(kErrorMax) : int16_t(limits[px] - sum);
        inked[i * kLanes + kLast] = sum;
        passes[i * kLanes + kLast] = pixel_passes[px];
    }
}

// What sixteen errors carry on: the rest of each (see ErrorParts), its
// magnitude less its parts of 3, then of 1 and 5 sixteenths (one
// sixteenth by a shift), given its sign back.
[[gnu::target("avx2")]] __m256i carried_on(__m256i error) {
    const __m256i magnitude = _mm256_abs_epi16(error);
    const __m256i one = _mm256_srli_epi16(magnitude, 4);
    const __m256i five = _mm256_mulhi_epi16(magnitude, _mm256_set1_epi16(5 * 4096));
    const __m256i three = _mm256_mulhi_epi16(magnitude, _mm256_set1_epi16(3 * 4096));
    const __m256i rest =
        _mm256_sub_epi16(_mm256_sub_epi16(magnitude, three), _mm256_add_epi16(one, five));
    return _mm256_sign_epi16(rest, error);
}

// One step of the chain in sixteen lanes: the errors of the cells at
// `at` from what is carried into them, stored; returns what they carry
// on. A sum is held at 32767 by the saturating addition (no sum falls
// below -32767).
[[gnu::target("avx2"), gnu::always_inline]] inline __m256i lanes_step(
    const int16_t* __restrict inked, const int16_t* __restrict passes, int16_t* __restrict errors,
    std::ptrdiff_t at, __m256i carry, __m256i less_dot) {
    const __m256i sum = _mm256_adds_epi16(load_sixteen(inked + at), carry);
    const __m256i dotted = _mm256_cmpgt_epi16(carry, load_sixteen(passes + at));
    const __m256i error = _mm256_add_epi16(sum, _mm256_and_si256(dotted, less_dot));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(errors + at), error);
    return carried_on(error);
}

// Vector v of the lanes' carries in `carries`.
[[gnu::target("avx2")]] __m256i lanes_carry(const std::array<int16_t, kLanes>& carries, int v) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(carries.data() + v * kVectorLanes));
}

// The chain along `length` cells of every lane from what `from` carries
// into each; what each lane carries out of them into `carried`.
[[gnu::target("avx2")]] void run_lanes(const int16_t* __restrict inked,
                                       const int16_t* __restrict passes, int16_t* __restrict errors,
                                       std::ptrdiff_t length, int less_dot,
                                       const std::array<int16_t, kLanes>& from,
                                       std::array<int16_t, kLanes>& carried) {
    const __m256i dot = _mm256_set1_epi16(int16_t(less_dot));
    // Unrolled, so that the vectors stay in registers.
    __m256i carry[kVectors];
#pragma GCC unroll 4
    for (int v = 0; v < kVectors; ++v) carry[v] = lanes_carry(from, v);
    for (std::ptrdiff_t at = 0; at < length * kLanes; at += kLanes) {
#pragma GCC unroll 4
        for (int v = 0; v < kVectors; ++v)
            carry[v] = lanes_step(inked, passes, errors, at + v * kVectorLanes, carry[v], dot);
    }
#pragma GCC unroll 4
    for (int v = 0; v < kVectors; ++v)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(carried.data() + v * kVectorLanes),
                            carry[v]);
}

// The chain along `length` cells of every lane again, each lane from its
// carry in `from` over the errors made before from another (the guess),
// until what a cell carries on is what the guess made it carry: from
// there on the lane's cells were made from the same values and stand.
// Returns the lanes that never agreed and puts what they carry out into
// `carried`.
[[gnu::target("avx2")]] LaneBits rerun_lanes(const int16_t* __restrict inked,
                                             const int16_t* __restrict passes,
                                             int16_t* __restrict errors, std::ptrdiff_t length,
                                             int less_dot, const std::array<int16_t, kLanes>& from,
                                             std::array<int16_t, kLanes>& carried) {
    const __m256i dot = _mm256_set1_epi16(int16_t(less_dot));
    // Unrolled, so that the vectors stay in registers.
    __m256i carry[kVectors], agreed[kVectors];
#pragma GCC unroll 4
    for (int v = 0; v < kVectors; ++v) {
        carry[v] = lanes_carry(from, v);
        agreed[v] = _mm256_setzero_si256();
    }
    for (std::ptrdiff_t at = 0; at < length * kLanes; at += kLanes) {
        __m256i all = _mm256_set1_epi16(-1);
#pragma GCC unroll 4
        for (int v = 0; v < kVectors; ++v) {
            const std::ptrdiff_t q = at + v * kVectorLanes;
            const __m256i guessed = carried_on(load_sixteen(errors + q));
            carry[v] = lanes_step(inked, passes, errors, q, carry[v], dot);
            agreed[v] = _mm256_or_si256(agreed[v], _mm256_cmpeq_epi16(carry[v], guessed));
            all = _mm256_and_si256(all, agreed[v]);
        }
        if (_mm256_movemask_epi8(all) == -1) return 0;
    }
    alignas(32) std::array<int16_t, kLanes> out;
    LaneBits open = 0;
#pragma GCC unroll 4
    for (int v = 0; v < kVectors; ++v) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(out.data() + v * kVectorLanes), carry[v]);
        open |= LaneBits(~lane_bits(agreed[v]) & 0xFFFFu) << (v * kVectorLanes);
    }
    for (int k = 0; k < kLanes; ++k)
        if (open & (LaneBits(1) << k)) carried[size_t(k)] = out[size_t(k)];
    return open;
}

// One cell of the chain (see DiffusionChain) made alone: its error into
// `error`; returns what it carries on. The sum is held at 32767 whatever
// the row: only a row that can get there reaches it.
int chain_cell(int inked, const int16_t& passes, int carried, int less_dot, int16_t& error) {
    const std::ptrdiff_t sum = std::min<std::ptrdiff_t>(inked + carried, kErrorMax);
    error = int16_t(choose_if_greater(carried, passes, sum + less_dot, sum));
    return kCarried[size_t(error + kErrorMax)];
}

// The last lane's cells past the others' length, from `carry`: made the
// first time, or again (`again`) until a cell carries on what it carried
// before, when the lane carries out what it did (`made_out`). Returns what
// the lane carries out.
int run_last_cells(const int16_t* inked, const int16_t* passes, int16_t* errors, const Lanes& lanes,
                   int less_dot, int carry, bool again, int made_out) {
    constexpr int kLast = kLanes - 1;
    for (std::ptrdiff_t i = lanes.length; i < lanes.last_length; ++i) {
        const std::ptrdiff_t q = i * kLanes + kLast;
        const int guessed = kCarried[size_t(errors[q] + kErrorMax)];
        carry = chain_cell(inked[q], passes[q], carry, less_dot, errors[q]);
        if (again && carry == guessed) return made_out;
    }
    return carry;
}

// The chain of a row as lanes: the lanes from a guess of what is carried
// into each (`guess`: what reached them on a row before, mostly what
// reaches them again), then again from what the lane before carries out,
// while that is not what a lane was made from (a lane that never agrees
// with its guess carries out something new to the next). What truly
// reached the lanes is left in `guess`.
void run_lane_row(const int16_t* inked, const int16_t* passes, int16_t* errors, const Lanes& lanes,
                  int less_dot, std::array<int16_t, kLanes>& guess) {
    constexpr int kLast = kLanes - 1;
    std::array<int16_t, kLanes> carried{}, from = guess;
    from[0] = 0;  // nothing reaches the row's first pixel
    run_lanes(inked, passes, errors, lanes.length, less_dot, from, carried);
    carried[kLast] =
        int16_t(run_last_cells(inked, passes, errors, lanes, less_dot, carried[kLast], false, 0));
    while (true) {
        std::array<int16_t, kLanes> into{};
        std::copy(carried.begin(), carried.end() - 1, into.begin() + 1);
        if (into == from) break;
        const int last_out = carried[kLast];
        const LaneBits open =
            rerun_lanes(inked, passes, errors, lanes.length, less_dot, into, carried);
        if (open & (LaneBits(1) << kLast))
            carried[kLast] = int16_t(run_last_cells(inked, passes, errors, lanes, less_dot,
                                                    carried[kLast], true, last_out));
        from = into;
    }
    guess = from;
}

// take_lane_errors of sixteen cells of every lane from cell i on.
template <bool Forward>
[[gnu::target("avx2")]] void take_lane_block(const int16_t* __restrict made,
                                             int16_t* __restrict errors, std::ptrdiff_t n,
                                             const Lanes& lanes, std::ptrdiff_t i) {
    // Lane k's sixteen pixels start lanes.length pixels after (before, in a
    // row made backwards) lane k - 1's; in a row made backwards they are
    // its cells from i + 15 down to i, so the block is read turned over
    // from its last cell's place on.
    const std::ptrdiff_t first = (Forward ? i : i + 15) * kLanes;
    const std::ptrdiff_t pitch = Forward ? kLanes : -kLanes;
    for (int k = 0; k < kLanes; k += 16)
        transpose_sixteen(made + first + k, pitch,
                          errors + lane_sixteen_start<Forward>(n, lanes, k, i),
                          Forward ? lanes.length : -lanes.length);
}

// The errors the lanes made into errors[] by pixel: sixteen cells of every
// lane at a time, the last lane's further cells one by one.
template <bool Forward>
void take_lane_errors(const int16_t* __restrict made, int16_t* __restrict errors, std::ptrdiff_t n,
                      const Lanes& lanes) {
    each_lane_block(lanes.length,
                    [&](std::ptrdiff_t i) { take_lane_block<Forward>(made, errors, n, lanes, i); });
    for (std::ptrdiff_t i = lanes.length; i < lanes.last_length; ++i)
        errors[lane_pixel<Forward>(n, lanes, kLanes - 1, i)] = made[i * kLanes + kLanes - 1];
}

// diffuse_unmasked's chain as lanes, from the limits drawn: each pixel's
// error into errors[px] and what it passes for a dot into `passes`.
template <bool Forward>
void chain_as_lanes(PrintJobContext& j, PlaneState& plane, const int16_t* values,
                    const int16_t* above, int16_t* errors, int16_t* passes) {
    const std::ptrdiff_t n = j.pixels_per_line;
    const Lanes lanes(n);
    fill_lane_inputs<Forward>(values, above, j.toss_limits.data(), j.lane_inked.data(),
                              j.lane_passes.data(), passes, n, lanes);
    run_lane_row(j.lane_inked.data(), j.lane_passes.data(), j.lane_errors.data(), lanes, -plane.dot,
                 plane.lane_guesses[Forward ? 0 : 1]);
    take_lane_errors<Forward>(j.lane_errors.data(), errors, n, lanes);
}
#endif

// Without a mask: each pixel's error into errors[px], the row's bits into
// `out` and the plane's next error row. The draws are made first, by
// pixel, so the chain along the row only adds, compares, moves and looks
// up.
template <bool Forward>
void diffuse_unmasked(PrintJobContext& j, PlaneState& plane, const int16_t* __restrict values,
                      const int16_t* __restrict above, int16_t* __restrict errors,
                      uint8_t* __restrict out) {
    const std::ptrdiff_t n = j.pixels_per_line;
    int16_t* passes = j.chain_passes.data();
    draw_limits<Forward>(j, values, j.toss_limits.data());
#if defined(PAGEJET_WIDE_VECTORS)
    if (j.wide_vectors && n >= kLanes * kShortestLane) {
        chain_as_lanes<Forward>(j, plane, values, above, errors, passes);
        finish_row<Forward>(values, passes, errors, plane.error.data(), out, n, j.wide_vectors);
        return;
    }
#endif
    const Segments segments(n);
    const bool held =
        fill_chain_inputs<Forward>(values, above, j.toss_limits.data(), j.chain_cells.data(),
                                   passes, n, segments, j.wide_vectors);
    const DiffusionChain chain{j.chain_cells.data(), j.chain_errors.data(),
                               kCarried.data() + kErrorMax, -plane.dot};
    if (held)
        run_row_segments<true>(chain, n, segments);
    else
        run_row_segments<false>(chain, n, segments);
    take_chain_errors<Forward>(j.chain_errors.data(), errors, n, segments, j.wide_vectors);
    finish_row<Forward>(values, passes, errors, plane.error.data(), out, n, j.wide_vectors);
}

// A pixel under the mask makes no dot and keeps all its ink in its error,
// which is what the diffusion without a mask makes of it with no ink of
// its own and its ink added to its error from above: `values` into
// `free_values` (0 under the mask) and `above` into `inked_above` (the
// ink added under the mask), eight pixels at a time. An error from above
// (within +-18429) and an ink (0..8192) sum within 16 bits.
void fold_mask(const int16_t* __restrict values, const int16_t* __restrict above,
               const uint8_t* __restrict mask, int16_t* __restrict free_values,
               int16_t* __restrict inked_above, int n) {
    int px = 0;
#if defined(__SSE2__)
    // Pixel i of a mask byte is its bit 0x80 >> i.
    const __m128i bits = _mm_setr_epi16(0x80, 0x40, 0x20, 0x10, 8, 4, 2, 1);
    for (; px + 8 <= n; px += 8) {
        const auto in = [px](const int16_t* p) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + px));
        };
        const auto at = [px](int16_t* p) { return reinterpret_cast<__m128i*>(p + px); };
        const __m128i x = in(values);
        const __m128i e = in(above);
        const __m128i under =
            _mm_cmpeq_epi16(_mm_and_si128(_mm_set1_epi16(int16_t(mask[px / 8])), bits), bits);
        _mm_storeu_si128(at(free_values), _mm_andnot_si128(under, x));
        _mm_storeu_si128(at(inked_above), _mm_add_epi16(e, _mm_and_si128(under, x)));
    }
#endif
    for (; px < n; ++px) {
        const bool under = (mask[px / 8] & (0x80u >> (px % 8))) != 0;
        free_values[px] = under ? int16_t(0) : values[px];
        inked_above[px] = int16_t(above[px] + (under ? values[px] : 0));
    }
}

// Halftones `values` as the plane's row `row` of the page (its parity sets
// the direction) into `out`, no dot under `mask` where there is one, and
// makes the plane's next error row.
void halftone_row(PrintJobContext& j, PlaneState& plane, const int16_t* values, uint8_t* out,
                  const uint8_t* mask, int row) {
    int16_t* errors = j.pixel_errors.data() + 1;  // errors[-1] and errors[n] stay 0
    const int16_t* above = plane.error.data();
    if (mask != nullptr) {
        fold_mask(values, above, mask, j.free_values.data(), j.inked_above.data(),
                  j.pixels_per_line);
        values = j.free_values.data();
        above = j.inked_above.data();
    }
    if (row % 2 == 0)
        diffuse_unmasked<true>(j, plane, values, above, errors, out);
    else
        diffuse_unmasked<false>(j, plane, values, above, errors, out);
}

}  // namespace

bool PagejetWideVectorsAvailable() {
#if defined(PAGEJET_WIDE_VECTORS)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

int PagejetHalftonePlane(PrintJobContext& j, PlaneState& plane, uint8_t* out, const uint8_t* mask,
                         int plane_index) {
    halftone_row(j, plane, plane.values.data(), out, mask, j.rows_sent);
    if (j.observer) j.observer(plane_index, out, uint32_t(j.bytes_per_row), j.observer_context);
    return PagejetChooseCompression(j, out, plane.seed.data(), plane_index);
}

namespace {

// The C, M, Y (and K) values of one colour pixel.
void convert_color_pixel(PrintJobContext& j, int b, int g, int r, size_t px, int& hue) {
    auto& k = j.planes[kPlaneK].values[px];
    auto& c = j.planes[kPlaneC].values[px];
    auto& m = j.planes[kPlaneM].values[px];
    auto& y = j.planes[kPlaneY].values[px];
    if (!j.three_planes && b == g && g == r) {
        k = j.k_gamma[size_t(255 - b)];
        c = m = y = 0;
        return;
    }
    const Hsv hsv = PagejetRgbToHsv(r, g, b, hue);
    hue = hsv.hue;
    const int v = 255 - j.value_table[size_t(255 - hsv.value)];
    int h = hsv.hue;
    if (b > r && b > g) {
        h = h < kHueBlue ? kWarpBlue * (h - 768) / 255 + 768
                         : (kHueGreen - kWarpBlue) * (h - 1280) / 255 + 1280;
    } else if (g > r && g > b) {
        h = h >= kHueGreen ? (h - 768) * (kHueGreen - kWarpGreen) / 255 + 768
                           : kWarpGreen * (h - 256) / 255 + 256;
    }
    const Rgb rgb = PagejetHsvToRgb(h, hsv.saturation, v);
    c = j.cmy_gamma[size_t(255 - rgb.red)];
    m = j.cmy_gamma[size_t(255 - rgb.green)];
    y = j.cmy_gamma[size_t(255 - rgb.blue)];
    if (!j.three_planes) {
        k = std::min({c, m, y});
        c = int16_t(c - k);
        m = int16_t(m - k);
        y = int16_t(y - k);
    }
}

}  // namespace

namespace {

// A line without ink makes no dot in any plane, whatever the errors it
// meets, so its rows are sent at once; the errors it would pass down move
// on only when a line with ink follows on the page (a page's last rows
// without ink never need them).
int send_blank_line(PrintJobContext& j, int first_plane, int last_plane) {
    if (j.blank_rows_from < 0) j.blank_rows_from = j.rows_sent;
    bool ok = true;
    for (int p = first_plane; ok && p <= last_plane; ++p) {
        uint8_t* out = p == kPlaneK ? j.k_bits.data() : j.color_bits.data();
        std::memset(out, 0, size_t(j.bytes_per_row));
        if (j.observer) j.observer(p, out, uint32_t(j.bytes_per_row), j.observer_context);
        ok = PagejetChooseCompression(j, out, j.planes[size_t(p)].seed.data(), p);
    }
    ++j.rows_sent;
    return ok ? 1 : 0;
}

// The end of the run of pixels from `px` on like it (the page is the
// screen scaled up): the first byte after it that differs from the byte
// three before it marks the first pixel unlike the one before, found by
// comparing the line with itself three bytes on, eight bytes at a time.
size_t like_pixels_end(const uint8_t* line, size_t px, size_t n) {
    constexpr bool kFirstByteLowest = std::endian::native == std::endian::little;
    const size_t last = 3 * n - 3;  // the bytes compared with the pixel after them
    size_t i = 3 * px;
    for (uint64_t a, b; i + 8 <= last; i += 8) {
        std::memcpy(&a, line + i, sizeof a);
        std::memcpy(&b, line + i + 3, sizeof b);
        const uint64_t differ = a ^ b;
        if (differ == 0) continue;
        const int bit = kFirstByteLowest ? std::countr_zero(differ) : std::countl_zero(differ);
        return (i + size_t(bit / 8)) / 3 + 1;
    }
    while (i < last && line[i] == line[i + 3]) ++i;
    return i / 3 + 1;
}

// values[from..to) set to `value`, four at a time (a run of like pixels
// is a few values long).
void fill_values(int16_t* values, size_t from, size_t to, int16_t value) {
    const uint64_t four = uint16_t(value) * 0x0001000100010001u;
    for (; from + 4 <= to; from += 4) std::memcpy(values + from, &four, sizeof four);
    for (; from < to; ++from) values[from] = value;
}

// Converts a line of one plane into its values; true when it has ink.
// Pixels like the one before them take its value.
bool convert_mono_line(PrintJobContext& j, const uint8_t* line) {
    const size_t n = size_t(j.pixels_per_line);
    int16_t* k = j.planes[kPlaneK].values.data();
    int ink = 0;
    for (size_t px = 0; px < n;) {
        const uint8_t* p = line + 3 * px;
        const int16_t value = j.k_gamma[size_t(255 - ((p[1] * 151 + p[2] * 76 + p[0] * 28) >> 8))];
        ink |= value;
        const size_t end = like_pixels_end(line, px, n);
        fill_values(k, px, end, value);
        px = end;
    }
    return ink != 0;
}

// Converts a line into the values of the colour planes; true when any of
// them has ink.
bool convert_color_line(PrintJobContext& j, const uint8_t* line, int first_plane, int last_plane) {
    const size_t n = size_t(j.pixels_per_line);
    int hue = 0;
    for (size_t px = 0; px < n;) {
        convert_color_pixel(j, line[3 * px], line[3 * px + 1], line[3 * px + 2], px, hue);
        // Pixels like this one take its inks; the hue they would carry is
        // the same too.
        const size_t same = like_pixels_end(line, px, n);
        for (int p = first_plane; p <= last_plane; ++p) {
            int16_t* values = j.planes[size_t(p)].values.data();
            fill_values(values, px + 1, same, values[px]);
        }
        px = same;
    }
    for (int p = first_plane; p <= last_plane; ++p) {
        const auto& values = j.planes[size_t(p)].values;
        if (!std::all_of(values.begin(), values.end(), [](int16_t v) { return v == 0; }))
            return true;
    }
    return false;
}

// Converts a line into the planes' values and notes whether any plane got
// ink.
void convert_line(PrintJobContext& j, const uint8_t* line, int first_plane, int last_plane) {
    const bool ink =
        j.color ? convert_color_line(j, line, first_plane, last_plane) : convert_mono_line(j, line);
    std::memcpy(j.last_line.data(), line, 3 * size_t(j.pixels_per_line));
    j.last_line_held = true;
    j.last_line_blank = !ink;
}

}  // namespace

int PagejetSendScanLine(PrintJobContext& j, const uint8_t* line, bool repeated) {
    const int first_plane = j.color && j.three_planes ? kPlaneC : kPlaneK;
    const int last_plane = j.color ? kPlaneY : kPlaneK;
    // The planes still hold the values of the last line converted (the
    // halftone leaves them as they were), so a line like it, as the rows
    // of a scaled-up screen and the white rows of a page are, is not
    // converted again.
    if (!j.last_line_held ||
        (!repeated && std::memcmp(line, j.last_line.data(), 3 * size_t(j.pixels_per_line))))
        convert_line(j, line, first_plane, last_plane);
    if (j.last_line_blank) return send_blank_line(j, first_plane, last_plane);
    // The rows without ink before this one pass their errors on first.
    if (j.blank_rows_from >= 0) {
        for (int row = j.blank_rows_from; row < j.rows_sent; ++row)
            for (int p = first_plane; p <= last_plane; ++p)
                halftone_row(j, j.planes[size_t(p)], j.blank_values.data(), j.color_bits.data(),
                             nullptr, row);
        j.blank_rows_from = -1;
    }
    bool ok = true;
    if (!j.color) {
        ok = PagejetHalftonePlane(j, j.planes[kPlaneK], j.k_bits.data(), nullptr, kPlaneK);
    } else {
        const uint8_t* mask = nullptr;
        if (!j.three_planes) {
            ok = PagejetHalftonePlane(j, j.planes[kPlaneK], j.k_bits.data(), nullptr, kPlaneK);
            mask = j.k_bits.data();
        }
        for (int p = kPlaneC; ok && p <= kPlaneY; ++p)
            ok = PagejetHalftonePlane(j, j.planes[size_t(p)], j.color_bits.data(), mask, p);
    }
    ++j.rows_sent;
    return ok ? 1 : 0;
}

}  // namespace pagejet
