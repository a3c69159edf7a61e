// The cable list dialog run modally over a screen and driven by keys: its
// rows in list order below the cables chosen last, what Select, the dashes,
// Back and Escape leave in the caller's cable, feet, and no list at all.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dialog_test_support.h"
#include "dialogs/cable_list_dlg.h"
#include "files/lists/cable_type.h"
#include "files/tests/cable_list_fixture.h"
#include "platform/text/utf.h"

namespace {

using namespace dialog_test;

constexpr uint32_t kF4 = plat::VK_F1 + 3, kF5 = plat::VK_F1 + 4, kF6 = plat::VK_F1 + 5;
constexpr uint32_t kF8 = plat::VK_F1 + 7;

// Where a text stands across the list, in the list's client pixels.
struct Span {
    std::u16string text;
    int left = 0, right = 0;  // the box (a header) or the drawn text (a cell)
    int text_width = 0;
};

class OpenedCableList : public CCableListDlg {
  public:
    using CCableListDlg::CCableListDlg;
    plat::Event opened{true, false};
    std::vector<std::u16string> rows;      // as shown at the opening
    std::vector<Span> headers;             // the frequencies, left to right
    std::vector<std::vector<Span>> cells;  // each cable row's cells as drawn
    int list_width = 0;

  protected:
    bool OnInitDialog() override {
        const bool r = CCableListDlg::OnInitDialog();
        for (int i = 0; i < m_List.GetCount(); ++i) rows.push_back(m_List.GetText(i));
        const plat::Font font = m_List.GetFont();
        list_width = m_List.GetClientRect().width();
        for (int i = 0; i < CCableType::kColumns; ++i) {
            plat::CWnd* h = GetDlgItem(kFirstFrequencyId + i);
            if (!h) continue;
            const plat::Rect box = h->GetWindowRect();
            plat::Point left{box.left, box.top}, right{box.right, box.top};
            m_List.ScreenToClient(left);
            m_List.ScreenToClient(right);
            headers.push_back({h->GetWindowText(), left.x, right.x,
                               h->GetFont().text_extent(h->GetWindowText()).cx});
        }
        for (int i = 0; i < m_List.GetCount(); ++i) {
            if (!m_List.GetItemData(i)) continue;
            const std::u16string text = m_List.GetText(i);
            const std::vector<int> starts = m_List.ColumnStarts(text);
            std::vector<Span> row;
            size_t pos = 0;
            for (int x : starts) {
                const size_t end = std::min(text.find(u'\t', pos), text.size());
                const std::u16string cell = text.substr(pos, end - pos);
                const int w = font.text_extent(cell).cx;
                row.push_back({cell, x, x + w, w});
                pos = end + 1;
            }
            cells.push_back(row);
        }
        opened.set();
        return r;
    }
};

using cable_fixture::ThreeCables;

class CableList : public DialogFixture {
  protected:
    void SetUp() override {
        DialogFixture::SetUp();
        RecentCableIds::Get().Clear();
    }
    void TearDown() override {
        RecentCableIds::Get().Clear();
        DialogFixture::TearDown();
    }
    // Runs the dialog over `list` on `choice`, pressing `keys` once open;
    // the rows it opened with.
    intptr_t Run(CCableType* list, CCableType** choice, const std::vector<uint32_t>& keys,
                 std::vector<std::u16string>* rows = nullptr, bool metric = true) {
        OpenedCableList dlg(&view, choice, metric);
        dlg.SetCableList(list);
        const intptr_t r = RunDriven(
            dlg.opened, [&] { return dlg.DoModal(); },
            [&] {
                for (uint32_t k : keys) Press(k);
            });
        if (rows) *rows = dlg.rows;
        return r;
    }
    static std::string Name(const std::u16string& row) {
        return plat::to_utf8(row.substr(0, row.find(u'\t')));
    }
};

TEST_F(CableList, ShowsEveryCableInListOrderWithVpAndTheNineLosses) {
    auto list = ThreeCables();
    CCableType* choice = nullptr;
    std::vector<std::u16string> rows;
    EXPECT_EQ(Run(list.get(), &choice, {plat::VK_ESCAPE}, &rows), plat::IDCANCEL);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(plat::to_utf8(rows[0]),
              "  None\t0.0%\t0.0000\t0.0000\t0.0000\t0.0000\t0.0000\t0.0000\t0.0000\t0.0000\t"
              "0.0000");
    EXPECT_EQ(plat::to_utf8(rows[3]),
              "  Lossy66\t66.0%\t0.1000\t0.1000\t0.1000\t0.1000\t0.1000\t0.3000\t0.3000\t"
              "0.3000\t0.3000");
    EXPECT_EQ(Name(rows[1]), "  Match85");
    EXPECT_EQ(Name(rows[2]), "  Slow66");
    EXPECT_EQ(choice, nullptr);
}

// In feet each loss per metre is shown per foot.
TEST_F(CableList, InFeetALossOf0_3281PerMetreShows0_1000) {
    CCableType::Losses l{};
    l.fill(0.3281f);
    CCableType head(0, u"Feet", 0.8f, l, true);
    const std::string row = plat::to_utf8(CCableListDlg::RowText(head, false));
    EXPECT_EQ(row.substr(row.find('\t')),
              "\t80.0%\t0.1000\t0.1000\t0.1000\t0.1000\t0.1000\t0.1000\t0.1000\t0.1000\t0.1000");
}

// Each frequency stands over its column and every cell of every row is
// drawn inside the list, with the longest names and the widest losses a
// list holds: a name too long for the room left by the losses is shortened
// with an ellipsis, never drawn under them.
TEST_F(CableList, EveryLossColumnStandsUnderItsFrequencyInsideTheList) {
    CCableType::Losses none{}, wide{}, small{};
    wide.fill(12.3456f);
    small.fill(0.05f);
    const std::u16string long_name = u"LMR-400 Ultra Flex Plenum Direct Burial Wide";
    for (const bool metric : {true, false}) {
        auto list = std::make_unique<CCableType>(0, u"None", 0.0f, none, true);
        list->Append(std::make_unique<CCableType>(1, long_name, 0.85f, small, true));
        list->Append(std::make_unique<CCableType>(2, u"Wide", 1.0f, wide, true));
        CCableType* choice = nullptr;
        OpenedCableList dlg(&view, &choice, metric);
        dlg.SetCableList(list.get());
        RunDriven(
            dlg.opened, [&] { return dlg.DoModal(); }, [&] { Press(plat::VK_ESCAPE); });
        ASSERT_EQ(dlg.headers.size(), 9u);
        const char16_t* frequencies[] = {u"450",  u"824",  u"894",  u"960", u"1000",
                                         u"1700", u"1920", u"2000", u"2500"};
        for (size_t i = 0; i < 9; ++i) {
            const Span& h = dlg.headers[i];
            EXPECT_EQ(h.text, frequencies[i]);
            EXPECT_LE(h.text_width, h.right - h.left) << "header " << i << " is cut";
            if (i) {
                EXPECT_GE(h.left, dlg.headers[i - 1].right) << "headers " << i << " overlap";
            }
        }
        ASSERT_EQ(dlg.cells.size(), 3u);
        for (const std::vector<Span>& row : dlg.cells) {
            ASSERT_EQ(row.size(), 11u) << plat::to_utf8(row[0].text);
            for (size_t c = 0; c < row.size(); ++c) {
                EXPECT_LE(row[c].right, dlg.list_width - 2)
                    << "column " << c << " of " << plat::to_utf8(row[0].text) << " is not seen";
                if (c) {
                    EXPECT_LT(row[c - 1].right, row[c].left) << "cells run together";
                }
            }
            for (size_t i = 0; i < 9; ++i) {
                const Span& cell = row[2 + i];
                const Span& h = dlg.headers[i];
                EXPECT_EQ(cell.left, h.left) << "column " << i << " is not under its frequency";
                EXPECT_LE(cell.right, h.right) << "column " << i << " is wider than its header";
            }
        }
        const std::u16string shown = dlg.cells[1][0].text;
        EXPECT_NE(shown, u"  " + long_name);
        EXPECT_EQ(shown.back(), u'\u2026');
        EXPECT_EQ(shown.substr(0, 9), u"  LMR-400");
        EXPECT_EQ(plat::to_utf8(dlg.cells[2][2].text), metric ? "12.3456" : "3.7629");
    }
}

// The cable chosen stands first when the list opens again, above the
// dashes; choosing the dashes keeps the choice.
TEST_F(CableList, TheLastChoiceStandsFirstAndTheDashesKeepTheChoice) {
    auto list = ThreeCables();
    CCableType* choice = nullptr;
    // Down three times from "None": Lossy66.
    EXPECT_EQ(Run(list.get(), &choice, {plat::VK_DOWN, plat::VK_DOWN, plat::VK_DOWN, kF6}),
              plat::IDOK);
    ASSERT_NE(choice, nullptr);
    EXPECT_EQ(choice->GetName(), u"Lossy66");
    std::vector<std::u16string> rows;
    // Opened on the first row (Lossy66 again); Down is the dashes.
    EXPECT_EQ(Run(list.get(), &choice, {plat::VK_DOWN, plat::VK_RETURN}, &rows), plat::IDOK);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(Name(rows[0]), "  Lossy66");
    EXPECT_EQ(rows[1], std::u16string(200, u'-'));
    EXPECT_EQ(Name(rows[2]), "  None");
    EXPECT_EQ(choice->GetName(), u"Lossy66");
    // The dashes with nothing chosen yet: Cancel, nothing taken.
    CCableType* none = nullptr;
    EXPECT_EQ(Run(list.get(), &none, {plat::VK_DOWN, kF6}), plat::IDCANCEL);
    EXPECT_EQ(none, nullptr);
}

// A recent id no longer in the list gets no row, but the dashes still do:
// the dashes are known by carrying no cable, not by their place, so the
// first cable after them can be chosen and the dashes choose nothing.
TEST_F(CableList, WithAStaleRecentIdTheDashesStillChooseNothing) {
    auto list = ThreeCables();
    RecentCableIds::Get().Record(42);
    CCableType* choice = list->FindById(2);
    std::vector<std::u16string> rows;
    // Opens on the dashes' follower ("None", row 1); Up is the dashes.
    EXPECT_EQ(Run(list.get(), &choice, {plat::VK_UP, kF6}, &rows), plat::IDOK);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0], std::u16string(200, u'-'));
    EXPECT_EQ(choice->GetName(), u"Slow66");
    // Row 1, at the recent count, is a cable like any other.
    EXPECT_EQ(Run(list.get(), &choice, {kF6}), plat::IDOK);
    EXPECT_EQ(choice->GetName(), u"None");
}

TEST_F(CableList, BackAndEscapeKeepTheOldChoice) {
    auto list = ThreeCables();
    for (uint32_t key : {kF8, uint32_t{plat::VK_ESCAPE}}) {
        CCableType* choice = list->FindById(1);
        EXPECT_EQ(Run(list.get(), &choice, {plat::VK_DOWN, plat::VK_DOWN, key}), plat::IDCANCEL);
        EXPECT_EQ(choice->GetName(), u"Match85");
    }
    EXPECT_EQ(RecentCableIds::Get().Count(), 0u);
}

TEST_F(CableList, TopAndBottomKeysSelectTheEnds) {
    auto list = ThreeCables();
    CCableType* choice = nullptr;
    EXPECT_EQ(Run(list.get(), &choice, {kF5, kF6}), plat::IDOK);
    EXPECT_EQ(choice->GetName(), u"Lossy66");
    EXPECT_EQ(Run(list.get(), &choice, {kF5, kF4, kF6}), plat::IDOK);
    EXPECT_EQ(choice->GetName(), u"Lossy66") << "the top row is the recent Lossy66";
}

// Without a list file the dialog is empty, and OK takes nothing.
TEST_F(CableList, WithoutAListTheDialogIsEmptyAndOkChangesNothing) {
    CCableType* choice = nullptr;
    std::vector<std::u16string> rows;
    EXPECT_EQ(Run(nullptr, &choice, {plat::VK_DOWN, kF6}, &rows), plat::IDCANCEL);
    EXPECT_TRUE(rows.empty());
    EXPECT_EQ(choice, nullptr);
}

// The table keeps five ids, the latest first; a held id moves to the front.
TEST(RecentCables, KeepFiveLatestFirst) {
    RecentCableIds& r = RecentCableIds::Get();
    r.Clear();
    struct Case {
        std::vector<int32_t> chosen;
        std::vector<int32_t> held;
    } cases[] = {
        {{7}, {7}},
        {{7, 7}, {7}},
        {{1, 2, 3, 2}, {2, 3, 1}},
        {{1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2}},
        {{1, 2, 3, 4, 5, 1}, {1, 5, 4, 3, 2}},
    };
    for (const Case& c : cases) {
        r.Clear();
        for (int32_t id : c.chosen) r.Record(id);
        std::vector<int32_t> held;
        for (size_t i = 0; i < r.Count(); ++i) held.push_back(r.At(i));
        EXPECT_EQ(held, c.held);
    }
    r.Clear();
}

}  // namespace
