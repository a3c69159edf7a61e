// The setup list dialog over real setup objects of the application's sorted
// list: its rows, the texts it hands to the screen, the highlight's wrap,
// the sort actions, Enter's recall and the file-manager form's choices.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "core/app_commands.h"
#include "core/frequency_range.h"
#include "core/params.h"
#include "core/posted_records.h"
#include "core/res_string.h"
#include "core/routines.h"
#include "core/sorted_item_list.h"
#include "core/units.h"
#include "dialogs/file_list_screen.h"
#include "dialogs/setup_select_dlg.h"
#include "dialogs/setup_sequence_dlg.h"
#include "dialogs/setup_texts.h"
#include "dialogs/tests/dialog_test_support.h"
#include "files/listed_setup.h"
#include "files/power_meas_setup.h"
#include "files/sa_meas_setup.h"
#include "files/vna_meas_setup.h"

namespace {

using namespace dialog_test;

// The window the dialog lives in; it records the commands posted to it.
// Like the real receiver it owns a readout text it is sent, and keeps a
// copy of it.
class Parent : public plat::CWnd {
  public:
    // Each WM_COMMAND received, as its command code and lparam, in arrival order.
    std::vector<std::pair<uint32_t, intptr_t>> commands;
    std::vector<std::u16string> readouts;
    std::vector<SetupRecall> recalls;

  protected:
    // For readout and recall commands it takes the object that lparam carries, copies it and frees
    // it through unique_ptr. Every command is recorded and reported as handled.
    bool OnCommand(uintptr_t wparam, intptr_t lparam) override {
        // The command code is the low word of wparam.
        const uint32_t code = plat::loword(wparam);
        commands.emplace_back(code, lparam);
        if (code == kCmdReadout) {
            const std::unique_ptr<core::Text> text(TakeCommandObject<kCmdReadout>(lparam));
            readouts.push_back(*text);
        }
        if (code == kCmdRecallSetup) {
            const std::unique_ptr<SetupRecall> recall(TakeCommandObject<kCmdRecallSetup>(lparam));
            recalls.push_back(*recall);
        }
        return true;
    }
};

// An instrument screen with a file list of its own.
class FileScreen : public IFileListScreen {
  public:
    // The entry the file-manager form lists from, the page it reports, and counts of the two
    // actions Enter can trigger. Both actions assert that the key passed is 0.
    ISetupEntry* first = nullptr;
    int page = 0;
    int key_codes = 0, deletes = 0;
    ISetupEntry* GetFirstFileEntry() override { return first; }
    int GetSoftKeyPage() const override { return page; }
    bool OnKeyCode(int key) override {
        EXPECT_EQ(key, 0);
        ++key_codes;
        return true;
    }
    bool DeleteTraceFiles(int key) override {
        EXPECT_EQ(key, 0);
        ++deletes;
        return true;
    }
};

// Lets the dialog reach the test's setup list, file screen and hand-overs through the services
// interface.
class SetupServices : public FakeServices {
  public:
    CSortedItemList* list = nullptr;
    FileScreen* screen = nullptr;
    std::vector<std::vector<core::Text>> shown;  // slots 0, 1, 2 and 5 of each hand-over

    // Returns nullptr when no list is wired, as in the file-manager test. Otherwise it sets the
    // mode, sorts only when the list is not already sorted, and returns the entry of the new head.
    ISetupEntry* SortSetupList(uint32_t mode) override {
        if (!list) return nullptr;
        list->SetSortMode(mode);
        if (!list->IsSorted()) list->SortChain();
        return CListedSetup::EntryOf(list->GetHead());
    }
    // Keeps slots 0, 1, 2 and 5 of each hand-over; a missing slot is recorded as "?" so a missing
    // text is not mistaken for a blank one.
    void HandOverToCurrentMode(std::unique_ptr<CBufferPair> pair) override {
        std::vector<core::Text> texts;
        for (int slot : {0, 1, 2, 5}) texts.push_back(pair->Get(slot) ? *pair->Get(slot) : u"?");
        shown.push_back(texts);
    }
    IFileListScreen* GetFileListScreen() const override { return screen; }
};

// Every stored setup is saved on this date, so the time columns differ only in the hour and
// minute.
constexpr int kYear = 2026, kMonth = 12, kDay = 10;

// Gives the setup a file path named after `name` in the setups folder, and a local save time at
// the given hour and minute. The same setup is returned for adding to the list.
std::unique_ptr<CMeasSetup> Stored(std::unique_ptr<CMeasSetup> setup, const char16_t* name,
                                   int hour, int minute) {
    setup->SetFilePath(core::Text(u"\\FlashFX Disk\\My Setups\\") + name + u".tws");
    setup->SetSaveTime(MakeLocal(kYear, kMonth, kDay, hour, minute, 0));
    return setup;
}

class SetupSelect : public DialogFixture {
  protected:
    // Creates a full-screen parent to receive the posted commands, then points the services at it
    // and at the test list. It installs them as current so the dialog finds them.
    void SetUp() override {
        DialogFixture::SetUp();
        plat::register_window_class({"SetupSelectParent", 0, std::nullopt});
        ASSERT_TRUE(parent_.Create("SetupSelectParent", u"", plat::WS_POPUP | plat::WS_VISIBLE,
                                   {0, 0, plat::kScreenWidth, plat::kScreenHeight}, nullptr, 0));
        mine_.holder = mine_.scheme.get();
        mine_.view = &parent_;
        mine_.with_bars = false;
        mine_.list = &list_;
        IDialogServices::set_current(&mine_);
    }
    void TearDown() override {
        // Destroying the dialog frees it, so it is not deleted here. Draining pending messages
        // before destroying the parent keeps late posts from reaching a destroyed window.
        if (dlg_ && dlg_->exists()) dlg_->DestroyWindow();  // frees itself
        drain();
        parent_.DestroyWindow();
        DialogFixture::TearDown();
    }

    // Three setups: a spectrum one from 100 MHz to 200 MHz (RBW 1 kHz, VBW
    // 300 Hz) saved at 00:05, a network analyzer one at 12:30 and a power
    // one at 13:07; named so that name order is that order.
    void AddThree() {
        auto sa = std::make_unique<CSAMeasSetup>();
        sa->SetFrequencyRange(std::make_unique<CFrequencyRange>(0u, 100000000u, 200000000u));
        // These indexes come out as "RBW: 1 kHz, VBW: 300 Hz" in the summary checked by the first
        // test.
        sa->GetBandwidthSettings()->SetRbwIndex(2, false);
        sa->GetBandwidthSettings()->SetVbwIndex(3, false);
        list_.Add(new CListedSetup(Stored(std::move(sa), u"A", 0, 5)));
        list_.Add(new CListedSetup(Stored(std::make_unique<CVNAMeasSetup>(), u"B", 12, 30)));
        list_.Add(new CListedSetup(Stored(std::make_unique<CPowerMeasSetup>(), u"C", 13, 7)));
    }
    // The dialog is modeless and the test only keeps its pointer. The file-manager form is not
    // reloaded here, because it lists from the screen's entries instead.
    CSetupSelectDlg* Open(bool file_manager) {
        dlg_ = new CSetupSelectDlg(&parent_, &mine_.holder, file_manager);
        EXPECT_TRUE(dlg_->Create());
        dlg_->ShowWindow(plat::SW_SHOW);
        if (!file_manager) dlg_->Reload();
        drain();
        return dlg_;
    }
    // A cell's text as the row holds it (a text too wide for its column is
    // shown shortened).
    core::Text Cell(int row, int column) const { return dlg_->List().GetRowText(row, column); }
    // The index of the focused row, or -1 when none has focus.
    int Marked() const { return dlg_->List().GetNextItem(-1, plat::LVNI_FOCUSED); }
    // The file column of the marked row.
    core::Text MarkedName() const { return Marked() < 0 ? u"" : Cell(Marked(), 0); }

    Parent parent_;
    SetupServices mine_;
    CSortedItemList list_;
    CSetupSelectDlg* dlg_ = nullptr;
};

TEST_F(SetupSelect, RowsShowFileFrequencyInstrumentAndTime) {
    AddThree();
    Open(false);
    ASSERT_EQ(dlg_->List().GetItemCount(), 3);
    ASSERT_EQ(dlg_->List().GetHeaderCtrl()->GetItemCount(), 4);
    // The lower bound is formatted without a unit and the upper bound with one, and they are
    // joined by a dash to form the frequency column's text.
    const core::Text range = FormatValue(100000000, 0, false, false, true, 6) + u"-" +
                             FormatValue(200000000, 0, false, true, true, 6);
    EXPECT_EQ(range, u"100.000000-200.000000 MHz");
    const struct {
        const char16_t* file;
        core::Text mode;
        const char16_t* time;
    } rows[] = {{u"A", u"Spec", u"12:05AM/10-Dec-2026"},
                {u"B", u"VNA", u"12:30PM/10-Dec-2026"},
                {u"C", LoadResString(61228), u"1:07PM/10-Dec-2026"}};
    for (int r = 0; r < 3; ++r) {
        EXPECT_EQ(Cell(r, 0), rows[r].file) << r;
        EXPECT_EQ(Cell(r, 2), rows[r].mode) << r;
        EXPECT_EQ(Cell(r, 3), rows[r].time) << r;
    }
    EXPECT_EQ(Cell(0, 1), range);
    // The screen was shown the first setup: its summary names the range and
    // the bandwidth block's texts.
    ASSERT_FALSE(mine_.shown.empty());
    // Slot 2 is the summary: the range followed by the bandwidth texts. Slot 0 comes from a
    // resource string.
    EXPECT_EQ(mine_.shown.back()[2], range + u", RBW: 1 kHz, VBW: 300 Hz");
    EXPECT_EQ(mine_.shown.back()[0], LoadResString(446));
}

// Up from A wraps to C and Down from C wraps to A. The wheel moves with wrap too: -120 moves one
// row up (B to A, A to C) and +120 one row down (C to A). After each step the dialog's current row
// equals the focused row.
TEST_F(SetupSelect, ArrowsAndWheelWrapAtBothEnds) {
    AddThree();
    Open(false);
    ASSERT_EQ(MarkedName(), u"A");
    const struct {
        uint32_t key;
        int wheel;
        const char16_t* after;
    } steps[] = {{plat::VK_UP, 0, u"C"},   {plat::VK_DOWN, 0, u"A"}, {plat::VK_DOWN, 0, u"B"},
                 {0, -120, u"A"},          {0, -120, u"C"},          {0, 120, u"A"},
                 {plat::VK_DOWN, 0, u"B"}, {plat::VK_DOWN, 0, u"C"}, {plat::VK_DOWN, 0, u"A"}};
    for (const auto& s : steps) {
        if (s.key) {
            plat::post_key_input(s.key, true);
        } else {
            plat::post_wheel_input(s.wheel);
        }
        drain();
        EXPECT_EQ(MarkedName(), s.after);
        EXPECT_EQ(dlg_->GetCurrentRow(), Marked());
    }
    // The highlighted setup's texts went to the screen.
    EXPECT_EQ(mine_.shown.back()[2].substr(0, 3), u"100");
}

// Runs with the list empty; only the sort mode is checked. The mode starts at 6. Actions 8 and 9
// step through 1 to 3 and 4 to 5, while 10, 11 and 12 flip between 6 and 7, 8 and 9, and 10 and
// 11.
TEST_F(SetupSelect, SortActionsCycleTheirModes) {
    Open(false);
    const struct {
        int action;
        uint32_t mode;
    } steps[] = {{8, 1}, {8, 2},  {8, 3},  {10, 6},  {10, 7},  {10, 6}, {9, 4},
                 {9, 5}, {11, 8}, {11, 9}, {12, 10}, {12, 11}, {12, 10}};
    EXPECT_EQ(dlg_->GetSortMode(), 6u);
    for (const auto& s : steps) {
        dlg_->OnAction(s.action);
        EXPECT_EQ(dlg_->GetSortMode(), s.mode) << s.action;
    }
}

// After Down, Enter posts one recall naming B, the focused row, and the chosen setup is that row.
// A release with no press before it posts nothing. When SetActedOn(true) comes between press and
// release, the release posts nothing and only clears the flag.
TEST_F(SetupSelect, EnterPressedAndReleasedRecallsOnceUnlessTheOwnerActed) {
    AddThree();
    Open(false);
    plat::post_key_input(plat::VK_DOWN, true);
    drain();
    Press(plat::VK_RETURN);
    drain();
    ASSERT_EQ(parent_.commands.size(), 1u);
    EXPECT_EQ(parent_.commands[0].first, static_cast<uint32_t>(kCmdRecallSetup));
    ASSERT_EQ(parent_.recalls.size(), 1u);
    EXPECT_EQ(parent_.recalls[0].name, u"B");
    ASSERT_NE(dlg_->GetChosenSetup(), nullptr);
    EXPECT_EQ(parent_.recalls[0].name, dlg_->GetChosenSetup()->GetListItem()->GetName());
    // A release without its press chooses nothing.
    plat::post_key_input(plat::VK_RETURN, false);
    drain();
    EXPECT_EQ(parent_.commands.size(), 1u);
    // The owner acted between press and release: the release only clears.
    plat::post_key_input(plat::VK_RETURN, true);
    drain();
    dlg_->SetActedOn(true);
    plat::post_key_input(plat::VK_RETURN, false);
    drain();
    EXPECT_EQ(parent_.commands.size(), 1u);
    EXPECT_FALSE(dlg_->IsActedOn());
}

TEST_F(SetupSelect, AnEmptyListShowsBlanksAndChoosesNothing) {
    Open(false);
    EXPECT_EQ(dlg_->List().GetItemCount(), 0);
    ASSERT_FALSE(mine_.shown.empty());
    // With no setups, each of the four slots handed over holds a single space.
    EXPECT_EQ(mine_.shown.back(), (std::vector<core::Text>{u" ", u" ", u" ", u" "}));
    Press(plat::VK_RETURN);
    plat::post_key_input(plat::VK_DOWN, true);
    drain();
    // Enter and Down on the empty list post no command and choose nothing.
    EXPECT_TRUE(parent_.commands.empty());
    EXPECT_EQ(dlg_->GetChosenSetup(), nullptr);
}

// The mark sits on row 2 (C), then C is unlinked and freed. The update command rebuilds the two
// rows and puts the mark on 2 modulo 2, which is row 0, A.
TEST_F(SetupSelect, RemovedEntriesPutTheMarkOnTheCurrentRowModuloTheCount) {
    AddThree();
    Open(false);
    plat::post_key_input(plat::VK_UP, true);
    drain();
    ASSERT_EQ(dlg_->GetCurrentRow(), 2);
    // Head, then two steps on, is C, the third and last setup.
    CSortedItem* last = list_.GetHead()->NextItem()->NextItem();
    ASSERT_TRUE(list_.Remove(last));
    delete last;
    parent_.commands.clear();
    dlg_->SendMessage(plat::WM_COMMAND, CSetupSelectDlg::kUpdateDialogList, 0);
    EXPECT_EQ(dlg_->List().GetItemCount(), 2);
    EXPECT_EQ(MarkedName(), u"A");  // 2 modulo 2
}

// The list is unwired, so the rows come from the screen's first entry, in three columns. Enter on
// page 45 calls OnKeyCode once and posts a close-popup command carrying the dialog's IDD. Page 46
// calls DeleteTraceFiles once and posts nothing. Pages 0 and 54 do neither.
TEST_F(SetupSelect, TheFileManagerFormActsByTheScreensPage) {
    AddThree();
    FileScreen screen;
    screen.first = CListedSetup::EntryOf(list_.GetHead());
    mine_.screen = &screen;
    mine_.list = nullptr;
    const struct {
        int page;
        int key_codes, deletes;
        size_t commands;
    } cases[] = {{45, 1, 0, 1}, {46, 0, 1, 0}, {0, 0, 0, 0}, {54, 0, 0, 0}};
    for (const auto& c : cases) {
        screen.page = c.page;
        screen.key_codes = screen.deletes = 0;
        parent_.commands.clear();
        Open(true);
        ASSERT_EQ(dlg_->List().GetHeaderCtrl()->GetItemCount(), 3);
        ASSERT_EQ(dlg_->List().GetItemCount(), 3);
        EXPECT_EQ(Cell(1, 0), u"B");
        EXPECT_EQ(Cell(2, 2), u"1:07PM/10-Dec-2026");
        Press(plat::VK_RETURN);
        drain();
        EXPECT_EQ(screen.key_codes, c.key_codes) << c.page;
        EXPECT_EQ(screen.deletes, c.deletes) << c.page;
        ASSERT_EQ(parent_.commands.size(), c.commands) << c.page;
        if (c.commands) {
            EXPECT_EQ(parent_.commands[0].first, static_cast<uint32_t>(kCmdClosePopup));
            EXPECT_EQ(parent_.commands[0].second, CSetupSelectDlg::IDD);
        }
        // Each case destroys its own dialog. Clearing dlg_ keeps TearDown from destroying it a
        // second time.
        dlg_->DestroyWindow();
        dlg_ = nullptr;
        drain();
    }
}

// The viewer of one setup: the arrows and the wheel move through its lines
// with wrap, and each line with a help text posts that text to the window
// the viewer lives in (line 0 the setup's label, line 1 its path; the last
// line, the waterfall, has none).
TEST_F(SetupSelect, TheViewerMovesThroughTheLinesWithWrapAndPostsEachLinesHelp) {
    CSAMeasSetup viewed;
    viewed.SetFilePath(u"\\FlashFX Disk\\My Setups\\A.tws");
    // The viewer frees itself when destroyed, like the list dialog, so the test only destroys it.
    auto* seq = new CSetupSequenceDlg(&parent_);  // frees itself
    seq->SetViewedSetup(&viewed);
    ASSERT_TRUE(seq->Create());
    seq->ShowWindow(plat::SW_SHOW);
    drain();
    const int last = seq->Lines().GetCount() - 1;
    ASSERT_GT(last, 14);
    ASSERT_EQ(seq->Lines().GetItemData(last), 68u);
    // The help text each move posted, or "" for none.
    auto move = [&](const std::function<void()>& input) {
        parent_.readouts.clear();
        input();
        drain();
        return parent_.readouts.empty() ? std::u16string() : parent_.readouts.back();
    };
    const struct {
        const char* input;
        std::function<void()> act;
        int row;
        uint32_t help;  // 0: none
    } steps[] = {
        {"up on row 0", [] { Press(plat::VK_UP); }, last, 0},
        {"down on the last row", [] { Press(plat::VK_DOWN); }, 0, 64406},
        {"left as down", [] { Press(plat::VK_LEFT); }, 1, 64407},
        {"right as up", [] { Press(plat::VK_RIGHT); }, 0, 64406},
        {"wheel back", [] { plat::post_wheel_input(-120); }, last, 0},
        {"wheel on", [] { plat::post_wheel_input(120); }, 0, 64406},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.input);
        const std::u16string help = move(step.act);
        EXPECT_EQ(seq->Lines().GetCurSel(), step.row);
        EXPECT_EQ(help, step.help ? LoadResString(step.help) : u"");
    }
    seq->DestroyWindow();
    drain();
}

// Sizes change unit one byte below each power of 1024: 1022 stays in bytes, 1023 is 1.0 Kbytes,
// 1048574 is still 1024.0 Kbytes and 1048575 is 1.0 Mbytes. With `whole` set the fraction is
// dropped, so 1536 gives 1.0 rather than 1.5.
TEST(SetupTexts, SizesTimesAndDates) {
    const struct {
        uint64_t bytes;
        bool whole;
        const char16_t* text;
    } sizes[] = {{0, false, u"0 bytes"},
                 {1022, false, u"1022 bytes"},
                 {1023, false, u"1.0 Kbytes"},
                 {1536, false, u"1.5 Kbytes"},
                 {1536, true, u"1.0 Kbytes"},
                 {1048574, false, u"1024.0 Kbytes"},
                 {1048575, false, u"1.0 Mbytes"},
                 {3 * 1048576 / 2, false, u"1.5 Mbytes"},
                 {3 * 1048576 / 2, true, u"1.0 Mbytes"}};
    for (const auto& s : sizes)
        EXPECT_EQ(setup_texts::FormatSize(s.bytes, s.whole), s.text) << s.bytes;
    const struct {
        int hour, minute, second;
        const char16_t* stamp;
        const char16_t* date_time;
    } times[] = {{0, 5, 0, u"12:05AM/08-Dec-2026", u"12:05:00 AM 12/08/2026"},
                 {0, 30, 0, u"12:30AM/08-Dec-2026", u"12:30:00 AM 12/08/2026"},
                 {12, 30, 0, u"12:30PM/08-Dec-2026", u"12:30:00 PM 12/08/2026"},
                 {13, 5, 9, u"1:05PM/08-Dec-2026", u"01:05:09 PM 12/08/2026"},
                 {23, 59, 59, u"11:59PM/08-Dec-2026", u"11:59:59 PM 12/08/2026"}};
    for (const auto& t : times) {
        // Hour 0 reads as 12 AM and hour 12 as 12 PM. The stamp drops the leading zero of the
        // hour, while the date-time text pads it (1:05PM against 01:05:09 PM).
        const std::time_t when = MakeLocal(2026, 12, 8, t.hour, t.minute, t.second);
        EXPECT_EQ(setup_texts::FormatTimeStamp(when), t.stamp);
        EXPECT_EQ(setup_texts::FormatDateTime(when), t.date_time);
    }
    // A damaged file's bandwidth index names no text.
    EXPECT_EQ(setup_texts::RbwText(9), u"");
    EXPECT_EQ(setup_texts::VbwText(11), u"");
    EXPECT_EQ(setup_texts::VbwText(10), u"1 MHz");
}

}  // namespace
