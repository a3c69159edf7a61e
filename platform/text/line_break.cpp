/*
 * Finds where a paragraph of UTF-16 text may wrap, and joins the lines of a label back into one.
 * breaks_between decides a break with no blank from the two characters beside it, using is_cjk and
 * the two mark lists. line_breaks collects every break of a paragraph, and last_line_break scans
 * back from a limit for the nearest one. A break at a blank ends the line before the blank and
 * starts the next line after it; a break with no blank has end equal to next.
 */
#include "platform/text/line_break.h"

#include <algorithm>

namespace plat {

namespace {

// Marks that never start a line: closing brackets and quotes, the
// full-width stops and commas, the iteration and prolonged-sound marks.
constexpr std::u16string_view kNoLineStart =
    u"\u3001\u3002\uFF0C\uFF0E\uFF1A\uFF1B\uFF01\uFF1F\uFF09\uFF3D\uFF5D\u300D\u300F"
    u"\u3011\u3009\u300B\u3015\u3017\u3019\u301B\u2019\u201D\u30FC\u3005\u309D\u309E"
    u"\u30FD\u30FE)]},.:;!?%";
// Marks that never end a line: opening brackets and quotes.
constexpr std::u16string_view kNoLineEnd =
    u"\uFF08\uFF3B\uFF5B\u300C\u300E\u3010\u3008\u300A\u3014\u3016\u3018\u301A\u2018\u201C([{";

// Only U+0020 counts; a tab or any other space is not a blank here.
bool is_blank(char16_t c) {
    return c == u' ';
}

}  // namespace

bool is_cjk(char16_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) ||  // radicals, punctuation, kana, ideographs
           (c >= 0xF900 && c <= 0xFAFF) ||  // compatibility ideographs
           (c >= 0xFE30 && c <= 0xFE4F) ||  // compatibility forms
           (c >= 0xFF00 && c <= 0xFFEF);    // full-width and half-width forms
}

bool breaks_between(char16_t before, char16_t after) {
    // A blank is a break of its own kind, handled by the callers, so a blank on either side never
    // makes a break without one.
    if (is_blank(before) || is_blank(after)) return false;
    // Two characters that are both outside the CJK ranges, such as "ab", never break between them.
    if (!is_cjk(before) && !is_cjk(after)) return false;
    return kNoLineStart.find(after) == std::u16string_view::npos &&
           kNoLineEnd.find(before) == std::u16string_view::npos;
}

std::vector<LineBreak> line_breaks(std::u16string_view para) {
    std::vector<LineBreak> breaks;
    // p starts at 1, so a blank at index 0 never becomes a break and no line starts out empty; for
    // "ab cd" the blank at 2 gives {2,3}, then the end gives {5,5}.
    for (size_t p = 1; p < para.size(); ++p) {
        if (is_blank(para[p]))
            breaks.push_back({p, p + 1});
        else if (breaks_between(para[p - 1], para[p]))
            breaks.push_back({p, p});
    }
    breaks.push_back({para.size(), para.size()});
    return breaks;
}

bool last_line_break(std::u16string_view para, size_t limit, LineBreak& found) {
    // p stops at 1, so a break at the very start is never found: "abcdef" with limit 4 reaches p
    // == 1 without a match and returns false.
    for (size_t p = std::min(limit, para.size()); p > 0; --p) {
        if (p == para.size()) {
            found = {p, p};
            return true;
        }
        if (is_blank(para[p])) {
            found = {p, p + 1};
            return true;
        }
        if (breaks_between(para[p - 1], para[p])) {
            found = {p, p};
            return true;
        }
    }
    return false;
}

std::u16string join_lines(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c != u'\n' && c != u'\r') {
            out.push_back(c);
            continue;
        }
        // CR LF counts as one line break, so "A\r\nB" gets a single blank and not two.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        const char16_t before = out.empty() ? u' ' : out.back();
        const char16_t after = i + 1 < text.size() ? text[i + 1] : u' ';
        // For "Date and\nTime", before is 'd' and after is 'T', neither blank nor CJK, so a blank
        // goes in; for "Next \nField" before is a blank, so none is added.
        const bool glued = is_blank(before) || is_blank(after) || is_cjk(before) || is_cjk(after);
        if (!glued) out.push_back(u' ');
    }
    return out;
}

}  // namespace plat
