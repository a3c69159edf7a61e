#pragma once
// Reads a line of text off a screenshot as a stranger would, glyph by glyph:
// from the first column of ink in a box, each character of an alphabet is
// set after what was read so far in the font the line is drawn in, and the
// one whose pixels the picture shows there (the widest, when several do)
// is read. The line ends where the picture's ink is all read or no
// character fits. What a widget says it drew is not looked at: only the
// pixels, over whatever stands behind the text (grid lines, a trace).
#include <algorithm>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "app/tests/ink_clearance.h"
#include "platform/gfx/bitmap.h"
#include "platform/gfx/dc.h"
#include "platform/gfx/font.h"
#include "platform/gfx/geometry.h"

namespace picture_text {

// The characters a line of the instrument's readings may hold: digits and
// signs, besides those a caller adds (the letters of the names and units
// it expects, in any order).
inline std::u16string Alphabet(const std::u16string& more) {
    std::u16string a = u"0123456789.,-+:/% ";
    for (const char16_t c : more)
        if (a.find(c) == std::u16string::npos) a += c;
    return a;
}

// Whether `p` is `ink` laid over `face` with some coverage: a pixel of a
// text's letters, its blended edges included (not the bare face).
inline bool Inked(COLORREF p, COLORREF face, COLORREF ink) {
    if (p == face) return false;
    const int f[3] = {plat::GetRValue(face), plat::GetGValue(face), plat::GetBValue(face)};
    const int i[3] = {plat::GetRValue(ink), plat::GetGValue(ink), plat::GetBValue(ink)};
    const int v[3] = {plat::GetRValue(p), plat::GetGValue(p), plat::GetBValue(p)};
    int k = 0;  // the channel in which ink and face differ most
    for (int c = 1; c < 3; ++c)
        if (std::abs(i[c] - f[c]) > std::abs(i[k] - f[k])) k = c;
    if (i[k] == f[k]) return false;
    const double a = double(v[k] - f[k]) / (i[k] - f[k]);
    if (a <= 0 || a > 1.0 + 1e-9) return false;
    for (int c = 0; c < 3; ++c)
        if (std::abs(f[c] + a * (i[c] - f[c]) - v[c]) > 2.0) return false;
    return true;
}

// The text's colour in the box: of the colours it shows besides `face`,
// the one that the most pixels of other colours are blends of over the
// face (a line drawn in one colour has next to none).
inline COLORREF InkOf(const plat::Bitmap& shot, const plat::Rect& b, COLORREF face) {
    std::map<COLORREF, int> count;
    for (int y = b.top; y < b.bottom; ++y)
        for (int x = b.left; x < b.right; ++x)
            if (shot.pixel(x, y) != face) ++count[shot.pixel(x, y)];
    COLORREF ink = face;
    int most = 0;
    for (const auto& [candidate, n] : count) {
        int blends = 0;
        for (const auto& [colour, m] : count)
            if (colour != candidate && Inked(colour, face, candidate)) blends += m;
        if (blends > most) {
            most = blends;
            ink = candidate;
        }
    }
    return ink;
}

// The text one line in `box` of the shot shows, drawn in `font` with the
// vertical placement of `format` (a single line); empty when the box holds
// no text. Characters from `alphabet` (Alphabet()). A character fits where
// no pixel it inks shows the bare face in the picture (a line standing
// behind may change its blend) and no pixel it leaves bare shows the
// text's colour or a blend of it; with `whole`, every pixel it inks whole
// shows the text's colour too (a text whose letters stand over the traces:
// no trace crosses them). Rows from `below` down (another line's,
// overlapping the box) are not looked at. In the columns `marked` (a
// marker's own, where the point it marks shows through the letters) a
// pixel inked whole may show another colour.
inline std::u16string Read(const plat::Bitmap& shot, const plat::Rect& box, const plat::Font& font,
                           uint32_t format, const std::u16string& alphabet, int below = 1 << 30,
                           bool whole = false, const std::vector<int>& marked = {}) {
    const plat::Rect b{std::max(box.left, 0), std::max(box.top, 0),
                       std::min(box.right, shot.width()), std::min(box.bottom, shot.height())};
    if (b.empty()) return {};
    const COLORREF face = ink_clearance::Face(shot, b);
    const COLORREF ink = InkOf(shot, b, face);
    const auto inked = [&](COLORREF p) { return Inked(p, face, ink); };
    const int rows = std::min(b.bottom, below) - b.top;  // the rows looked at
    // The columns where a run of text's colour starts: a line standing in
    // the box in that colour (a marker's) is no character, and the text
    // starts at one of the others.
    std::vector<int> starts;
    int last = b.left - 1;
    bool before = false;
    for (int x = b.left; x < b.right; ++x) {
        bool any = false;
        for (int y = b.top; y < b.top + rows && !any; ++y) any = inked(shot.pixel(x, y));
        if (any && !before) starts.push_back(x);
        if (any) last = x;
        before = any;
    }
    if (starts.empty()) return {};
    const uint32_t line = (format & ~(plat::DT_CENTER | plat::DT_RIGHT)) | plat::DT_LEFT |
                          plat::DT_NOPREFIX | plat::DT_NOCLIP;
    // A text set alone on the face, from column 0 of a box as high as `b`.
    const int wide = b.width() + 64;
    plat::Bitmap alone = plat::Bitmap::create(wide, b.height(), face);
    plat::Dc dc(alone);
    dc.select_font(font);
    dc.set_bk_mode(plat::TRANSPARENT);
    dc.set_text_color(ink);
    int first = starts.front();  // where the text read starts
    // How far `text`, its first column of ink on the picture's, matches the
    // picture: the columns it covers when every pixel agrees, else -1.
    const auto fits = [&](const std::u16string& text) {
        dc.fill_rect({0, 0, wide, b.height()}, plat::Brush::solid(face));
        plat::Rect r{0, 0, wide, b.height()};
        dc.draw_text(text, r, line);
        int lead = -1;
        for (int x = 0; x < wide && lead < 0; ++x)
            for (int y = 0; y < b.height() && lead < 0; ++y)
                if (alone.pixel(x, y) != face) lead = x;
        if (lead < 0) lead = 0;
        // The last column may take ink of the character after it.
        const int end = std::min(dc.text_extent(text).cx - 1, wide);
        for (int x = lead; x < end; ++x) {
            const int at = first + x - lead;
            for (int y = 0; y < rows; ++y) {
                const COLORREF set = alone.pixel(x, y);
                const COLORREF seen = at < b.right ? shot.pixel(at, b.top + y) : face;
                // A pixel the character inks whole shows the text's own
                // colour, whatever stands behind: a trace drawn over it
                // crosses the letter.
                if (set == face
                        ? inked(seen)
                        : seen == face || (whole && set == ink && seen != ink &&
                                           !std::binary_search(marked.begin(), marked.end(), at)))
                    return -1;
            }
        }
        return end - lead;
    };
    std::u16string longest;
    for (const int from : starts) {
        first = from;
        std::u16string read;
        for (int n = 0; n < 200; ++n) {
            int best = -1;
            char16_t next = 0;
            for (const char16_t c : alphabet) {
                const int covered = fits(read + c);
                if (covered > best) {
                    best = covered;
                    next = c;
                }
            }
            if (best < 0) break;
            read += next;
            // Every column of text read: the line ends (a space past it would fit too).
            if (first + best > last) break;
        }
        while (!read.empty() && read.back() == u' ') read.pop_back();
        if (read.size() > longest.size()) longest = std::move(read);
    }
    return longest;
}

}  // namespace picture_text
