// The tools screen's dialogs in the real program, in English and Mandarin:
// a closed help viewer leaves nothing of itself on the screen, and the
// clock's dialog speaks the user's language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/tests/system_screens_support.h"
#include "core/res_string.h"
#include "dialogs/quick_help_dlg.h"
#include "dialogs/setup_select_dlg.h"
#include "dialogs/system_info_dlg.h"
#include "dialogs/text_entry_dlg.h"
#include "dialogs/time_date_dlg.h"
#include "language/tests/language_test_support.h"
#include "platform/framework/date_time.h"
#include "platform/gfx/bitmap.h"
#include "platform/kernel/clock.h"
#include "platform/window/window.h"
#include "screens/specan/specan_mode.h"
#include "screens/system/setup_mode.h"
#include "widgets/soft_key_menu.h"
#include "widgets/status_indicator.h"
#include "widgets/title_bar.h"

using namespace system_screens;

namespace {

struct Language {
    const char* name;
    const char* file;  // language.txt
};
// The case by its name, in the test list and in failure messages.
void PrintTo(const Language& c, std::ostream* os) {
    *os << c.name;
}
constexpr Language kLanguages[] = {{"English", "9"}, {"Mandarin", "4"}};

class SystemDialogs : public SystemScreens, public ::testing::WithParamInterface<Language> {
  protected:
    void SetUp() override {
        SystemScreens::SetUp();
        root.Write("FlashFX Disk/System/language.txt", GetParam().file);
    }

    // The visible top-level windows but the main frame, in screen rectangles.
    std::vector<plat::Rect> WindowsAbove() {
        std::vector<plat::Rect> out;
        plat::Window* frame = Current()->parent_view()->parent();
        for (plat::Window* w : plat::top_level_windows())
            if (w != frame && w->is_visible()) out.push_back(w->screen_rect());
        return out;
    }

    // The screen's panes beside the soft keys and between the title bar
    // and the menu keys: the pixels of `now` that differ from `page` there,
    // outside the windows `above`.
    int ChangedPanePixels(const plat::Bitmap& page, const plat::Bitmap& now,
                          const std::vector<plat::Rect>& above) {
        CModeBase* screen = Current();
        const plat::Rect area{0, screen->file_label_panel()->GetRect().bottom,
                              screen->soft_key_menu()->GetRect().left,
                              screen->menu_key_panel()->GetRect().top};
        int changed = 0;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                bool covered = false;
                for (const plat::Rect& r : above) covered = covered || r.contains({x, y});
                changed += !covered && page.pixel(x, y) != now.pixel(x, y);
            }
        return changed;
    }
};

// Each help text opened and closed again after the information box
// refreshed under it (so that the viewer's saved picture of the screen went
// stale),
// then the clock's dialog over the information box: the panes around the box
// are the page's own pixels each time, with nothing of the viewer's title,
// frame or text.
TEST_P(SystemDialogs, AClosedHelpViewerLeavesNothingOnTheToolsScreen) {
    plat::Bitmap page;
    std::vector<std::string> seen;
    Probe(21, [&] {
        ASSERT_EQ(Current(), Tools());
        page = plat::screen_snapshot();
        seen.push_back("page");
    });
    Probe(22, [&] {
        bool open = false;
        for (plat::Window* w : plat::top_level_windows())
            open = open || (dynamic_cast<CQuickHelpDlg*>(w) && w->is_visible());
        EXPECT_TRUE(open);
        // The box refreshes under the viewer, as its timer has it do, and
        // repaints (its values changed).
        auto* box = dynamic_cast<CSystemInfoDlg*>(Tools()->GetPopup());
        ASSERT_NE(box, nullptr);
        box->OnTimerRefresh();
        box->Invalidate();
        EXPECT_GT(
            ChangedPanePixels(page, plat::screen_snapshot(), {Tools()->GetPopup()->screen_rect()}),
            0)
            << "the viewer covers the panes";
        seen.push_back("help");
    });
    Probe(23, [&] {
        EXPECT_EQ(ChangedPanePixels(page, plat::screen_snapshot(), WindowsAbove()), 0)
            << "after help " << seen.size() / 2;
        seen.push_back("closed");
    });
    Probe(24, [&] {
        const std::vector<plat::Rect> above = WindowsAbove();
        EXPECT_EQ(above.size(), 2u) << "the information box and the clock's dialog";
        EXPECT_EQ(ChangedPanePixels(page, plat::screen_snapshot(), above), 0);
        seen.push_back("clock");
    });
    std::string script = "wait 1500\nkey F17\nwait 300\nkey F21\n";
    for (const char* help : {"F1", "F2", "F3", "F4"})
        script += std::string("key ") + help + "\nwait 300\nkey F22\nwait 300\nkey F1\nkey F2\n" +
                  "key ESCAPE\nwait 300\nkey F23\n";
    ASSERT_EQ(Run(script + "key F5\nwait 300\nkey F24\nkey F8\nwait 300\nquit\n"), 0);
    std::vector<std::string> expected{"page"};
    for (int i = 0; i < 4; ++i) expected.insert(expected.end(), {"help", "closed"});
    expected.push_back("clock");
    EXPECT_EQ(seen, expected);
}

// The clock's dialog shows its caption and its two labels from the string
// table of the language: in Mandarin no English is left in it.
TEST_P(SystemDialogs, TheClocksDialogSpeaksTheLanguage) {
    const bool mandarin = std::string(GetParam().file) == "4";
    const auto zh = lang_test::ReadTable(fs::path(CELVANE_SOURCE_DIR) / "language/strings-zh.tsv");
    struct Expected {
        int control;  // 0: the caption
        std::u16string english, mandarin;
    };
    const Expected expected[] = {{0, u"Date and Time", u"日期和时间"},
                                 {CTimeDateDlg::kTimeLabel, u"Time:", u"时间："},
                                 {CTimeDateDlg::kDateLabel, u"Date:", u"日期："}};
    bool looked = false;
    Probe(21, [&] {
        CTimeDateDlg* dlg = nullptr;
        for (plat::Window* w : plat::top_level_windows())
            if (auto* d = dynamic_cast<CTimeDateDlg*>(w); d && w->is_visible()) dlg = d;
        ASSERT_NE(dlg, nullptr);
        for (const Expected& e : expected) {
            const std::u16string shown =
                e.control ? dlg->GetDlgItem(e.control)->GetWindowText() : dlg->GetWindowText();
            EXPECT_EQ(Utf8(shown), Utf8(mandarin ? e.mandarin : e.english));
        }
        looked = true;
    });
    ASSERT_EQ(Run("wait 1500\nkey F17\nwait 300\nkey F5\nwait 300\nkey F21\nkey F8\nwait 300\n"
                  "quit\n"),
              0);
    EXPECT_TRUE(looked);
    // The step entry's caption has a text in both tables.
    EXPECT_FALSE(LoadResString(63179).empty());
    EXPECT_FALSE(zh.at(63179).empty());
}

// The clock's dialog shows today's date in the order every date of the
// instrument reads, month/day/year, as the title bar's clock and the save
// dialogs write it.
TEST_P(SystemDialogs, TheClocksDialogReadsMonthDayYear) {
    std::string shown, today;
    Probe(21, [&] {
        CTimeDateDlg* dlg = nullptr;
        for (plat::Window* w : plat::top_level_windows())
            if (auto* d = dynamic_cast<CTimeDateDlg*>(w); d && w->is_visible()) dlg = d;
        ASSERT_NE(dlg, nullptr);
        auto* picker =
            dynamic_cast<plat::CDateTimeCtrl*>(dlg->GetDlgItem(CTimeDateDlg::kDatePicker));
        ASSERT_NE(picker, nullptr);
        shown = Utf8(picker->FormatText());
        const plat::SystemTime now = plat::local_time();
        char text[16];
        std::snprintf(text, sizeof text, "%02u/%02u/%04u", now.month, now.day, now.year);
        today = text;
    });
    ASSERT_EQ(Run("wait 1500\nkey F17\nwait 300\nkey F5\nwait 300\nkey F21\nkey F8\nwait 300\n"
                  "quit\n"),
              0);
    EXPECT_EQ(shown, today);
}

// The mode selection's rows read as the table's labels on one line: a
// Mandarin label closes up where the table breaks it for a soft key.
TEST_P(SystemDialogs, TheModeRowsReadWithoutBlanksInsideWords) {
    const bool mandarin = std::string(GetParam().file) == "4";
    const std::vector<std::u16string> expected =
        mandarin
            ? std::vector<std::u16string>{u"频率扫描", u"故障定位", u"通用频谱"}
            : std::vector<std::u16string>{u"Frequency Sweep", u"Distance To Fault", u"General SA"};
    std::vector<std::u16string> rows;
    Probe(21, [&] {
        CModeSelectDlg* dlg = ModeSelect()->GetModeDialog();
        ASSERT_NE(dlg, nullptr);
        for (int mode : {1, 2, 3}) {
            plat::CListBox* list = dlg->ListOfMode(mode);
            ASSERT_NE(list, nullptr);
            for (int i = 0; i < list->GetCount(); ++i)
                rows.push_back(core::TrimLeadingBlanks(list->GetText(i)));
        }
    });
    ASSERT_EQ(Run("wait 1500\nkey F21\nquit\n"), 0);
    for (const std::u16string& row : expected)
        EXPECT_NE(std::find(rows.begin(), rows.end(), row), rows.end()) << Utf8(row);
}

// The setup manager shows the battery as the screen before it did from its
// first frame on, and its list's mode column names the network analyzer's
// setup in the language.
TEST_P(SystemDialogs, TheSetupManagerShowsTheBatteryAndTheModes) {
    const bool mandarin = std::string(GetParam().file) == "4";
    int state = -1, level = -1;
    std::vector<std::u16string> modes;
    Probe(21, [&] {
        state = Current()->status_indicator()->GetState();
        level = Current()->status_indicator()->GetLevel();
    });
    Probe(22, [&] {
        auto* setup = dynamic_cast<CSetupMode*>(Current());
        ASSERT_NE(setup, nullptr);
        EXPECT_EQ(setup->status_indicator()->GetState(), state);
        EXPECT_EQ(setup->status_indicator()->GetLevel(), level);
        CSetupSelectDlg* list = setup->GetSelectDialog();
        ASSERT_NE(list, nullptr);
        for (int row = 0; row < list->GetRowCount(); ++row)
            modes.push_back(list->List().GetRowText(row, 2));
    });
    ASSERT_EQ(Run("wait 1500\nkey F21\nkey F20\nkey F22\nquit\n"), 0);
    EXPECT_NE(state, 0) << "the battery is known on the mode selection";
    const std::vector<std::u16string> expected = mandarin
                                                     ? std::vector<std::u16string>{u"频谱", u"网络"}
                                                     : std::vector<std::u16string>{u"Spec", u"VNA"};
    EXPECT_EQ(modes, expected);
}

// The spectrum analyzer, entered from the mode selection, shows the battery
// as the screen before it did from its first frame on.
TEST_P(SystemDialogs, TheSpectrumAnalyzerShowsTheBatteryFromItsFirstFrame) {
    int state = -1, level = -1;
    bool looked = false;
    Probe(21, [&] {
        state = Current()->status_indicator()->GetState();
        level = Current()->status_indicator()->GetLevel();
    });
    Probe(22, [&] {
        ASSERT_NE(dynamic_cast<CSpecAnMode*>(Current()), nullptr);
        EXPECT_EQ(Current()->status_indicator()->GetState(), state);
        EXPECT_EQ(Current()->status_indicator()->GetLevel(), level);
        looked = true;
    });
    ASSERT_EQ(Run("wait 1500\nkey F21\nkey F14\nkey RETURN\nkey F22\nquit\n"), 0);
    EXPECT_NE(state, 0) << "the battery is known on the mode selection";
    EXPECT_TRUE(looked);
}

// Label and Save opens below the setup manager's title bar, so that none of
// the title shows cut beside it.
TEST_P(SystemDialogs, TheSaveDialogStandsBelowTheTitleBar) {
    bool looked = false;
    Probe(21, [&] {
        auto* setup = dynamic_cast<CSetupMode*>(Current());
        ASSERT_NE(setup, nullptr);
        const plat::Rect title = setup->file_label_panel()->GetRect();
        const plat::Point bottom = setup->parent_view()->client_to_screen({0, title.bottom});
        CSaveInfoDlg* dlg = nullptr;
        for (plat::Window* w : plat::top_level_windows())
            if (auto* d = dynamic_cast<CSaveInfoDlg*>(w); d && w->is_visible()) dlg = d;
        ASSERT_NE(dlg, nullptr);
        EXPECT_GE(dlg->screen_rect().top, bottom.y);
        looked = true;
    });
    // From the spectrum analyzer, whose setup it saves.
    ASSERT_EQ(Run("wait 1500\nkey F14\nwait 200\nkey RETURN\nwait 1500\nkey F20\nwait 300\n"
                  "key F2\nwait 300\nkey F21\nkey F8\nwait 300\nquit\n"),
              0);
    EXPECT_TRUE(looked);
}

INSTANTIATE_TEST_SUITE_P(Languages, SystemDialogs, ::testing::ValuesIn(kLanguages),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
