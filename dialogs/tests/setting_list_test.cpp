// The setting list dialogs run modally over a screen and driven by keys: the
// row each opens on, what OK and Cancel leave in the getters, an empty list,
// and the value list's layout.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/res_string.h"
#include "dialog_test_support.h"
#include "dialogs/mask_dialogs.h"
#include "dialogs/setting_list_dlg.h"
#include "files/lists/antenna.h"

namespace {

using namespace dialog_test;

// The test presses this key to accept, since every case with it ends in IDOK and takes the
// highlighted row; kF8 below ends each of its cases in IDCANCEL.
constexpr uint32_t kF6 = plat::VK_F1 + 5;
constexpr uint32_t kF8 = plat::VK_F1 + 7;

// A dialog under test that says when it is open.
template <class Dlg>
class Opened : public Dlg {
  public:
    using Dlg::Dlg;
    // Set once OnInitDialog has run, so the driving code can wait for it before it reads the
    // dialog's controls.
    plat::Event opened{true, false};

  protected:
    // The base init runs first so the list is filled and its row selected before `opened` is set;
    // signalling earlier would let `user` read an empty or unselected list.
    bool OnInitDialog() override {
        const bool r = Dlg::OnInitDialog();
        opened.set();
        return r;
    }
};

class SettingLists : public DialogFixture {
  protected:
    // Runs the dialog; `user` sees it open, then `keys` are pressed.
    template <class Dlg>
    intptr_t Run(Opened<Dlg>& dlg, const std::function<void()>& user,
                 const std::vector<uint32_t>& keys) {
        // The dialog runs modally in the first callable and its result is returned; the second
        // runs once `opened` is set, so `user` reads the opening state before any key changes it.
        return RunDriven(
            dlg.opened, [&] { return dlg.DoModal(); },
            [&] {
                user();
                for (uint32_t k : keys) Press(k);
            });
    }
    // Collects every row's text, top to bottom.
    static std::vector<std::u16string> Rows(const plat::CListBox& list) {
        std::vector<std::u16string> rows;
        for (int i = 0; i < list.GetCount(); ++i) rows.push_back(list.GetText(i));
        return rows;
    }
};

// The dialog opens on the first ratio not below the current value (5 opens on 10.0, 0.2 on the
// first row 1.0), or on the last row when the value is above all of them (200000 on 100000.0). Up
// from the first row wraps to the last, and down from the last wraps to the first. Cancel, by F8
// or Escape, leaves the value at the current one even after the highlight has moved.
TEST_F(SettingLists, RbwVbwOpensOnTheFirstRatioNotBelowAndOkTakesTheRow) {
    struct Case {
        double current;
        std::u16string shown;  // the selected row as it opens
        std::vector<uint32_t> keys;
        intptr_t end;
        double value;
    };
    const std::vector<Case> cases = {
        {5, u"  10.0", {kF6}, plat::IDOK, 10},
        {100, u" 100.0", {kF6}, plat::IDOK, 100},
        {0.2, u"   1.0", {plat::VK_UP, kF6}, plat::IDOK, 100000},  // wraps to the last row
        {200000, u"100000.0", {kF6}, plat::IDOK, 100000},
        {200000, u"100000.0", {plat::VK_DOWN, kF6}, plat::IDOK, 1},
        {30, u"  30.0", {plat::VK_DOWN, kF8}, plat::IDCANCEL, 30},
        {30, u"  30.0", {plat::VK_DOWN, plat::VK_ESCAPE}, plat::IDCANCEL, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        Opened<CRbwVbwDlg> dlg(&view, c.current);
        std::u16string shown, caption, title;
        std::vector<std::u16string> rows;
        const intptr_t r = Run(
            dlg,
            [&] {
                const plat::CListBox& list = dlg.GetList();
                rows = Rows(list);
                // A negative selection would leave `shown` empty, so a dialog that opens on no row
                // fails the `shown` check rather than reading a bad row.
                shown = list.GetCurSel() >= 0 ? list.GetText(list.GetCurSel()) : u"";
                caption = dlg.GetDlgItem(CSettingListDlg::kCaptionEdit)->GetWindowText();
                title = dlg.GetWindowText();
            },
            c.keys);
        EXPECT_EQ(r, c.end);
        EXPECT_EQ(shown, c.shown);
        EXPECT_DOUBLE_EQ(dlg.GetValue(), c.value);
        // The ratio list always holds 11 rows, whatever the current value is.
        EXPECT_EQ(rows.size(), 11u);
        EXPECT_EQ(caption, u"RBW/VBW");
        EXPECT_EQ(title, LoadResString(CSettingListDlg::kTitleText));
    }
}

// The list is the same 11-entry step table for every current value; the highlight starts on the
// matching entry, or the next one up when there is no match. 178 opens on 353, and one Down then
// takes 705. A value above the table (20000) opens on the last entry, and VK_F1 + 3 followed by F6
// then gives 12, the first entry. Cancel keeps the current value even after a move.
TEST_F(SettingLists, DataPointsOpenOnTheStepTablesRow) {
    const std::vector<std::u16string> table = {u"12",  u"23",   u"45",   u"89",   u"177",  u"353",
                                               u"705", u"1409", u"2817", u"5633", u"11265"};
    struct Case {
        int32_t current;
        std::u16string shown;
        std::vector<uint32_t> keys;
        int32_t value;
    };
    const std::vector<Case> cases = {
        {177, u"177", {kF6}, 177},
        {178, u"353", {plat::VK_DOWN, kF6}, 705},  // not in the table: the next one up
        {20000, u"11265", {plat::VK_F1 + 3, kF6}, 12},
        {353, u"353", {plat::VK_UP, kF8}, 353},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current);
        Opened<CDataPointsDlg> dlg(&view, c.current);
        std::u16string shown;
        std::vector<std::u16string> rows;
        Run(
            dlg,
            [&] {
                rows = Rows(dlg.GetList());
                // There is no check on the selection here because every case opens on a row.
                shown = dlg.GetList().GetText(dlg.GetList().GetCurSel());
            },
            c.keys);
        EXPECT_EQ(rows, table);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(dlg.GetSelection(), c.value);
    }
}

// Three antennas with the same numbers, added in the order Whip, Yagi 900, Log periodic; the tests
// use that order as the row indexes 0, 1 and 2.
std::unique_ptr<CAntennaList> ThreeAntennas() {
    auto list = std::make_unique<CAntennaList>();
    for (const char16_t* name : {u"Whip", u"Yagi 900", u"Log periodic"})
        list->Add(std::make_unique<CAntenna>(name, 1, 100000000, 200000000, 150));
    return list;
}

// The name must match exactly for the list to open on its row; otherwise it opens on row 0. OK
// yields the highlighted row. Cancel leaves the index the dialog opened with: 2 for Log periodic
// even after Up, and -1 when no name matched, even though row 0 was shown.
TEST_F(SettingLists, ValueListOpensOnTheNamedAntennaElseTheFirst) {
    const auto list = ThreeAntennas();
    struct Case {
        std::u16string current;
        int shown;
        std::vector<uint32_t> keys;
        intptr_t end;
        int index;  // afterwards
    };
    const std::vector<Case> cases = {
        {u"Yagi 900", 1, {plat::VK_DOWN, kF6}, plat::IDOK, 2},
        {u"Horn", 0, {kF6}, plat::IDOK, 0},
        {u"yagi 900", 0, {kF8}, plat::IDCANCEL, -1},  // names match exactly
        {u"Log periodic", 2, {plat::VK_UP, plat::VK_ESCAPE}, plat::IDCANCEL, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.current.begin(), c.current.end()));
        Opened<CValueListDlg> dlg(&view, c.current, list.get());
        // Starts at -2, which neither a real row nor -1 can be, so a callback that never ran
        // cannot pass for a valid result.
        int shown = -2;
        std::vector<std::u16string> rows;
        const intptr_t r = Run(
            dlg,
            [&] {
                rows = Rows(dlg.GetList());
                shown = dlg.GetList().GetCurSel();
            },
            c.keys);
        EXPECT_EQ(r, c.end);
        EXPECT_EQ(rows, (std::vector<std::u16string>{u"Whip", u"Yagi 900", u"Log periodic"}));
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(dlg.GetSelectedIndex(), c.index);
        // GetSelection is the list's item at the index, or nullptr when the index is -1.
        EXPECT_EQ(dlg.GetSelection(), c.index >= 0 ? list->GetAt(c.index) : nullptr);
    }
}

// The list is either present but empty, or null. In both cases Down and F6 still end in IDCANCEL,
// and no item or index is chosen.
TEST_F(SettingLists, AnEmptyAntennaListMakesOkACancelAndKeepsTheCurrentValue) {
    const CAntennaList empty;
    // The cast gives both braced elements the same pointer type, so the initializer list can
    // deduce its element type.
    for (const CAntennaList* list : {&empty, static_cast<const CAntennaList*>(nullptr)}) {
        Opened<CValueListDlg> dlg(&view, u"Whip", list);
        const intptr_t r = Run(dlg, [] {}, {plat::VK_DOWN, kF6});
        EXPECT_EQ(r, plat::IDCANCEL);
        EXPECT_EQ(dlg.GetSelection(), nullptr);
        EXPECT_EQ(dlg.GetSelectedIndex(), -1);
    }
}

TEST_F(SettingLists, ValueListLaysOutItsCaptionAndListWithoutTheValueBox) {
    const auto list = ThreeAntennas();
    // The template's places, from a setting list that keeps them.
    Opened<CRbwVbwDlg> plain(&view, 1);
    Rect caption0, list0;
    Run(plain,
        [&] {
            caption0 = plain.GetDlgItem(CSettingListDlg::kCaptionEdit)->GetWindowRect();
            list0 = plain.GetList().GetWindowRect();
        },
        {kF8});
    Opened<CValueListDlg> dlg(&view, u"Whip", list.get());
    Rect caption, rows, window;
    bool value_shown = true;
    std::u16string label;
    Run(dlg,
        [&] {
            auto* c = dlg.GetDlgItem(CSettingListDlg::kCaptionEdit);
            caption = c->GetWindowRect();
            label = c->GetWindowText();
            rows = dlg.GetList().GetWindowRect();
            window = dlg.GetWindowRect();
            value_shown = dlg.GetDlgItem(CSettingListDlg::kValueEdit)->IsWindowVisible();
        },
        {kF8});
    EXPECT_EQ(label, u"Antenna");
    EXPECT_FALSE(value_shown);
    // The caption keeps its left edge, top and height but shrinks to half its width; for example,
    // 200 pixels wide becomes 100.
    EXPECT_EQ(caption.left, caption0.left);
    EXPECT_EQ(caption.top, caption0.top);
    EXPECT_EQ(caption.height(), caption0.height());
    EXPECT_EQ(caption.width(), caption0.width() / 2);
    // The list starts kListGap to the right of the shortened caption and ends kRightInset inside
    // the window's right edge. It keeps the template list's top and height.
    EXPECT_EQ(rows.left, caption.right + CSettingListDlg::kListGap);
    EXPECT_EQ(rows.right, window.right - CSettingListDlg::kRightInset);
    EXPECT_EQ(rows.top, list0.top);
    EXPECT_EQ(rows.height(), list0.height());
}

// The line/mask list shows its names alone: no caption or value box beside
// them (both would stand empty), the list in the caption's place across the
// dialog, whole rows only; OK takes the row moved to.
TEST_F(SettingLists, LineMaskListShowsItsNamesAloneInWholeRows) {
    // Gives the template's caption rectangle, where the mask list's left edge must fall.
    Opened<CRbwVbwDlg> plain(&view, 1);
    Rect caption0;
    Run(plain, [&] { caption0 = plain.GetDlgItem(CSettingListDlg::kCaptionEdit)->GetWindowRect(); },
        {kF8});
    const std::vector<std::u16string> names{u"LINE", u"IBOC AM", u"Cell22.917", u"WiMAX10x3"};
    // Opens on index 1, "IBOC AM"; one Down then F6 must give index 2.
    Opened<CLineMaskListDlg> dlg(&view, names, 1);
    Rect rows, window;
    bool caption_shown = true, value_shown = true;
    int spare = -1;
    std::vector<std::u16string> shown;
    const intptr_t result =
        Run(dlg,
            [&] {
                caption_shown = dlg.GetDlgItem(CSettingListDlg::kCaptionEdit)->IsWindowVisible();
                value_shown = dlg.GetDlgItem(CSettingListDlg::kValueEdit)->IsWindowVisible();
                rows = dlg.GetList().GetWindowRect();
                window = dlg.GetWindowRect();
                // The remainder of the client height divided by the row height. Zero means the
                // height is a whole number of rows; for example, 160 over 20 leaves 0, so no
                // part-row is shown at the bottom.
                spare = dlg.GetList().GetClientRect().height() % dlg.GetList().GetItemHeight();
                shown = Rows(dlg.GetList());
            },
            {plat::VK_DOWN, kF6});
    EXPECT_FALSE(caption_shown);
    EXPECT_FALSE(value_shown);
    EXPECT_EQ(rows.left, caption0.left);
    EXPECT_EQ(rows.right, window.right - CSettingListDlg::kRightInset);
    EXPECT_EQ(spare, 0) << "the last row shows whole";
    EXPECT_EQ(shown, names);
    EXPECT_EQ(result, plat::IDOK);
    EXPECT_EQ(dlg.GetSelection(), 2);
}

}  // namespace
