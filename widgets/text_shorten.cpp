#include "widgets/text_shorten.h"

#include <optional>

// Internals under a name of their own: the widgets build as one unit.
namespace text_shorten {

constexpr char16_t kEllipsis = u'\u2026';

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

int Width(const plat::Font& font, const core::Text& text) {
    return font.text_extent(text).cx;
}

// A number's decimals: where its decimal point stands and how many digits
// follow it.
struct Decimals {
    size_t point = 0;
    size_t count = 0;
};

// The number with the most decimals, the later one of equals; none when no
// number has a decimal point.
std::optional<Decimals> MostDecimals(const core::Text& text) {
    std::optional<Decimals> best;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        // A decimal point follows a digit; the digits after it are its
        // decimals (none: the point of a number whose decimals went).
        if (text[i] != u'.' || i == 0 || !IsDigit(text[i - 1])) continue;
        size_t n = 0;
        while (i + 1 + n < text.size() && IsDigit(text[i + 1 + n])) ++n;
        if (!best || n >= best->count) best = Decimals{i, n};
    }
    if (!text.empty() && text.back() == u'.' && text.size() > 1 && IsDigit(text[text.size() - 2]) &&
        !best)
        best = Decimals{text.size() - 1, 0};
    return best;
}

// Rounds the number to one decimal fewer: its last decimal goes (with the
// decimal point when it was the only one) and a 5 or more carries into the
// digits before it, "9.96" becoming "10.0".
void DropLastDecimal(core::Text& t, const Decimals& d) {
    if (d.count == 0) {
        t.erase(d.point, 1);  // a whole number keeps no point
        return;
    }
    const size_t last = d.point + d.count;
    const bool up = t[last] >= u'5';
    t.erase(d.count == 1 ? d.point : last, d.count == 1 ? 2 : 1);
    if (!up) return;
    size_t i = d.count == 1 ? d.point : last;  // one past the digit to raise
    while (i > 0) {
        --i;
        if (t[i] == u'.') continue;
        if (!IsDigit(t[i])) {
            t.insert(i + 1, 1, u'1');
            return;
        }
        if (t[i] != u'9') {
            ++t[i];
            return;
        }
        t[i] = u'0';
    }
    if (t.empty() || IsDigit(t[0]) || t[0] == u'.') t.insert(0, 1, u'1');
}

template <class Fits>
core::Text Shorten(const core::Text& text, const Fits& fits) {
    if (fits(text)) return text;
    core::Text t = text;
    while (const auto d = MostDecimals(t)) {
        DropLastDecimal(t, *d);
        if (fits(t)) return t;
    }
    // Cut at the end, never inside a pair of surrogates.
    while (!t.empty()) {
        t.pop_back();
        if (!t.empty() && t.back() >= 0xD800 && t.back() <= 0xDBFF) t.pop_back();
        while (!t.empty() && t.back() == u' ') t.pop_back();
        if (fits(t + kEllipsis)) return t + kEllipsis;
    }
    return {};
}

}  // namespace text_shorten

using text_shorten::Shorten;
using text_shorten::Width;

core::Text ShortenToFit(const core::Text& text, const plat::Font& font, int width) {
    return Shorten(text, [&](const core::Text& t) { return Width(font, t) <= width; });
}

core::Text ShortenToLength(const core::Text& text, size_t max_chars) {
    return Shorten(text, [&](const core::Text& t) { return t.size() <= max_chars; });
}

core::Text ShortenWith(const core::Text& text, const std::function<bool(const core::Text&)>& fits) {
    return Shorten(text, fits);
}

core::Text ShortenLinesToFit(const core::Text& text, const plat::Font& font, int width) {
    core::Text out;
    size_t start = 0;
    while (true) {
        const size_t end = text.find(u'\n', start);
        out += ShortenToFit(text.substr(start, end == core::Text::npos ? end : end - start), font,
                            width);
        if (end == core::Text::npos) return out;
        out += u'\n';
        start = end + 1;
    }
}
