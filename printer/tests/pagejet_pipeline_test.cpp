// The raster pipeline on its own: row compression and the halftone.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "platform/kernel/debug_out.h"
#include "printer/pagejet_job.h"
#include "printer/pagejet_raster.h"

namespace {

using namespace pagejet;

std::vector<uint8_t> Bytes(std::initializer_list<int> list) {
    std::vector<uint8_t> v;
    for (int b : list) v.push_back(uint8_t(b));
    return v;
}

// A job of `bytes_per_row` bytes a plane row whose stream stays in its send
// buffer (nothing is flushed while a test row is written).
struct RowJob {
    PrintJobContext j;
    explicit RowJob(int bytes_per_row, int mode = kModeRaw) {
        EXPECT_TRUE(PagejetSetupJob(j, false, 1, 300, bytes_per_row * 8, 1, false));
        j.compression = mode;
    }
    ~RowJob() { PagejetFreeJob(j); }
    std::string Send(const std::vector<uint8_t>& row, std::vector<uint8_t>& seed) {
        j.fill = 0;
        EXPECT_EQ(PagejetChooseCompression(j, row.data(), seed.data(), kPlaneK), 1);
        return std::string(reinterpret_cast<const char*>(j.send_buffer.data()), j.fill);
    }
};

std::string Esc(const std::string& s) {
    return "\x1b" + s;
}
std::string Raw(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

TEST(PagejetCompression, EachRowTakesTheCheapestCodingWithTiesGoingRawThenPackBits) {
    std::vector<uint8_t> incompressible(16);
    for (int i = 0; i < 16; ++i) incompressible[size_t(i)] = uint8_t(i * 37 + 1);
    const std::vector<uint8_t> zeros16(16, 0);
    auto padded = [](std::vector<uint8_t> v, size_t n) {
        v.resize(n, 0);
        return v;
    };
    const struct {
        const char* name;
        int start_mode;
        std::vector<uint8_t> seed, row;
        std::string stream;
        bool seed_cleared;
    } cases[] = {
        {"empty row", kModePackBits, padded(Bytes({9, 9}), 16), zeros16, Esc("*b0M") + Esc("*b0W"),
         true},
        {"empty row, mode already raw", kModeRaw, zeros16, zeros16, Esc("*b0W"), true},
        {"incompressible", kModeRaw, zeros16, incompressible, Esc("*b16W") + Raw(incompressible),
         false},
        {"equal to the seed", kModeRaw, incompressible, incompressible, Esc("*b3M") + Esc("*b0W"),
         false},
        {"three-way tie goes raw", kModePackBits, padded(Bytes({5}), 16), padded(Bytes({5, 5}), 16),
         Esc("*b0M") + Esc("*b2W") + Raw(Bytes({5, 5})), false},
        {"PackBits equal to the raw length goes raw", kModeRaw, zeros16,
         padded(Bytes({5, 5, 5, 1}), 16), Esc("*b4W") + Raw(Bytes({5, 5, 5, 1})), false},
        {"delta equal to PackBits goes mode 2", kModeRaw, padded(Bytes({3, 3, 3, 3, 3}), 16),
         padded(Bytes({3, 3, 3, 3, 3, 3}), 16), Esc("*b2M") + Esc("*b2W") + Raw(Bytes({0xFB, 3})),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RowJob job(16, c.start_mode);
        std::vector<uint8_t> seed = c.seed;
        EXPECT_EQ(job.Send(c.row, seed), c.stream);
        EXPECT_EQ(seed, c.seed_cleared ? zeros16 : c.row);
    }
}

TEST(PagejetCompression, LongRunsPackIntoBlocksOf128) {
    RowJob job(300);
    std::vector<uint8_t> seed(300, 0);
    const std::vector<uint8_t> row(300, 0xAA);
    EXPECT_EQ(job.Send(row, seed),
              Esc("*b2M") + Esc("*b6W") + Raw(Bytes({0x81, 0xAA, 0x81, 0xAA, 0xD5, 0xAA})));
    EXPECT_EQ(PagejetPackBits(row.data(), 1, nullptr), 2);

    // A literal longer than 126 bytes leaves in a block of 126 first.
    std::vector<uint8_t> ramp(200);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = uint8_t(i);
    std::vector<uint8_t> out(300);
    ASSERT_EQ(PagejetPackBits(ramp.data(), 200, out.data()), 202);
    EXPECT_EQ(out[0], 125);
    EXPECT_EQ(out[127], 200 - 126 - 1);

    // A coding that would reach the limit asked for does not fit.
    EXPECT_EQ(PagejetPackBits(row.data(), 300, nullptr, 7), 6);
    EXPECT_EQ(PagejetPackBits(row.data(), 300, nullptr, 6), kNoFit);
    EXPECT_EQ(PagejetPackBits(ramp.data(), 200, out.data(), 203), 202);
    EXPECT_EQ(PagejetPackBits(ramp.data(), 200, out.data(), 202), kNoFit);
    EXPECT_EQ(PagejetPackBits(ramp.data(), 200, out.data(), 20), kNoFit);
}

TEST(PagejetCompression, DeltaOffsetsAndRunsAreCodedInCommandsOfEightBytes) {
    const struct {
        int offset;
        std::vector<uint8_t> coded;
    } offsets[] = {{30, Bytes({0x1E, 0x77})},
                   {31, Bytes({0x1F, 0x00, 0x77})},
                   {286, Bytes({0x1F, 0xFF, 0x00, 0x77})},
                   {287, Bytes({0x1F, 0xFF, 0x01, 0x77})}};
    for (const auto& c : offsets) {
        SCOPED_TRACE(c.offset);
        RowJob job(400);
        std::vector<uint8_t> seed(400, 0), row(400, 0);
        row[size_t(c.offset)] = 0x77;
        EXPECT_EQ(job.Send(row, seed),
                  Esc("*b3M") + Esc("*b" + std::to_string(c.coded.size()) + "W") + Raw(c.coded));
    }
    // Runs of 9 and 17 changed bytes: commands of 8, 8 and 1, the later ones
    // at offset 0.
    for (int run : {9, 17}) {
        std::vector<uint8_t> seed(64, 0), row(64, 0), out(64);
        for (int i = 0; i < run; ++i) row[size_t(4 + i)] = uint8_t(i + 1);
        const int size = PagejetDeltaRow(row.data(), 64, out.data(), seed.data());
        ASSERT_EQ(size, run + (run + 7) / 8);
        EXPECT_EQ(out[0], 0xE4);  // 8 bytes at offset 4
        EXPECT_EQ(out[9], run == 9 ? 0x00 : 0xE0);
    }
    // A coding that would reach the row's length, or the limit asked for,
    // does not fit.
    std::vector<uint8_t> seed(9, 0), out(9);
    std::vector<uint8_t> row = Bytes({1, 2, 3, 4, 5, 6, 7, 0, 0});
    EXPECT_EQ(PagejetDeltaRow(row.data(), 9, out.data(), seed.data()), 8);
    EXPECT_EQ(PagejetDeltaRow(row.data(), 9, out.data(), seed.data(), 9), 8);
    EXPECT_EQ(PagejetDeltaRow(row.data(), 9, out.data(), seed.data(), 8), kNoFit);
    row[7] = 8;
    EXPECT_EQ(PagejetDeltaRow(row.data(), 9, out.data(), seed.data()), kNoFit);
}

// PackBits done the plain way, a byte at a time: a pending literal and the
// current run, each block written as soon as it is due.
// Numbers for test rows that look like noise, the same on every run.
struct TestNumbers {
    uint32_t state;
    uint32_t operator()() {
        state = state * 1103515245u + 12345u;
        return state >> 16;
    }
};

std::vector<uint8_t> PlainPackBits(const std::vector<uint8_t>& in) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> literal;
    const auto put_literal = [&] {
        for (size_t at = 0; at < literal.size(); at += 128) {
            const size_t piece = std::min<size_t>(128, literal.size() - at);
            out.push_back(uint8_t(piece - 1));
            out.insert(out.end(), literal.begin() + long(at), literal.begin() + long(at + piece));
        }
        literal.clear();
    };
    const auto put_run = [&](uint8_t byte, int count) {
        out.push_back(uint8_t(1 - count));
        out.push_back(byte);
    };
    if (in.empty()) return out;
    uint8_t run_byte = in[0];
    int run = 1;
    for (size_t i = 1; i < in.size(); ++i) {
        if (literal.size() > 125) {
            const std::vector<uint8_t> rest(literal.begin() + 126, literal.end());
            literal.resize(126);
            put_literal();
            literal = rest;
        }
        if (run > 127) {
            put_literal();
            put_run(run_byte, 128);
            run -= 128;
        }
        if (in[i] == run_byte) {
            ++run;
            continue;
        }
        if (run < (literal.empty() ? 2 : 3)) {
            literal.insert(literal.end(), size_t(run), run_byte);
        } else {
            put_literal();
            put_run(run_byte, run);
        }
        run_byte = in[i];
        if (!literal.empty()) {
            literal.push_back(run_byte);
            run = 0;
        } else {
            run = 1;
        }
    }
    if (run < 2) {
        literal.insert(literal.end(), size_t(run), run_byte);
        run = 0;
    }
    put_literal();
    if (run > 0) put_run(run_byte, run);
    return out;
}

// Delta-row coding done the plain way; empty with `fits` false when the
// coding would reach the row's length.
std::vector<uint8_t> PlainDeltaRow(const std::vector<uint8_t>& row,
                                   const std::vector<uint8_t>& seed, bool& fits) {
    std::vector<uint8_t> out;
    size_t last_end = 0;
    for (size_t i = 0; i < row.size();) {
        if (row[i] == seed[i]) {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < row.size() && end - i < 8 && row[end] != seed[end]) ++end;
        const size_t offset = i - last_end;
        out.push_back(uint8_t(((end - i - 1) << 5) | std::min<size_t>(offset, 31)));
        if (offset >= 31) {
            size_t rest = offset - 31;
            for (; rest >= 255; rest -= 255) out.push_back(255);
            out.push_back(uint8_t(rest));
        }
        out.insert(out.end(), row.begin() + long(i), row.begin() + long(end));
        last_end = i = end;
    }
    fits = out.size() < row.size();
    if (!fits) out.clear();
    return out;
}

// Rows of every kind a page gives (long runs of white and of ink, runs
// just below, at and above a block's length, literals of every length
// and halftone noise, short and long), each coded both ways against a seed row that is
// like it in parts: the same bytes as the plain codings.
TEST(PagejetCompression, CodingsMatchThePlainOnesByteForByte) {
    TestNumbers next{12345};
    for (int trial = 0; trial < 400; ++trial) {
        SCOPED_TRACE(trial);
        const size_t length = 1 + next() % 700;
        std::vector<uint8_t> row;
        while (row.size() < length) {
            const uint32_t kind = next() % 6;
            const size_t count = kind == 0   ? 1 + next() % 300    // a long run
                                 : kind == 1 ? 120 + next() % 16   // near a block's length
                                 : kind == 5 ? 100 + next() % 200  // long noise
                                             : 1 + next() % 4;     // short runs and noise
            const bool noise = kind >= 4;
            const uint8_t byte = noise ? uint8_t(next()) : uint8_t(next() % 3 == 0 ? 0xFF : 0);
            for (size_t k = 0; k < count && row.size() < length; ++k)
                row.push_back(noise ? uint8_t(next()) : byte);
        }
        std::vector<uint8_t> seed = row;
        for (size_t i = 0; i < seed.size(); ++i)
            if (next() % 16 < uint32_t(trial % 17)) seed[i] = uint8_t(next());
        std::vector<uint8_t> out(2 * length + 16);
        const std::vector<uint8_t> packed = PlainPackBits(row);
        ASSERT_EQ(PagejetPackBits(row.data(), int(length), nullptr), int(packed.size()));
        ASSERT_EQ(PagejetPackBits(row.data(), int(length), out.data()), int(packed.size()));
        ASSERT_TRUE(std::equal(packed.begin(), packed.end(), out.begin()));
        bool fits = false;
        const std::vector<uint8_t> delta = PlainDeltaRow(row, seed, fits);
        const int size = PagejetDeltaRow(row.data(), int(length), out.data(), seed.data());
        if (!fits) {
            ASSERT_EQ(size, kNoFit);
            continue;
        }
        ASSERT_EQ(size, int(delta.size()));
        ASSERT_TRUE(std::equal(delta.begin(), delta.end(), out.begin()));
    }
}

// Each coding asked to stop at a limit gives its size where that stays
// below the limit and no fit where it would reach it, for every limit from
// well below the plain coding's size to past it: rows of noise, of runs,
// of both, and changed from their seed in few or many bytes.
TEST(PagejetCompression, CodingsStopExactlyWhereTheyWouldReachTheLimit) {
    TestNumbers next{777};
    for (int trial = 0; trial < 120; ++trial) {
        SCOPED_TRACE(trial);
        const size_t length = 1 + next() % 400;
        const uint32_t noise_in_16 = uint32_t(trial % 17);
        std::vector<uint8_t> row(length), seed(length);
        for (size_t i = 0; i < length; ++i) {
            // Noise unlike the byte before it, else that byte again.
            const uint8_t before = i > 0 ? row[i - 1] : 0;
            row[i] = next() % 16 < noise_in_16 ? uint8_t(before + 1 + next() % 255) : before;
            seed[i] = next() % 16 < uint32_t(trial % 5) ? uint8_t(next()) : row[i];
        }
        const int packed = int(PlainPackBits(row).size());
        bool fits = false;
        const std::vector<uint8_t> delta = PlainDeltaRow(row, seed, fits);
        std::vector<uint8_t> out(2 * length + 16);
        for (int limit = 1; limit <= int(length) + 8; ++limit) {
            SCOPED_TRACE(limit);
            ASSERT_EQ(PagejetPackBits(row.data(), int(length), out.data(), limit),
                      packed < limit ? packed : kNoFit);
            const int delta_size =
                PagejetDeltaRow(row.data(), int(length), out.data(), seed.data(), limit);
            ASSERT_EQ(delta_size, fits && int(delta.size()) < limit ? int(delta.size()) : kNoFit);
        }
    }
}

// Rows longer than any page's (up to 9000 bytes, the counts of lone and of
// changed bytes in the thousands) stop at the same limits: a limit of their
// coding's size does not fit, one byte more does.
TEST(PagejetCompression, LongRowsStopWhereTheirCodingsReachTheLimit) {
    TestNumbers next{4242};
    for (const size_t length : {4079u, 4080u, 4097u, 6000u, 9000u}) {
        for (const uint32_t noise_in_16 : {3u, 15u, 16u}) {
            SCOPED_TRACE(testing::Message() << length << " bytes, noise " << noise_in_16);
            std::vector<uint8_t> row(length), seed(length);
            for (size_t i = 0; i < length; ++i) {
                const uint8_t before = i > 0 ? row[i - 1] : 0;
                row[i] = next() % 16 < noise_in_16 ? uint8_t(before + 1 + next() % 255) : before;
                seed[i] = next() % 16 < noise_in_16 / 4 ? uint8_t(next()) : row[i];
            }
            std::vector<uint8_t> out(2 * length + 16);
            const int packed = int(PlainPackBits(row).size());
            for (const int limit : {packed, packed + 1})
                EXPECT_EQ(PagejetPackBits(row.data(), int(length), out.data(), limit),
                          limit > packed ? packed : kNoFit)
                    << "limit " << limit;
            bool fits = false;
            const int delta = int(PlainDeltaRow(row, seed, fits).size());
            if (!fits) continue;
            for (const int limit : {delta, delta + 1})
                EXPECT_EQ(PagejetDeltaRow(row.data(), int(length), out.data(), seed.data(), limit),
                          limit > delta ? delta : kNoFit)
                    << "limit " << limit;
        }
    }
}

// Colour planes under a K mask carry their ink forward as error. However
// long the mask lasts, the error saturates instead of wrapping round to a
// negative sum, so the ink comes out as soon as the mask lifts.
TEST(PagejetHalftone, ErrorUnderALongMaskSaturatesAndPrintsWhenTheMaskLifts) {
    plat::set_debug_to_stderr(false);
    PrintJobContext j;
    constexpr int kPixels = 64;
    ASSERT_TRUE(PagejetSetupJob(j, true, 1, 300, kPixels, 100, false));
    PlaneState& cyan = j.planes[kPlaneC];
    std::vector<uint8_t> full_mask(8, 0xFF), no_mask(8, 0);
    for (int row = 0; row < 40; ++row) {
        std::fill(cyan.values.begin(), cyan.values.end(), int16_t(8000));
        j.fill = 0;
        PagejetHalftonePlane(j, cyan, j.color_bits.data(), full_mask.data(), kPlaneC);
        ++j.rows_sent;
        for (uint8_t b : j.color_bits) ASSERT_EQ(b, 0);
        for (int16_t e : cyan.error) ASSERT_GE(e, 0) << "row " << row;
    }
    std::fill(cyan.values.begin(), cyan.values.end(), int16_t(8000));
    j.fill = 0;
    PagejetHalftonePlane(j, cyan, j.color_bits.data(), no_mask.data(), kPlaneC);
    int dots = 0;
    for (uint8_t b : j.color_bits) dots += __builtin_popcount(b);
    EXPECT_EQ(dots, kPixels);
    PagejetFreeJob(j);
}

// ---- the halftone against a plain one written out for the test -----------

// Serpentine error diffusion done the plain way, one pixel at a time with
// every step spelled out: the dots and the error rows the driver's halftone
// must give, bit for bit.
class PlainHalftone {
  public:
    PlainHalftone(int pixels, uint32_t random_state)
        : error_(size_t(pixels), 0), random_state_(random_state) {}
    // From the error row `error` (as if rows came before).
    PlainHalftone(std::vector<int16_t> error, uint32_t random_state)
        : error_(std::move(error)), random_state_(random_state) {}

    // Row `row` of `values` (masked where `mask` has a bit) with dot value
    // `dot`; the plane row's bytes.
    std::vector<uint8_t> Row(const std::vector<int16_t>& values, const uint8_t* mask, int dot,
                             int row) {
        const int n = int(values.size());
        std::vector<uint8_t> bits(size_t((n + 7) / 8), 0);
        std::vector<int> next(size_t(n + 2), 0);  // next[i + 1] is under pixel i
        const bool forward = row % 2 == 0;
        int carried = 0, previous = 0;
        for (int i = 0; i < n; ++i) {
            const int px = forward ? i : n - 1 - i;
            const int x = values[size_t(px)], r = error_[size_t(px)];
            const bool masked = mask && (mask[px / 8] >> (7 - px % 8)) & 1;
            int error = 0;
            bool dot_here = false;
            if (x == 0 || masked) {
                error = Clamp(r + x + carried);
            } else if (x == 8192) {
                dot_here = true;
                error = Clamp(r + carried);
            } else {
                int t = Random() * (x - 4096) / 32767;
                if ((t > 0 && previous > 0) || (t < 0 && previous < 0)) t = -t;
                previous = t;
                const int sum = Clamp(r + x + carried);
                dot_here = sum + t > 4096;
                error = dot_here ? Clamp(sum - dot) : sum;
            }
            if (dot_here) bits[size_t(px / 8)] |= uint8_t(1 << (7 - px % 8));
            if (error == 0) {
                carried = 0;
                continue;
            }
            const int ahead = error / 16, below = 5 * error / 16, behind = 3 * error / 16;
            const int step = forward ? 1 : -1;
            int& a = next[size_t(px + 1 + step)];
            int& u = next[size_t(px + 1)];
            int& b = next[size_t(px + 1 - step)];
            a = Clamp(a + ahead), u = Clamp(u + below), b = Clamp(b + behind);
            carried = error - ahead - below - behind;
        }
        for (int px = 0; px < n; ++px) error_[size_t(px)] = int16_t(next[size_t(px + 1)]);
        return bits;
    }
    const std::vector<int16_t>& error() const { return error_; }
    uint32_t random_state() const { return random_state_; }

  private:
    static int Clamp(int v) { return std::clamp(v, -32767, 32767); }
    int Random() {
        random_state_ = random_state_ * 214013u + 2531011u;
        return int(random_state_ >> 16) & 0x7FFF;
    }
    std::vector<int16_t> error_;
    uint32_t random_state_;
};

// Each of `cases` with the halftone's 128-bit vector passes, and with its
// 256-bit ones where the processor has them: both must give the same
// bytes.
template <typename Cases>
auto WithEachVectorWidth(const Cases& cases) {
    std::vector<
        std::pair<typename std::iterator_traits<decltype(std::begin(cases))>::value_type, bool>>
        runs;
    for (const bool wide : {false, true})
        if (!wide || PagejetWideVectorsAvailable())
            for (const auto& c : cases) runs.emplace_back(c, wide);
    return runs;
}

// A small hash of (a, b, c) for pictures that look like noise.
uint32_t Scramble(uint32_t a, uint32_t b, uint32_t c) {
    uint32_t h = a * 0x9E3779B1u ^ b * 0x85EBCA77u ^ c * 0xC2B2AE3Du;
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    return h ^ (h >> 12);
}

// Every kind of row a page gives (ramps, screens with text and white gaps,
// noise, full ink, masked colour), at widths that do and do not fill whole
// bytes, each row by row against the plain halftone: the same dots, the
// same error rows, the same random state at the end.
TEST(PagejetHalftone, DotsAndErrorsMatchThePlainDiffusionBitForBit) {
    plat::set_debug_to_stderr(false);
    using Values = std::function<int(int x, int row, int n)>;
    using Mask = std::function<bool(int x, int row)>;
    const struct {
        const char* name;
        int pixels, rows;
        bool color;
        Values value;
        Mask mask;  // colour cases: the K bits under which C prints no dot
    } cases[] = {
        {"grey ramp across a 600 dpi line", 4800, 24, false,
         [](int x, int, int n) { return x * 8192 / (n - 1); }, nullptr},
        {"grey ramp down the page", 1203, 60, false,
         [](int, int row, int) { return row * 8192 / 59; }, nullptr},
        {"text-like strokes on white", 2403, 40, false,
         [](int x, int row, int) {
             if ((x / 3 + row / 5) % 7 == 0) return 8192;
             return x % 200 < 150 ? 0 : 3000;
         },
         nullptr},
        {"screen image: scaled-up pixels of every ink", 4800, 30, false,
         [](int x, int row, int) {
             const uint32_t h = Scramble(uint32_t(x / 6), uint32_t(row / 6), 1);
             const int kind = int(h % 5);
             return kind == 0 ? 0 : kind == 1 ? 8192 : int(h >> 8) % 8193;
         },
         nullptr},
        {"noise, one pixel at a time", 999, 50, false,
         [](int x, int row, int) { return int(Scramble(uint32_t(x), uint32_t(row), 2) % 8193); },
         nullptr},
        {"light ink with long white runs", 3001, 40, false,
         [](int x, int row, int) {
             const uint32_t h = Scramble(uint32_t(x), uint32_t(row), 3);
             return h % 37 == 0 ? int(h >> 20) % 400 + 1 : 0;
         },
         nullptr},
        {"runs of partial ink of every length up to 19 between plain pixels", 1203, 24, false,
         [](int x, int row, int) {
             int start = 0;
             for (int length = 1 + row % 5;; length = length % 19 + 1) {
                 if (x < start + length) return 500 + (x * 37 + row * 11) % 7000;
                 start += length;
                 if (x == start++) return length % 2 ? 0 : 8192;
             }
         },
         nullptr},
        // A 600 dpi line's halftone runs in four quarters at once, each from
        // a guess of what reaches it, and is made again from each quarter's
        // start until it agrees with the guess.
        {"ink in the middle half only: nothing at all reaches the first quarter's end", 4800, 12,
         false, [](int x, int row, int) { return x >= 1400 && x < 3400 ? 2000 + 50 * row : 0; },
         nullptr},
        {"ink only at the ends: a small error is carried through white quarters", 4800, 12, false,
         [](int x, int row, int n) {
             return x < 300 || x >= n - 300 ? 3000 + (x * 7 + row * 13) % 1000 : 0;
         },
         nullptr},
        {"inks alternating about half ink: the guess agrees late", 4800, 12, false,
         [](int x, int row, int) { return (x + row) % 2 ? 4100 : 4090; }, nullptr},
        {"full ink then white, the error dying out", 517, 40, false,
         [](int x, int row, int) { return row < 8 || (row < 20 && x < 100) ? 8192 : 0; }, nullptr},
        {"narrow lines", 1, 9, false, [](int, int row, int) { return 1000 * row; }, nullptr},
        {"three pixels", 3, 9, false, [](int x, int row, int) { return 2000 * x + 300 * row; },
         nullptr},
        {"colour under a mask that comes and goes", 1203, 60, true,
         [](int x, int row, int) { return row % 7 == 6 ? 0 : 7000 + (x % 13) * 90; },
         [](int x, int row) { return row < 30 ? x % 64 < 40 : (x + row) % 5 == 0; }},
        {"colour over a 600 dpi line, full and partial ink under strokes of the mask", 4800, 24,
         true,
         [](int x, int row, int) {
             return x % 97 < 30 ? 8192 : x % 97 < 60 ? 0 : 1000 + (x * 13 + row * 7) % 7000;
         },
         [](int x, int row) { return (x / 3 + row / 5) % 7 == 0; }},
    };
    for (const auto& [c, wide] : WithEachVectorWidth(cases)) {
        SCOPED_TRACE(c.name);
        SCOPED_TRACE(wide ? "256-bit vectors" : "128-bit vectors");
        PrintJobContext j;
        ASSERT_TRUE(PagejetSetupJob(j, c.color, 1, 600, c.pixels, c.rows, false));
        j.wide_vectors = wide;
        PlaneState& plane = j.planes[c.color ? kPlaneC : kPlaneK];
        uint8_t* out = c.color ? j.color_bits.data() : j.k_bits.data();
        PlainHalftone plain(c.pixels, j.random_state);
        const int dot = c.color ? 9011 : 10649;
        std::vector<int16_t> values(size_t(c.pixels));
        std::vector<uint8_t> mask(size_t((c.pixels + 7) / 8));
        for (int row = 0; row < c.rows; ++row) {
            for (int x = 0; x < c.pixels; ++x)
                values[size_t(x)] = int16_t(c.value(x, row, c.pixels));
            std::fill(mask.begin(), mask.end(), 0);
            if (c.mask)
                for (int x = 0; x < c.pixels; ++x)
                    if (c.mask(x, row)) mask[size_t(x / 8)] |= uint8_t(0x80 >> (x % 8));
            const std::vector<uint8_t> expected =
                plain.Row(values, c.mask ? mask.data() : nullptr, dot, row);
            std::copy(values.begin(), values.end(), plane.values.begin());
            j.fill = 0;
            PagejetHalftonePlane(j, plane, out, c.mask ? mask.data() : nullptr,
                                 c.color ? kPlaneC : kPlaneK);
            ++j.rows_sent;
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), out)) << "row " << row;
            ASSERT_EQ(plane.error, plain.error()) << "row " << row;
            ASSERT_TRUE(plane.values == values) << "row " << row;
        }
        EXPECT_EQ(j.random_state, plain.random_state());
        PagejetFreeJob(j);
    }
}

// Rows that meet errors from above near the most the rows above can pass
// down (18429), under inks near full: the sums of a pixel's ink, its error
// from above and what is carried to it go past 32767 and are held there,
// both with the row's chain run whole and at 600 dpi widths in
// segments.
TEST(PagejetHalftone, SumsPastTheErrorLimitAreHeldAsThePlainDiffusionHoldsThem) {
    for (const auto& [pixels, wide] : WithEachVectorWidth(std::vector<int>{300, 4800})) {
        SCOPED_TRACE(pixels);
        SCOPED_TRACE(wide ? "256-bit vectors" : "128-bit vectors");
        PrintJobContext j;
        ASSERT_TRUE(PagejetSetupJob(j, false, 1, 600, pixels, 8, false));
        j.wide_vectors = wide;
        PlaneState& plane = j.planes[kPlaneK];
        for (int x = 0; x < pixels; ++x)
            plane.error[size_t(x)] = int16_t(18429 - int(Scramble(uint32_t(x), 0, 4) % 3000));
        PlainHalftone plain(plane.error, j.random_state);
        std::vector<int16_t> values(static_cast<size_t>(pixels));
        for (int row = 0; row < 8; ++row) {
            for (int x = 0; x < pixels; ++x)
                values[size_t(x)] = int16_t(x % 500 == 0 ? 0 : 8191 - (x + row) % 700);
            const std::vector<uint8_t> expected = plain.Row(values, nullptr, kDotK, row);
            std::copy(values.begin(), values.end(), plane.values.begin());
            j.fill = 0;
            PagejetHalftonePlane(j, plane, j.k_bits.data(), nullptr, kPlaneK);
            ++j.rows_sent;
            ASSERT_TRUE(std::equal(expected.begin(), expected.end(), j.k_bits.data()))
                << "row " << row;
            ASSERT_EQ(plane.error, plain.error()) << "row " << row;
        }
        EXPECT_EQ(j.random_state, plain.random_state());
        PagejetFreeJob(j);
    }
}

}  // namespace
