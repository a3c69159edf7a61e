#pragma once
// Where each drawn text lands and which texts cover one another: a text's
// pixels are laid out as draw_text lays them out in its box (its alignment,
// its lines, the box clipping it unless the format says otherwise), and two
// texts overlap when those pixels meet. Beside it, the longest values the
// fields of a screen can show, for walks that fill the fields before they
// measure them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/gfx/dc.h"
#include "platform/text/utf.h"
#include "widgets/text_fit.h"

namespace text_overlap {

// The rectangle a text's pixels take on the screen; empty for a blank
// text or one its box clips away entirely.
inline plat::Rect InkRect(const DrawnText& t) {
    if (t.text.find_first_not_of(u" \r\n") == core::Text::npos || t.box.empty()) return {};
    plat::Bitmap surface = plat::Bitmap::create(1, 1);
    plat::Dc dc(surface);
    dc.select_font(t.font);
    plat::Rect need{0, 0, t.box.width(), t.box.height()};
    dc.draw_text(t.text, need, t.format | plat::DT_CALCRECT);
    const int w = need.width(), h = need.height();
    if (w <= 0 || h <= 0) return {};
    int left = t.box.left;
    if (t.format & plat::DT_CENTER)
        left = t.box.left + (t.box.width() - w) / 2;
    else if (t.format & plat::DT_RIGHT)
        left = t.box.right - w;
    int top = t.box.top;
    if (t.format & plat::DT_SINGLELINE) {
        if (t.format & plat::DT_VCENTER)
            top = t.box.top + (t.box.height() - h) / 2;
        else if (t.format & plat::DT_BOTTOM)
            top = t.box.bottom - h;
    }
    plat::Rect ink{left, top, left + w, top + h};
    // Blanks at the ends of a line take room but draw nothing.
    if (t.text.find_first_of(u"\r\n") == core::Text::npos) {
        auto width = [&](const core::Text& part) {
            if (part.empty()) return 0;
            plat::Rect r{0, 0, t.box.width(), t.box.height()};
            dc.draw_text(
                part, r,
                (t.format & ~plat::DT_WORDBREAK) | plat::DT_CALCRECT | plat::DT_SINGLELINE);
            return r.width();
        };
        const size_t first = t.text.find_first_not_of(u' ');
        const size_t last = t.text.find_last_not_of(u' ');
        ink.left += width(t.text.substr(0, first));
        ink.right -= width(t.text.substr(last + 1));
    }
    return t.format & plat::DT_NOCLIP ? ink : ink.intersect(t.box);
}

// Two texts whose pixels meet, by their places in the list measured.
struct Overlap {
    size_t first = 0;
    size_t second = 0;
    plat::Rect common;
};

// Every pair of texts whose pixels meet; a text never overlaps itself.
inline std::vector<Overlap> FindOverlaps(const DrawnTexts& texts) {
    std::vector<plat::Rect> ink;
    ink.reserve(texts.size());
    for (const DrawnText& t : texts) ink.push_back(InkRect(t));
    std::vector<Overlap> found;
    for (size_t i = 0; i < texts.size(); ++i)
        for (size_t j = i + 1; j < texts.size(); ++j) {
            if (ink[i].empty() || ink[j].empty()) continue;
            const plat::Rect common = ink[i].intersect(ink[j]);
            if (!common.empty()) found.push_back({i, j, common});
        }
    return found;
}

// A text in quotes on one line, its line breaks shown as "\n".
inline std::string Quoted(const core::Text& text) {
    std::string out = plat::to_utf8(text);
    for (size_t i = 0; (i = out.find('\n', i)) != std::string::npos;) out.replace(i, 1, "\\n");
    return "\"" + out + "\"";
}

// One line for a report: both texts with where they are drawn, and how much
// of them is covered.
inline std::string Describe(const DrawnTexts& texts, const Overlap& o) {
    const DrawnText& a = texts[o.first];
    const DrawnText& b = texts[o.second];
    return a.where + " " + Quoted(a.text) + " overlaps " + b.where + " " + Quoted(b.text) + " by " +
           std::to_string(o.common.width()) + "x" + std::to_string(o.common.height()) + " px";
}

// Frequencies in hertz whose texts are the longest in each unit a field
// shows them in: seven significant digits in Hz, kHz, MHz and GHz, the
// GHz one within the instruments' range.
inline const std::vector<uint64_t>& LongestFrequencies() {
    static const std::vector<uint64_t> hz = {
        66'666ull, 666'666ull, 6'666'666ull, 66'666'666ull, 666'666'666ull, 3'333'333'333ull,
    };
    return hz;
}

}  // namespace text_overlap
