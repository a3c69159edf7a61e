// Pixel probes of the drawing primitives on small bitmaps.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/gfx/dc.h"

namespace plat {
namespace {

constexpr COLORREF kBg = RGB(1, 2, 3);
constexpr COLORREF kRed = RGB(255, 0, 0);

// The bitmap as rows of characters: '.' background, '#' anything else.
std::string picture(const Bitmap& b, COLORREF bg = kBg) {
    std::string s;
    for (int y = 0; y < b.height(); ++y) {
        for (int x = 0; x < b.width(); ++x) s += b.pixel(x, y) == bg ? '.' : '#';
        s += '\n';
    }
    return s;
}

std::string rows(std::initializer_list<const char*> lines) {
    std::string s;
    for (const char* l : lines) (s += l) += '\n';
    return s;
}

TEST(Primitives, FillRectCoversExactlyItsPixels) {
    Bitmap b = Bitmap::create(8, 8, kBg);
    Dc dc(b);
    dc.fill_rect({2, 3, 5, 6}, kRed);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(b.pixel(x, y), (x >= 2 && x < 5 && y >= 3 && y < 6) ? kRed : kBg)
                << x << "," << y;
    // An inverted or empty rectangle, and a null brush, draw nothing.
    Bitmap c = Bitmap::create(4, 4, kBg);
    Dc dc2(c);
    dc2.fill_rect({3, 3, 3, 1}, kRed);
    dc2.fill_rect({0, 0, 4, 4}, Brush::null());
    EXPECT_EQ(picture(c), rows({"....", "....", "....", "...."}));
}

TEST(Primitives, FrameAndRectangleUseTheDefaultPenAndBrush) {
    Bitmap b = Bitmap::create(6, 5, kBg);
    Dc dc(b);
    dc.rectangle({1, 1, 5, 5});
    EXPECT_EQ(b.pixel(1, 1), RGB(0, 0, 0));        // 1-pixel black pen
    EXPECT_EQ(b.pixel(4, 4), RGB(0, 0, 0));        // right/bottom edge inside the rectangle
    EXPECT_EQ(b.pixel(2, 2), RGB(255, 255, 255));  // white brush
    EXPECT_EQ(b.pixel(5, 4), kBg);
    EXPECT_EQ(picture(b), rows({"......", ".####.", ".####.", ".####.", ".####."}));

    Bitmap f = Bitmap::create(5, 4, kBg);
    Dc fdc(f);
    fdc.frame_rect({0, 0, 5, 4}, Brush::solid(kRed));
    EXPECT_EQ(picture(f), rows({"#####", "#...#", "#...#", "#####"}));
}

TEST(Primitives, OneBitLinesIncludeStartExcludeEnd) {
    struct Case {
        Point a, b;
        std::string expect;
    };
    const Case cases[] = {
        {{0, 1}, {5, 1}, rows({".....", "#####", ".....", "....."})},
        {{4, 1}, {0, 1}, rows({".....", ".####", ".....", "....."})},
        {{2, 0}, {2, 3}, rows({"..#..", "..#..", "..#..", "....."})},
        {{0, 0}, {4, 4}, rows({"#....", ".#...", "..#..", "...#."})},
        {{0, 3}, {4, 1}, rows({".....", ".....", "..##.", "##..."})},
        {{1, 1}, {1, 1}, rows({".....", ".....", ".....", "....."})},
    };
    for (const Case& c : cases) {
        Bitmap b = Bitmap::create(5, 4, kBg);
        Dc dc(b);
        dc.move_to(c.a);
        dc.line_to(c.b);
        EXPECT_EQ(picture(b), c.expect) << c.a.x << "," << c.a.y << " -> " << c.b.x << "," << c.b.y;
        EXPECT_EQ(dc.current_position(), c.b);
    }
}

TEST(Primitives, WidePensAreCentredOnTheLine) {
    for (int width : {3, 24}) {
        Bitmap b = Bitmap::create(100, 60, kBg);
        Dc dc(b);
        dc.select_pen(Pen::solid(width, kRed));
        dc.move_to({20, 30});
        dc.line_to({80, 30});
        // Column 50 is covered for exactly `width` rows around row 30.
        int covered = 0, first = -1;
        for (int y = 0; y < 60; ++y)
            if (b.pixel(50, y) == kRed) {
                ++covered;
                if (first < 0) first = y;
            }
        EXPECT_EQ(covered, width) << width;
        EXPECT_EQ(first, 30 - width / 2) << width;
        // Round ends reach half the width past the end points.
        EXPECT_EQ(b.pixel(80 + width / 2 - 1, 30), kRed);
        EXPECT_EQ(b.pixel(80 + width / 2 + 2, 30), kBg);
    }
}

TEST(Primitives, PolylineOfManyPointsStaysInsideItsArea) {
    // A long trace, as the graph draws it: more points than columns.
    Bitmap b = Bitmap::create(705, 425, kBg);
    Dc dc(b);
    dc.select_pen(Pen::solid(1, kRed));
    std::vector<Point> pts;
    std::mt19937 rng(7);
    for (int i = 0; i < 11266; ++i) pts.push_back({i * 704 / 11265, static_cast<int>(rng() % 425)});
    dc.polyline(pts);
    int red = 0;
    for (int x = 0; x < 705; ++x) red += b.pixel(x, pts[0].y) == kRed;
    EXPECT_GT(red, 0);
    // Every column between the first and last point is touched.
    for (int x = 0; x < 704; ++x) {
        bool any = false;
        for (int y = 0; y < 425 && !any; ++y) any = b.pixel(x, y) == kRed;
        ASSERT_TRUE(any) << x;
    }
}

TEST(Primitives, PolygonFillsByPixelCentres) {
    Bitmap b = Bitmap::create(6, 6, kBg);
    Dc dc(b);
    dc.select_pen(Pen::null());
    dc.select_brush(Brush::solid(kRed));
    const Point tri[] = {{0, 0}, {6, 0}, {0, 6}};
    dc.polygon(tri);
    // The hypotenuse passes through pixel centres only on the diagonal, which
    // is outside (right edges are exclusive).
    EXPECT_EQ(picture(b), rows({"#####.", "####..", "###...", "##....", "#.....", "......"}));
}

TEST(Primitives, RoundRectHasRoundedCornersAndAClosedOutline) {
    Bitmap b = Bitmap::create(14, 10, kBg);
    Dc dc(b);
    dc.select_brush(Brush::solid(kRed));
    dc.round_rect({0, 0, 14, 10}, 6, 6);
    EXPECT_EQ(b.pixel(0, 0), kBg);  // corner cut away
    EXPECT_EQ(b.pixel(13, 9), kBg);
    EXPECT_EQ(b.pixel(7, 0), RGB(0, 0, 0));  // outline with the pen
    EXPECT_EQ(b.pixel(0, 5), RGB(0, 0, 0));
    EXPECT_EQ(b.pixel(13, 5), RGB(0, 0, 0));
    EXPECT_EQ(b.pixel(7, 9), RGB(0, 0, 0));
    EXPECT_EQ(b.pixel(7, 5), kRed);  // inside with the brush
    // Mirror symmetric both ways.
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 14; ++x) {
            ASSERT_EQ(b.pixel(x, y), b.pixel(13 - x, y)) << x << "," << y;
            ASSERT_EQ(b.pixel(x, y), b.pixel(x, 9 - y)) << x << "," << y;
        }
    // Every brush pixel is enclosed: no brush pixel touches the background.
    for (int y = 1; y < 9; ++y)
        for (int x = 1; x < 13; ++x)
            if (b.pixel(x, y) == kRed) {
                ASSERT_NE(b.pixel(x - 1, y), kBg);
                ASSERT_NE(b.pixel(x + 1, y), kBg);
                ASSERT_NE(b.pixel(x, y - 1), kBg);
                ASSERT_NE(b.pixel(x, y + 1), kBg);
            }
}

TEST(Primitives, PixelsSetAndGetThroughOriginAndClip) {
    Bitmap b = Bitmap::create(10, 10, kBg);
    Dc dc(b, Rect{2, 3, 6, 8});
    EXPECT_EQ(dc.set_pixel({0, 0}, kRed), kRed);
    EXPECT_EQ(b.pixel(2, 3), kRed);
    EXPECT_EQ(dc.get_pixel({0, 0}), kRed);
    EXPECT_EQ(dc.set_pixel({4, 0}, kRed), CLR_INVALID);  // outside the area
    EXPECT_EQ(dc.get_pixel({-1, 0}), CLR_INVALID);
    EXPECT_EQ(b.pixel(6, 3), kBg);
    EXPECT_EQ(dc.clip_box(), (Rect{0, 0, 4, 5}));
}

// Draws every primitive far past the clip and checks nothing outside changed.
TEST(Primitives, ClippingNeverWritesOutsideTheClip) {
    Bitmap b = Bitmap::create(40, 30, kBg);
    Bitmap src = Bitmap::create(50, 50, kRed);
    const Rect area{10, 8, 25, 20};
    Dc dc(b, area);
    dc.intersect_clip({-5, -5, 100, 100});
    dc.select_pen(Pen::solid(24, kRed));
    dc.select_brush(Brush::solid(kRed));
    dc.fill_rect({-100, -100, 100, 100}, kRed);
    dc.move_to({-50, -40});
    dc.line_to({60, 45});
    dc.select_pen(Pen::solid(1, kRed));
    const Point poly[] = {{-30, -30}, {90, 5}, {-10, 70}};
    dc.polygon(poly);
    dc.polyline(poly);
    dc.round_rect({-5, -5, 40, 40}, 12, 12);
    dc.bit_blt(-20, -20, 80, 80, src, 0, 0);
    dc.stretch_blt({-20, -20, 80, 80}, src, {0, 0, 10, 10});
    dc.text_out(-3, -2, u"Clipped text WWWWWWW");
    Rect r{-10, -10, 60, 60};
    dc.draw_text(u"Clipped", r, DT_NOCLIP);
    Icon icon(Bitmap::create(64, 64, kRed), {});
    dc.draw_icon(-10, -10, icon);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            if (!area.contains({x, y})) {
                ASSERT_EQ(b.pixel(x, y), kBg) << x << "," << y;
            }
    EXPECT_EQ(b.pixel(10, 8), kRed);
    EXPECT_EQ(b.pixel(24, 19), kRed);
}

TEST(Transfers, OverlappingCopyWithinOneBitmapEqualsMemmove) {
    struct Case {
        int dx, dy;
    };
    const Case shifts[] = {{0, 1}, {0, -1}, {1, 0}, {-1, 0}, {3, 2}, {-2, -3}, {2, -1}};
    for (const Case& s : shifts) {
        Bitmap b = Bitmap::create(16, 12);
        for (int y = 0; y < 12; ++y)
            for (int x = 0; x < 16; ++x) b.set_pixel(x, y, static_cast<COLORREF>(y * 16 + x));
        Bitmap copy = b.clone();
        Dc dc(b);
        const int sx = 3, sy = 3, w = 8, h = 6;
        dc.bit_blt(sx + s.dx, sy + s.dy, w, h, dc, sx, sy);
        // Reference: the block copied aside, then written back.
        std::vector<uint32_t> block;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) block.push_back(copy.pixel(sx + x, sy + y));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                copy.set_pixel(sx + s.dx + x, sy + s.dy + y, block[y * w + x]);
        ASSERT_EQ(std::memcmp(b.pixels(), copy.pixels(), 16 * 12 * 4), 0) << s.dx << "," << s.dy;
    }
}

TEST(Transfers, WaterfallShiftMovesEveryRowDownByOne) {
    Bitmap b = Bitmap::create(706, 426);
    for (int y = 0; y < 426; ++y) b.row(y)[0] = static_cast<COLORREF>(y);
    Dc dc(b);
    dc.bit_blt(0, 1, 705, 425, dc, 0, 0);
    for (int y = 1; y < 426; ++y) ASSERT_EQ(b.pixel(0, y), static_cast<COLORREF>(y - 1));
}

TEST(Transfers, BlockCopyBetweenContextsHonoursOrigins) {
    Bitmap src = Bitmap::create(10, 10, kBg);
    src.set_pixel(5, 6, kRed);
    Bitmap dst = Bitmap::create(10, 10, 0);
    Dc s(src, Rect{4, 4, 10, 10});
    Dc d(dst, Rect{1, 1, 9, 9});
    d.bit_blt(0, 0, 3, 3, s, 1, 2);  // source (5, 6) lands at dst (1, 1)
    EXPECT_EQ(dst.pixel(1, 1), kRed);
    EXPECT_EQ(dst.pixel(2, 1), kBg);
    EXPECT_EQ(dst.pixel(4, 1), 0u);
    // A source block reaching past the source surface copies only what exists.
    Bitmap small = Bitmap::create(2, 2, kRed);
    Bitmap big = Bitmap::create(6, 6, kBg);
    Dc(big).bit_blt(1, 1, 5, 5, small, 0, 0);
    EXPECT_EQ(picture(big), rows({"......", ".##...", ".##...", "......", "......", "......"}));
}

// The masked copy takes the source's pixels where the mask (bytes, or bits
// 64 to a word) is set, through the context's origin and clip, in runs of
// any length (a run longer than a vector of pixels, one pixel, none), and
// draws nothing from a mask too short or from its own surface.
TEST(Transfers, MaskedCopyTakesTheMaskedPixelsInsideTheClip) {
    // The mask's rows are 70 pixels wide, so that a row of bits takes two
    // words; the source's pixels 20 on are cut off.
    const std::string rows_of_mask[3] = {"#.##.......#########", ".#..................",
                                         "####################"};
    std::vector<uint8_t> mask;
    std::vector<uint64_t> bits(6, 0);
    for (size_t r = 0; r < 3; ++r) {
        for (size_t i = 0; i < 70; ++i) {
            const bool set = i >= 20 || rows_of_mask[r][i] == '#';
            mask.push_back(set ? 1 : 0);
            if (set) bits[r * 2 + i / 64] |= uint64_t{1} << (i % 64);
        }
    }
    for (const bool as_bits : {false, true}) {
        SCOPED_TRACE(as_bits ? "bits" : "bytes");
        Bitmap src = Bitmap::create(20, 3, kRed);
        src.set_pixel(2, 0, RGB(0, 0, 255));
        Bitmap dst = Bitmap::create(22, 5, kBg);
        Dc dc(dst, Rect{1, 1, 21, 5});  // origin (1, 1); the clip leaves column 0 and 21 out
        auto copy = [&](Dc& to, int y, int h, const Bitmap& from, int sy, size_t rows_given) {
            if (as_bits)
                to.masked_blt(-1, y, 70, h, from, 0, sy, std::span(bits).first(rows_given * 2), 2);
            else
                to.masked_blt(-1, y, 70, h, from, 0, sy, std::span(mask).first(rows_given * 70));
        };
        copy(dc, 0, 3, src, 0, 3);
        EXPECT_EQ(picture(dst), rows({"......................", "..##.......#########..",
                                      ".#....................", ".###################..",
                                      "......................"}));
        EXPECT_EQ(dst.pixel(2, 1), RGB(0, 0, 255)) << "each pixel from its own place";
        EXPECT_EQ(dc.changed_area(), (Rect{1, 1, 20, 4}));
        const std::string before = picture(dst, kRed);
        Bitmap other = Bitmap::create(22, 5, kBg);
        Dc other_dc(other);
        copy(other_dc, 0, 3, src, 0, 2);
        copy(dc, 3, 1, dst, 1, 1);
        EXPECT_EQ(picture(other), picture(Bitmap::create(22, 5, kBg))) << "a mask too short";
        EXPECT_EQ(picture(dst, kRed), before) << "its own surface";
    }
}

// The masked put-over takes the source's pixel where the block differs from
// it and the mask is set, except in a column whose differences inside the
// clip's rows all lie under the mask (or that differs only outside them):
// there the block keeps every pixel. Blocks of many widths (a row of bits of
// one word, several, one with a short last word) against a plain reading of
// that rule, through an origin and a clip that cut the block on every side.
TEST(Transfers, MaskedOverKeepsAColumnWhoseDifferencesAllLieUnderTheMask) {
    std::mt19937 rng(7);
    auto chance = [&](int in) { return std::uniform_int_distribution<int>(0, in - 1)(rng) == 0; };
    for (const int w : {1, 17, 64, 100, 150, 200}) {
        SCOPED_TRACE(w);
        const int h = 13, words = (w + 63) / 64 + 1;  // a spare word a row
        Bitmap src = Bitmap::create(w + 9, h + 4, kBg);
        Bitmap dst = Bitmap::create(w + 12, h + 6, kBg);
        std::vector<uint64_t> bits(static_cast<size_t>(words * h), 0);
        auto masked = [&](int i, int r) { return (bits[r * words + i / 64] >> (i % 64)) & 1; };
        // The block stands at (2, 1) of dst and (5, 3) of src. Every third
        // column differs only under the mask: those keep their pixels
        // unless they differ outside the clip's rows only.
        for (int r = 0; r < h; ++r)
            for (int i = 0; i < w; ++i) {
                const bool set = chance(3);
                if (set) bits[r * words + i / 64] |= uint64_t{1} << (i % 64);
                src.set_pixel(5 + i, 3 + r, set ? kRed : kBg);
                if (chance(4) && (i % 3 != 0 || set))
                    dst.set_pixel(2 + i, 1 + r, RGB(0, static_cast<uint8_t>(r), 255));
            }
        const Bitmap before = dst.clone();
        // The clip cuts the block's left edge, or starts with it (the mask's
        // rows then read from a word's first bit).
        for (const int left : {3, 2}) {
            SCOPED_TRACE(left);
            dst = before.clone();
            Dc dc(dst, Rect{left, 3, w + 1, h});  // origin (left, 3)
            std::vector<uint64_t> on(h);
            dc.masked_over_blt(2 - left, -2, w, h, src, 5, 3, bits, static_cast<size_t>(words), on);
            const Rect clip = dc.clip();
            Bitmap want = before.clone();
            for (int i = 0; i < w; ++i) {
                const int x = 2 + i;
                auto differs = [&](int r) {
                    return before.pixel(x, 1 + r) != src.pixel(5 + i, 3 + r);
                };
                bool any = false, off = false;
                for (int r = 0; r < h; ++r) {
                    any = any || differs(r);
                    const bool inside = 1 + r >= clip.top && 1 + r < clip.bottom;
                    off = off || (inside && differs(r) && !masked(i, r));
                }
                for (int r = 0; r < h; ++r)
                    if (clip.contains({x, 1 + r}) && differs(r) && masked(i, r) && !(any && !off))
                        want.set_pixel(x, 1 + r, src.pixel(5 + i, 3 + r));
            }
            EXPECT_EQ(picture(dst, kRed), picture(want, kRed));
            for (int y = 0; y < dst.height(); ++y)
                for (int x = 0; x < dst.width(); ++x)
                    ASSERT_EQ(dst.pixel(x, y), want.pixel(x, y)) << x << "," << y;
            EXPECT_EQ(dc.changed_area().intersect(clip), dc.changed_area());
        }
    }
    // Every pixel differs under the mask: each column keeps them all. With
    // the first row off the mask, the others take the source.
    Bitmap a = Bitmap::create(8, 4, kBg), b = Bitmap::create(8, 4, kRed);
    std::vector<uint64_t> all(4, ~uint64_t{0}), on(4);
    Dc(a).masked_over_blt(0, 0, 8, 4, b, 0, 0, all, 1, on);
    EXPECT_EQ(picture(a), picture(Bitmap::create(8, 4, kBg)));
    all[0] = 0;
    Dc(a).masked_over_blt(0, 0, 8, 4, b, 0, 0, all, 1, on);
    EXPECT_EQ(picture(a), rows({"........", "########", "########", "########"}));
    // Scratch too short, or a source on the context's own surface, draws
    // nothing.
    Bitmap c = Bitmap::create(8, 4, kBg);
    Dc(c).masked_over_blt(0, 0, 8, 4, b, 0, 0, all, 1, std::span(on).first(3));
    Dc(c).masked_over_blt(0, 0, 8, 4, c, 0, 1, all, 1, on);
    EXPECT_EQ(picture(c), picture(Bitmap::create(8, 4, kBg)));
}

// The put-over of a ground takes the source's pixel where the mask is set
// or where the block still shows the ground, and keeps every other pixel
// (what was drawn over the ground). Blocks of many widths (a row of bits of
// one word, several, one with a short last word) against a plain reading of
// that rule, through an origin and a clip that cut the block on every side.
TEST(Transfers, GroundOverTakesTheMaskAndWhatStillShowsTheGround) {
    std::mt19937 rng(11);
    auto chance = [&](int in) { return std::uniform_int_distribution<int>(0, in - 1)(rng) == 0; };
    for (const int w : {1, 17, 64, 100, 150, 200}) {
        SCOPED_TRACE(w);
        const int h = 13, words = (w + 63) / 64 + 1;  // a spare word a row
        Bitmap src = Bitmap::create(w + 9, h + 4, kRed);
        Bitmap ground = Bitmap::create(w + 7, h + 5, kBg);
        Bitmap dst = Bitmap::create(w + 12, h + 6, kBg);
        std::vector<uint64_t> bits(static_cast<size_t>(words * h), 0);
        // The block stands at (2, 1) of dst, (5, 3) of src and (4, 2) of the
        // ground, which dst shows under a pixel in three drawn over.
        for (int r = 0; r < h; ++r)
            for (int i = 0; i < w; ++i) {
                if (chance(3)) bits[r * words + i / 64] |= uint64_t{1} << (i % 64);
                src.set_pixel(5 + i, 3 + r, RGB(static_cast<uint8_t>(i), 0, 9));
                const COLORREF g = RGB(0, static_cast<uint8_t>(r), static_cast<uint8_t>(i));
                ground.set_pixel(4 + i, 2 + r, g);
                dst.set_pixel(2 + i, 1 + r, chance(3) ? RGB(0, 255, 0) : g);
            }
        const Bitmap before = dst.clone();
        Dc dc(dst, Rect{3, 3, w + 1, h});  // origin (3, 3)
        dc.ground_over_blt(-1, -2, w, h, src, 5, 3, ground, 4, 2, bits, static_cast<size_t>(words));
        const Rect clip = dc.clip();
        Bitmap want = before.clone();
        for (int r = 0; r < h; ++r)
            for (int i = 0; i < w; ++i) {
                const bool masked = (bits[r * words + i / 64] >> (i % 64)) & 1;
                const Point at{2 + i, 1 + r};
                if (clip.contains(at) &&
                    (masked || before.pixel(at.x, at.y) == ground.pixel(4 + i, 2 + r)))
                    want.set_pixel(at.x, at.y, src.pixel(5 + i, 3 + r));
            }
        for (int y = 0; y < dst.height(); ++y)
            for (int x = 0; x < dst.width(); ++x)
                ASSERT_EQ(dst.pixel(x, y), want.pixel(x, y)) << x << "," << y;
        EXPECT_EQ(dc.changed_area().intersect(clip), dc.changed_area());
    }
    // A source or ground on the context's own surface, or a mask too short,
    // draws nothing.
    Bitmap a = Bitmap::create(8, 4, kBg), b = Bitmap::create(8, 4, kRed);
    std::vector<uint64_t> all(4, ~uint64_t{0});
    Dc(a).ground_over_blt(0, 0, 8, 4, b, 0, 0, a, 0, 0, all, 1);
    Dc(a).ground_over_blt(0, 0, 8, 4, a, 0, 1, b, 0, 0, all, 1);
    Dc(a).ground_over_blt(0, 0, 8, 4, b, 0, 0, b, 0, 0, std::span(all).first(3), 1);
    EXPECT_EQ(picture(a), picture(Bitmap::create(8, 4, kBg)));
    Dc(a).ground_over_blt(0, 0, 8, 4, b, 0, 0, b, 0, 0, all, 1);
    EXPECT_EQ(picture(a), picture(Bitmap::create(8, 4, kRed)));
}

TEST(Transfers, StretchIsNearestNeighbour) {
    Bitmap src = Bitmap::create(2, 2);
    src.set_pixel(0, 0, 1);
    src.set_pixel(1, 0, 2);
    src.set_pixel(0, 1, 3);
    src.set_pixel(1, 1, 4);
    Bitmap dst = Bitmap::create(4, 6);
    Dc(dst).stretch_blt({0, 0, 4, 6}, src, {0, 0, 2, 2});
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(dst.pixel(x, y), static_cast<COLORREF>(1 + x / 2 + 2 * (y / 3))) << x << y;
    // Shrinking: the legend strip of 212 rows into 106 takes every other row.
    Bitmap strip = Bitmap::create(20, 212);
    for (int y = 0; y < 212; ++y) Dc(strip).fill_rect({0, y, 20, y + 1}, static_cast<COLORREF>(y));
    Bitmap half = Bitmap::create(20, 106);
    Dc(half).stretch_blt({0, 0, 20, 106}, strip, {0, 0, 20, 212});
    for (int y = 0; y < 106; ++y) ASSERT_EQ(half.pixel(7, y), static_cast<COLORREF>(2 * y + 1));
}

TEST(Icons, MaskLeavesTransparentPixels) {
    Bitmap img = Bitmap::create(2, 2, kRed);
    Icon icon(img, {1, 0, 0, 1});
    Bitmap b = Bitmap::create(4, 4, kBg);
    Dc dc(b);
    dc.draw_icon(1, 1, icon);
    EXPECT_EQ(picture(b), rows({"....", ".#..", "..#.", "...."}));
    Bitmap big = Bitmap::create(4, 4, kBg);
    Dc(big).draw_icon(0, 0, icon, 4, 4);
    EXPECT_EQ(picture(big), rows({"##..", "##..", "..##", "..##"}));
}

TEST(Dc, StartsInTheDefaultStateAndSettersReturnThePrevious) {
    Dc dc(Bitmap::create(4, 4));
    EXPECT_EQ(dc.text_color(), RGB(0, 0, 0));
    EXPECT_EQ(dc.bk_color(), RGB(255, 255, 255));
    EXPECT_EQ(dc.bk_mode(), OPAQUE);
    EXPECT_EQ(dc.pen(), Pen::solid(1, RGB(0, 0, 0)));
    EXPECT_EQ(dc.brush(), Brush::solid(RGB(255, 255, 255)));
    EXPECT_EQ(dc.set_bk_mode(TRANSPARENT), OPAQUE);
    EXPECT_EQ(dc.set_bk_mode(7), 0);  // not a mode: refused
    EXPECT_EQ(dc.bk_mode(), TRANSPARENT);
    EXPECT_EQ(dc.set_text_color(kRed), RGB(0, 0, 0));
    EXPECT_EQ(dc.select_pen(Pen::solid(3, kRed)), Pen::solid(1, 0));
    Bitmap other = Bitmap::create(8, 8);
    Bitmap old = dc.select_bitmap(other);
    EXPECT_EQ(old.width(), 4);
    EXPECT_EQ(dc.clip(), (Rect{0, 0, 8, 8}));
}

}  // namespace
}  // namespace plat
