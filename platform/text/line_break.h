#pragma once
// Where a line of text may break. Words of Latin script end at blanks; the
// Chinese and Japanese scripts are written without blanks, so a line may
// break between any two of their characters (except before a closing mark
// or after an opening one), and the lines of a label written over two
// lines join without a blank.
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Whether `c` belongs to a script written without blanks between words:
// CJK ideographs, kana, their punctuation and the full-width forms.
bool is_cjk(char16_t c);

// Whether a line may end between `before` and `after` without a blank.
bool breaks_between(char16_t before, char16_t after);

// A place where a line may end: the line is text[start, end), and the next
// line starts at `next` (after the blank that a break at a blank drops).
struct LineBreak {
    size_t end = 0;
    size_t next = 0;
};

// Every place where a line of `para` (one paragraph, no line breaks) may
// end, in order; the last is the end of the paragraph.
std::vector<LineBreak> line_breaks(std::u16string_view para);

// The last place at or before `limit` where a line of `para` may end, not at
// its very start; false when there is none.
bool last_line_break(std::u16string_view para, size_t limit, LineBreak& found);

// The lines of a label as one line: a line break between two words becomes
// a blank; beside a CJK character or a blank it becomes nothing.
std::u16string join_lines(std::u16string_view text);

}  // namespace plat
