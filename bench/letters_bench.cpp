// The letters of a text put back over a trace on the screen (the graph's
// scale texts and marker table lines) beside the block copy of the text's
// box they replaced, and beside the path before them that put each pixel
// through the surfaces' checked, locked single-pixel calls (kept here as the
// reference the new path must match pixel for pixel). The letters are found
// once per text (a scale text's, as the graph keeps them) and put over the
// trace at each pass; a text drawn over once (a marker table line renewed)
// finds them and puts them in one go. A marker table line renewed over the
// line before it is put over that ground, kept apart from the image, with
// its letters winning or not. Each iteration first gives the
// screen's part back as the trace left it (a block copy, measured alone as
// well), so that every pass draws over the same picture.
#include <benchmark/benchmark.h>

#include <string>

#include "platform/gfx/dc.h"
#include "widgets/letters_over.h"

namespace {

using plat::COLORREF;

constexpr COLORREF kPlot = plat::RGB(0, 0, 64);
constexpr COLORREF kGrid = plat::RGB(60, 60, 110);
constexpr COLORREF kText = plat::RGB(255, 255, 255);
constexpr COLORREF kTrace = plat::RGB(255, 255, 0);
// The plot on the screen, as the panel's graph stands.
constexpr plat::Point kPlotAt{0, 30};
constexpr int kPlotW = 705, kPlotH = 455;

// The reference: the per-pixel path the mask replaced.
void LettersPixelByPixel(plat::Dc& dc, const plat::Rect& part, const LetterImages& im) {
    if (part.empty()) return;
    plat::Bitmap before = plat::Bitmap::create(part.width(), part.height());
    plat::Dc(before).bit_blt(0, 0, part.width(), part.height(), dc, part.left, part.top);
    auto traced = [&](int x, int y, COLORREF was) {
        return was != im.ground.pixel(x - im.groundAt.x, y - im.groundAt.y);
    };
    for (int y = part.top; y < part.bottom; ++y)
        for (int x = part.left; x < part.right; ++x) {
            const COLORREF now = im.now.pixel(x - im.at.x, y - im.at.y);
            const COLORREF was = before.pixel(x - part.left, y - part.top);
            if (was == now) continue;
            if (now != im.bare.pixel(x - im.at.x, y - im.at.y) || !traced(x, y, was))
                dc.set_pixel({x, y}, now);
        }
    for (int x = part.left; x < part.right; ++x) {
        bool drawn = false, kept = false;
        for (int y = part.top; y < part.bottom && !kept; ++y) {
            const COLORREF was = before.pixel(x - part.left, y - part.top);
            if (!traced(x, y, was)) continue;
            drawn = true;
            kept = dc.get_pixel({x, y}) == was;
        }
        if (!drawn || kept) continue;
        for (int y = part.top; y < part.bottom; ++y) {
            const COLORREF was = before.pixel(x - part.left, y - part.top);
            if (traced(x, y, was)) dc.set_pixel({x, y}, was);
        }
    }
}

// The reference for letters that win: a pixel comes back where it is a
// letter or where the screen still shows the ground.
void LettersWinPixelByPixel(plat::Dc& dc, const plat::Rect& part, const LetterImages& im) {
    for (int y = part.top; y < part.bottom; ++y)
        for (int x = part.left; x < part.right; ++x) {
            const COLORREF now = im.now.pixel(x - im.at.x, y - im.at.y);
            if (now != im.bare.pixel(x - im.at.x, y - im.at.y) ||
                dc.get_pixel({x, y}) == im.ground.pixel(x - im.groundAt.x, y - im.groundAt.y))
                dc.set_pixel({x, y}, now);
        }
}

// A graticule with a text on it, shown on the screen with a trace running
// through the text's box and along one of its rows. With an earlier text
// (a marker table line renewed) the screen shows that one under the trace,
// and the ground is the image with it over the text's box.
struct Scene {
    explicit Scene(const std::u16string& text, const std::u16string& earlier = {}) {
        bare = plat::Bitmap::create(kPlotW, kPlotH, kPlot);
        {
            plat::Dc g(bare);
            g.select_pen(plat::Pen::solid(1, kGrid));
            for (int x = 0; x < kPlotW; x += 70) {
                g.move_to({x, 0});
                g.line_to({x, kPlotH});
            }
            for (int y = 0; y < kPlotH; y += 45) {
                g.move_to({0, y});
                g.line_to({kPlotW, y});
            }
        }
        const plat::Bitmap was = earlier.empty() ? plat::Bitmap{} : WithText(earlier);
        now = WithText(text);
        plat::Dc t(now);
        const plat::Size ext = t.text_extent(text);
        part = plat::Rect{kTextAt.x, kTextAt.y, kTextAt.x + ext.cx, kTextAt.y + ext.cy}
                   .inflate(1, 1)
                   .offset(kPlotAt.x, kPlotAt.y);
        screen = plat::Bitmap::create(plat::SCREEN_WIDTH, plat::SCREEN_HEIGHT);
        dc = plat::Dc(screen, {kPlotAt.x, kPlotAt.y, kPlotAt.x + kPlotW, kPlotAt.y + kPlotH});
        dc.bit_blt(0, 0, kPlotW, kPlotH, was ? was : now, 0, 0);
        ground = was ? plat::Bitmap::create(part.width(), part.height()) : now;
        groundAt = was ? part.top_left() : kPlotAt;
        if (was)
            plat::Dc(ground).bit_blt(0, 0, part.width(), part.height(), was, part.left - kPlotAt.x,
                                     part.top - kPlotAt.y);
        dc.set_origin({0, 0});
        std::vector<plat::Point> zigzag;
        for (int x = part.left - 20, i = 0; x < part.right + 20; x += 6, ++i)
            zigzag.push_back({x, i % 2 ? part.top - 6 : part.bottom + 6});
        dc.select_pen(plat::Pen::solid(1, kTrace));
        dc.polyline(zigzag);
        dc.move_to({part.left, part.top + 4});
        dc.line_to({part.right, part.top + 4});
        traced = plat::Bitmap::create(part.width(), part.height());
        plat::Dc(traced).bit_blt(0, 0, part.width(), part.height(), dc, part.left, part.top);
        letters = TextLetters(now, bare, kPlotAt, part);
    }
    LetterImages Images() const { return {now, bare, kPlotAt, ground, groundAt}; }
    // The screen's part back as the trace left it.
    void Reset() { dc.bit_blt(part.left, part.top, part.width(), part.height(), traced, 0, 0); }
    // The letters put over the trace, as the graph puts them.
    void PutOver(bool lettersWin = false) {
        letters.PutOver(dc, part, ground, groundAt, lettersWin);
    }
    // Whether the paths, with the letters kept and found at once, and the
    // references leave the same picture, the letters that win as well.
    bool LettersMatchTheReference() {
        Reset();
        PutOver();
        const plat::Bitmap kept = screen.clone();
        Reset();
        PutLettersOver(dc, part, Images());
        const plat::Bitmap found = screen.clone();
        Reset();
        PutOver(true);
        const plat::Bitmap win = screen.clone();
        Reset();
        LettersWinPixelByPixel(dc, part, Images());
        const plat::Bitmap winReference = screen.clone();
        Reset();
        LettersPixelByPixel(dc, part, Images());
        for (int y = 0; y < screen.height(); ++y)
            for (int x = 0; x < screen.width(); ++x)
                if (kept.pixel(x, y) != screen.pixel(x, y) ||
                    found.pixel(x, y) != screen.pixel(x, y) ||
                    win.pixel(x, y) != winReference.pixel(x, y))
                    return false;
        return true;
    }

    // The graticule with `text` on it.
    plat::Bitmap WithText(const std::u16string& text) const {
        plat::Bitmap image = bare.clone();
        plat::Dc t(image);
        t.set_bk_mode(plat::TRANSPARENT);
        t.set_text_color(kText);
        t.text_out(kTextAt.x, kTextAt.y, text);
        return image;
    }

    static constexpr plat::Point kTextAt{300, 200};
    plat::Bitmap bare, now, ground, screen, traced;
    plat::Point groundAt{};
    plat::Rect part{};
    plat::Dc dc;
    TextLetters letters;
};

const std::u16string kTableLine = u"M1: 1.842600000 GHz  -30.57 dBm";
// The table line before it was renewed.
const std::u16string kEarlierLine = u"M1: 1.842500000 GHz  -31.02 dBm";

void BM_TextPartRestore(benchmark::State& state) {
    Scene s(kTableLine);
    for (auto _ : state) s.Reset();
}

// The copy the letters replaced: the text's box from the off-screen image.
void BM_TextBlockCopy(benchmark::State& state) {
    Scene s(kTableLine);
    for (auto _ : state) {
        s.Reset();
        s.dc.bit_blt(s.part.left, s.part.top, s.part.width(), s.part.height(), s.now,
                     s.part.left - kPlotAt.x, s.part.top - kPlotAt.y);
    }
}

// The letters, found once for the text, put over the trace.
void BM_TextLettersOver(benchmark::State& state) {
    Scene s(kTableLine);
    if (!s.LettersMatchTheReference()) state.SkipWithError("the letters differ from the reference");
    for (auto _ : state) {
        s.Reset();
        s.PutOver();
    }
}

// A scale text's letters, which take every pixel of theirs over the trace.
void BM_TextLettersWinOver(benchmark::State& state) {
    Scene s(kTableLine);
    for (auto _ : state) {
        s.Reset();
        s.PutOver(true);
    }
}

// A marker table line renewed under a trace: the screen shows the earlier
// line, kept apart as the ground, and the new one's letters win.
void BM_MarkerLineLettersWinOverGround(benchmark::State& state) {
    Scene s(kTableLine, kEarlierLine);
    if (!s.LettersMatchTheReference()) state.SkipWithError("the letters differ from the reference");
    for (auto _ : state) {
        s.Reset();
        s.PutOver(true);
    }
}

// The same line's letters that leave a trace along a stroke whole.
void BM_MarkerLineLettersOverGround(benchmark::State& state) {
    Scene s(kTableLine, kEarlierLine);
    for (auto _ : state) {
        s.Reset();
        s.PutOver();
    }
}

// The letters found and put over the trace in one go.
void BM_TextLettersFoundAndOver(benchmark::State& state) {
    Scene s(kTableLine);
    for (auto _ : state) {
        s.Reset();
        PutLettersOver(s.dc, s.part, s.Images());
    }
}

void BM_TextLettersPixelByPixel(benchmark::State& state) {
    Scene s(kTableLine);
    for (auto _ : state) {
        s.Reset();
        LettersPixelByPixel(s.dc, s.part, s.Images());
    }
}

BENCHMARK(BM_TextPartRestore)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_TextBlockCopy)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_TextLettersOver)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_TextLettersWinOver)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_MarkerLineLettersWinOverGround)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_MarkerLineLettersOverGround)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_TextLettersFoundAndOver)->Repetitions(5)->ReportAggregatesOnly();
BENCHMARK(BM_TextLettersPixelByPixel)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace
