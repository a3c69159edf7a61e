#include "widgets/text_shorten.h"

#include <vector>

// Internals under a name of their own: the widgets build as one unit.
namespace text_shorten {

constexpr char16_t kEllipsis = u'\u2026';

bool IsDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

int Width(const plat::Font& font, const core::Text& text) {
    return font.text_extent(text).cx;
}

// A number of the original text with a decimal point: where the point
// stands, how many digits follow it there, and how many of them are kept.
struct Number {
    size_t point = 0;
    size_t count = 0;
    size_t kept = 0;
    bool touched = false;  // still as in the original text
    bool CanLose() const { return kept > 0 || !touched; }
};

std::vector<Number> NumbersWithPoint(const core::Text& text) {
    std::vector<Number> numbers;
    for (size_t i = 1; i < text.size(); ++i) {
        if (text[i] != u'.' || !IsDigit(text[i - 1])) continue;
        size_t n = 0;
        while (i + 1 + n < text.size() && IsDigit(text[i + 1 + n])) ++n;
        numbers.push_back({i, n, n, false});
    }
    return numbers;
}

// Raises the whole number whose last digit stands before `end` by one in
// that digit: "9.9" becomes "10.0".
void CarryInto(core::Text& t, size_t end) {
    size_t i = end;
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
    t.insert(0, 1, u'1');
}

// The original text with each touched number rounded, once and half up from
// its own digits, to the decimals it keeps (none: no point either).
core::Text Rounded(const core::Text& original, const std::vector<Number>& numbers) {
    core::Text t = original;
    for (auto n = numbers.rbegin(); n != numbers.rend(); ++n) {
        if (!n->touched) continue;
        const size_t end = n->point + 1 + n->count;
        const size_t cut = n->kept == 0 ? n->point : n->point + 1 + n->kept;
        const bool up = n->kept < n->count && t[n->point + 1 + n->kept] >= u'5';
        t.erase(cut, end - cut);
        if (up) CarryInto(t, cut);
    }
    return t;
}

template <class Fits>
core::Text WithEllipsis(core::Text t, const Fits& fits) {
    if (fits(t)) return t;

    // Cut at the end, never inside a pair of surrogates.
    while (!t.empty()) {
        t.pop_back();
        if (!t.empty() && t.back() >= 0xD800 && t.back() <= 0xDBFF) t.pop_back();
        while (!t.empty() && t.back() == u' ') t.pop_back();
        if (fits(t + kEllipsis)) return t + kEllipsis;
    }
    return {};
}

template <class Fits>
core::Text WithFewerDecimals(const core::Text& text, const Fits& fits) {
    if (fits(text)) return text;
    std::vector<Number> numbers = NumbersWithPoint(text);
    core::Text t = text;
    while (true) {
        Number* most = nullptr;
        for (Number& n : numbers)
            if (n.CanLose() && (!most || n.kept >= most->kept)) most = &n;
        if (!most) break;
        if (most->kept > 0) --most->kept;  // else a whole number loses its point
        most->touched = true;
        t = Rounded(text, numbers);
        if (fits(t)) return t;
    }
    return WithEllipsis(t, fits);
}

}  // namespace text_shorten

using text_shorten::Width;

core::Text ShortenToFit(const core::Text& text, const plat::Font& font, int width) {
    return text_shorten::WithEllipsis(text,
                                      [&](const core::Text& t) { return Width(font, t) <= width; });
}

core::Text ShortenToLength(const core::Text& text, size_t max_chars) {
    return text_shorten::WithEllipsis(text,
                                      [&](const core::Text& t) { return t.size() <= max_chars; });
}

core::Text ShortenWith(const core::Text& text, const std::function<bool(const core::Text&)>& fits) {
    return text_shorten::WithFewerDecimals(text, fits);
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
