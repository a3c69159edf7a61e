// The letters of an off-screen image put back over what was drawn on the
// screen, pixel by pixel against a plain reading of the rule.
#include <gtest/gtest.h>

#include <random>

#include "platform/gfx/dc.h"
#include "widgets/letters_over.h"

namespace {

using plat::Bitmap;
using plat::COLORREF;
using plat::Point;
using plat::Rect;

// Letters that win come back over a trace wherever they are, and the rest
// of the image wherever the screen still shows the ground: over a ground
// kept apart (a marker table line renewed) and over the image itself (a
// scale text). The part starts inside the text's box, and the screen's clip
// cuts the box on the right and at the bottom.
TEST(LettersOver, WinningLettersTakeTheirPixelsAndWhatStillShowsTheGround) {
    std::mt19937 rng(5);
    auto chance = [&](int in) { return std::uniform_int_distribution<int>(0, in - 1)(rng) == 0; };
    const int w = 120, h = 30;
    Bitmap bare = Bitmap::create(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bare.set_pixel(x, y, plat::RGB(static_cast<uint8_t>(x), static_cast<uint8_t>(y), 64));
    // The image's letters now and those the screen shows from before.
    auto with_letters = [&] {
        Bitmap image = bare.clone();
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (chance(4)) image.set_pixel(x, y, plat::RGB(255, 255, 255));
        return image;
    };
    const Bitmap now = with_letters(), earlier = with_letters();
    // The image stands at (6, 3) of the context, whose origin is (10, 5).
    const Point at{6, 3};
    const Rect box{at.x, at.y, at.x + w, at.y + h}, part{at.x + 37, at.y, at.x + w, at.y + h};
    const TextLetters letters(now, bare, at, box);
    Bitmap kept = Bitmap::create(part.width(), part.height());
    plat::Dc(kept).bit_blt(0, 0, part.width(), part.height(), earlier, part.left - at.x, 0);
    const struct {
        const char* what;
        const Bitmap& ground;
        Point groundAt;
        const Bitmap& shown;
    } cases[] = {{"a ground kept apart", kept, part.top_left(), earlier},
                 {"the image itself", now, at, now}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bitmap screen = Bitmap::create(200, 80, plat::RGB(9, 9, 9));
        plat::Dc dc(screen, Rect{10, 5, 120, 30});
        dc.bit_blt(at.x, at.y, w, h, c.shown, 0, 0);
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 200; ++x)
                if (chance(3)) screen.set_pixel(x, y, plat::RGB(255, 255, 0));
        const Bitmap before = screen.clone();
        letters.PutOver(dc, part, c.ground, c.groundAt, true);
        Bitmap want = before.clone();
        for (int y = part.top; y < part.bottom; ++y)
            for (int x = part.left; x < part.right; ++x) {
                const Point s{x + 10, y + 5};
                if (!dc.clip().contains(s)) continue;
                const COLORREF image = now.pixel(x - at.x, y - at.y);
                const bool letter = image != bare.pixel(x - at.x, y - at.y);
                const COLORREF ground = c.ground.pixel(x - c.groundAt.x, y - c.groundAt.y);
                if (letter || before.pixel(s.x, s.y) == ground) want.set_pixel(s.x, s.y, image);
            }
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 200; ++x)
                ASSERT_EQ(screen.pixel(x, y), want.pixel(x, y)) << x << "," << y;
    }
}

}  // namespace
