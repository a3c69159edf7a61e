#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/line_break.h"
#include "platform/text/utf.h"

namespace {

// A label written over two lines reads as one: words of Latin script keep a
// blank between them, Chinese words close up.
TEST(LineBreak, LinesOfALabelJoin) {
    const struct {
        std::u16string label, line;
    } cases[] = {
        {u"频率\n扫描", u"频率扫描"},
        {u"故障\n定位", u"故障定位"},
        {u"通用\n频谱", u"通用频谱"},
        {u"日期和\n时间", u"日期和时间"},
        {u"Channel\nPower", u"Channel Power"},
        {u"Date and\nTime", u"Date and Time"},
        {u"RBW\n%s", u"RBW %s"},
        {u"Next \nField", u"Next Field"},
        {u"A\r\nB\nC", u"A B C"},
        {u"Single", u"Single"},
        {u"\n", u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(plat::to_utf8(plat::join_lines(c.label)), plat::to_utf8(c.line))
            << plat::to_utf8(c.label);
}

// Where a line may end: at a blank (which the next line drops), between two
// Chinese characters, beside a Chinese character next to Latin text, but
// never before a closing mark or after an opening one.
TEST(LineBreak, PlacesWhereALineMayEnd) {
    using Breaks = std::vector<std::pair<size_t, size_t>>;
    auto breaks = [](std::u16string_view text) {
        Breaks out;
        for (const plat::LineBreak& b : plat::line_breaks(text)) out.emplace_back(b.end, b.next);
        return out;
    };
    EXPECT_EQ(breaks(u"ab cd"), (Breaks{{2, 3}, {5, 5}}));
    EXPECT_EQ(breaks(u"频率扫描"), (Breaks{{1, 1}, {2, 2}, {3, 3}, {4, 4}}));
    EXPECT_EQ(breaks(u"按F1键"), (Breaks{{1, 1}, {3, 3}, {4, 4}}));
    EXPECT_EQ(breaks(u"频率，扫描。"), (Breaks{{1, 1}, {3, 3}, {4, 4}, {6, 6}}));
    EXPECT_EQ(breaks(u"（频率）"), (Breaks{{2, 2}, {4, 4}}));
    EXPECT_EQ(breaks(u""), (Breaks{{0, 0}}));

    plat::LineBreak b;
    ASSERT_TRUE(plat::last_line_break(u"ab cd ef", 6, b));
    EXPECT_EQ(b.end, 5u);
    EXPECT_EQ(b.next, 6u);
    ASSERT_TRUE(plat::last_line_break(u"频率扫描", 3, b));
    EXPECT_EQ(b.end, 3u);
    EXPECT_EQ(b.next, 3u);
    EXPECT_FALSE(plat::last_line_break(u"abcdef", 4, b)) << "no place inside a word";
}

}  // namespace
