#pragma once
// Where a text's pixels stand inside a framed control, read off the screen:
// how many pixels of the control's face keep them from its frame, and the
// lines a wrapped text shows.
#include <algorithm>
#include <map>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/geometry.h"
#include "widgets/text_fit.h"

namespace ink_clearance {

// The colour most of `area` shows: a control's face.
inline COLORREF Face(const plat::Bitmap& shot, const plat::Rect& area) {
    std::map<COLORREF, int> count;
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) ++count[shot.pixel(x, y)];
    COLORREF face = 0;
    int most = -1;
    for (const auto& [colour, n] : count)
        if (n > most) {
            face = colour;
            most = n;
        }
    return face;
}

// The least run of face pixels between the frame of the control at `outer`
// and the ink inside it, over every row and every column that holds ink,
// both sides of each; -1 when nothing inside differs from the face. The
// frame is what differs from the face at the control's edge, inward to
// the first face pixel (its round corners too).
inline int LeastGap(const plat::Bitmap& shot, const plat::Rect& outer) {
    const COLORREF face = Face(shot, outer);
    int least = -1;
    // One line of pixels from `a` to `b` (inclusive) by `at(i)`.
    const auto line = [&](int a, int b, auto at) {
        int first = a;
        while (first <= b && at(first) != face) ++first;  // the frame
        int last = b;
        while (last >= first && at(last) != face) --last;
        int left = first;
        while (left <= last && at(left) == face) ++left;  // the face before the ink
        int right = last;
        while (right >= left && at(right) == face) --right;
        if (left > right) return;  // no ink on this line
        const int gap = std::min(left - first, last - right);
        least = least < 0 ? gap : std::min(least, gap);
    };
    for (int y = outer.top; y < outer.bottom; ++y)
        line(outer.left, outer.right - 1, [&](int x) { return shot.pixel(x, y); });
    for (int x = outer.left; x < outer.right; ++x)
        line(outer.top, outer.bottom - 1, [&](int y) { return shot.pixel(x, y); });
    return least;
}

// The lines of a text drawn from the top of `area` on a face of its own,
// `line_height` apart: where each line's ink starts and ends across, down
// to the last line holding any.
inline std::vector<plat::Rect> InkLines(const plat::Bitmap& shot, const plat::Rect& area,
                                        int line_height) {
    const COLORREF face = Face(shot, area);
    std::vector<plat::Rect> lines;
    for (int top = area.top; line_height > 0 && top < area.bottom; top += line_height) {
        plat::Rect ink{area.right, top, area.left, std::min(top + line_height, area.bottom)};
        for (int y = ink.top; y < ink.bottom; ++y)
            for (int x = area.left; x < area.right; ++x)
                if (shot.pixel(x, y) != face) {
                    ink.left = std::min(ink.left, x);
                    ink.right = std::max(ink.right, x + 1);
                }
        lines.push_back(ink.left < ink.right ? ink : plat::Rect{});
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

// How many of the pixels a text draws with full ink, laid out in its box
// with nothing clipping it, show `fill` on the screen instead: the parts of
// its letters (the marks above a capital, a descender) its widget cut off.
inline int LostInk(const plat::Bitmap& shot, const DrawnText& t, COLORREF fill) {
    const COLORREF white = plat::RGB(255, 255, 255);
    plat::Bitmap alone = plat::Bitmap::create(shot.width(), shot.height(), white);
    plat::Dc dc(alone);
    dc.select_font(t.font);
    dc.set_bk_mode(plat::TRANSPARENT);
    dc.set_text_color(plat::RGB(0, 0, 0));
    plat::Rect box = t.box;
    dc.draw_text(t.text, box, t.format | plat::DT_NOCLIP);
    int lost = 0;
    for (int y = 0; y < alone.height(); ++y)
        for (int x = 0; x < alone.width(); ++x)
            lost += plat::GetRValue(alone.pixel(x, y)) < 128 && shot.pixel(x, y) == fill;
    return lost;
}

}  // namespace ink_clearance
