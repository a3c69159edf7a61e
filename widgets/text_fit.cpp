#include "widgets/text_fit.h"

#include <algorithm>

TextOverflow MeasureOverflow(const DrawnText& t) {
    plat::Bitmap surface = plat::Bitmap::create(1, 1);
    plat::Dc dc(surface);
    dc.select_font(t.font);
    plat::Rect need{0, 0, t.box.width(), t.box.height()};
    dc.draw_text(t.text, need, t.format | plat::DT_CALCRECT);
    TextOverflow o;
    o.width = std::max(0, need.width() - t.box.width());
    if (!(t.format & plat::DT_SINGLELINE)) o.height = std::max(0, need.height() - t.box.height());
    return o;
}

core::Text ShortenInMiddle(const plat::Font& font, const core::Text& text, int width) {
    if (font.text_extent(text).cx <= width) return text;
    static constexpr char16_t kEllipsis[] = u"\u2026";
    // The most characters kept, split with the extra one at the start,
    // found by halving: a shorter cut never needs more room.
    const auto cut = [&](size_t keep) {
        size_t head = (keep + 1) / 2, tail = keep / 2;
        // A character of two units stays whole or goes whole.
        if (head > 0 && text[head - 1] >= 0xD800 && text[head - 1] < 0xDC00) --head;
        if (tail > 0 && text[text.size() - tail] >= 0xDC00 && text[text.size() - tail] < 0xE000)
            --tail;
        return text.substr(0, head) + kEllipsis + text.substr(text.size() - tail);
    };
    size_t low = 0, high = text.size();  // `low` always fits (or nothing does)
    while (low + 1 < high) {
        const size_t mid = (low + high) / 2;
        if (font.text_extent(cut(mid)).cx <= width)
            low = mid;
        else
            high = mid;
    }
    return cut(low);
}
