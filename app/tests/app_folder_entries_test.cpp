// The folders the user fills, as the program lists and reads them, in this
// process on the headless display: a named pipe with nobody at its other
// end put among the files of each folder (the setups, their backups, the
// traces, the USB drive's setups, the limit masks and the help texts) is
// listed without the program waiting on it, named where the lists name the
// files they leave out, and the program quits with status 0. Names in any
// language read whole in the boxes, and long names are drawn whole, in
// English and in Mandarin.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "app/message_box.h"
#include "app/tests/dialog_fit.h"
#include "app/tests/ink_clearance.h"
#include "app/tests/system_screens_support.h"
#include "core/res_string.h"
#include "dialogs/message_dlg.h"
#include "dialogs/setup_select_dlg.h"
#include "platform/text/utf.h"
#include "platform/window/paint.h"
#include "screens/measurement_base.h"
#include "screens/system/setup_mode.h"

using namespace system_screens;

namespace {

constexpr uint32_t kNotListed = 64600, kNotListedMany = 64615, kNotASetup = 64614;
constexpr int kMandarin = 4, kEnglish = 9;

// Sees every message box the program opens: its text, and with a list of
// names the names after it, one a line.
class BoxWatch {
  public:
    BoxWatch() {
        SetMessageBoxObserver([this](const std::u16string& text, uint32_t) {
            std::lock_guard lock(mutex_);
            boxes_.push_back(text);
        });
    }
    ~BoxWatch() { SetMessageBoxObserver(nullptr); }
    BoxWatch(const BoxWatch&) = delete;
    BoxWatch& operator=(const BoxWatch&) = delete;
    std::vector<std::u16string> Boxes() {
        std::lock_guard lock(mutex_);
        return boxes_;
    }

  private:
    std::mutex mutex_;
    std::vector<std::u16string> boxes_;  // guarded by mutex_
};

// A format of the string table with its "%s" and "%d" filled in by plain
// replacement, apart from the program's own formatting.
core::Text Filled(uint32_t id, const core::Text& name, const core::Text& number = u"") {
    core::Text text = LoadResString(id);
    if (const size_t s = text.find(u"%s"); s != core::Text::npos) text.replace(s, 2, name);
    if (const size_t d = text.find(u"%d"); d != core::Text::npos) text.replace(d, 2, number);
    return text;
}

// What lists a folder: which screen the program starts on, the keys that
// make it list or read the folder (and answer what it says), and the name
// its box gives the pipe (none where nothing lists it).
struct FolderCase {
    const char* name;
    const char* pipe;  // below the device root
    int start_screen;
    const char* keys;
    const char16_t* named;
};
// The case by its name, in the test list and in failure messages.
void PrintTo(const FolderCase& c, std::ostream* os) {
    *os << c.name;
}

const FolderCase kFolders[] = {
    // The setup manager's two folders: each name says its folder.
    {"Setups", "FlashFX Disk/My Setups/fifo.tws", 0, "key F20\nwait 300\nkey RETURN\n",
     u"My Setups\\fifo.tws"},
    {"BackupSetups", "FlashFX Disk/My Setups/Backup/fifo.tws", 0, "key F20\nwait 300\nkey RETURN\n",
     u"My Setups\\Backup\\fifo.tws"},
    {"Traces", "FlashFX Disk/My Traces/fifo.twf", 2,
     "key shift+F6\nwait 300\nkey F4\nwait 300\nkey RETURN\n", u"fifo.twf"},
    // The setup manager's copy from the drive: the browser, its file row,
    // the refusal.
    {"UsbSetups", "Hard Disk/My Setups/fifo.tws", 0,
     "key F20\nwait 300\nkey F5\nwait 300\nkey F3\nwait 300\nkey DOWN\nkey RETURN\nwait 300\n"
     "key RETURN\n",
     u"fifo.tws"},
    {"LimitMasks", "FlashFX Disk/My Lists/LimitMaskTypeSettings.csv", 2, "wait 300\n", nullptr},
    // The band and cable lists, read as the program starts.
    {"BandList", "FlashFX Disk/My Lists/BandTypeSettings.csv", 0, "wait 300\n", nullptr},
    {"CableList", "FlashFX Disk/My Lists/CableTypeSettings.csv", 0, "wait 300\n", nullptr},
    // The tools screen's help keys: each help text opened and closed.
    {"HelpTexts", "FlashFX Disk/Help/specan.txt", 0,
     "key F17\nwait 300\nkey F1\nwait 300\nkey ESCAPE\nkey F2\nwait 300\nkey ESCAPE\n", nullptr},
};

class FolderWithAPipe : public SystemScreens, public ::testing::WithParamInterface<FolderCase> {};

TEST_P(FolderWithAPipe, IsListedWithoutWaitingAndThePipeIsNamed) {
    const FolderCase& c = GetParam();
    const fs::path pipe = root.path() / c.pipe;
    fs::create_directories(pipe.parent_path());
    fs::remove(pipe);
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0644), 0);
    root.Write("FlashFX Disk/System/mode.txt", std::to_string(c.start_screen));
    BoxWatch watch;
    std::vector<core::Text> left_out;
    Probe(21, [&] {
        if (auto* setups = dynamic_cast<CSetupMode*>(Current()))
            left_out = setups->GetLeftOutFiles();
        if (auto* measurement = dynamic_cast<CMeasurementBase*>(Current()))
            left_out = measurement->GetTraceFilesLeftOut();
    });
    ASSERT_EQ(Run(std::string("wait 1500\n") + c.keys + "key F21\nquit\n"), 0);
    if (!c.named) return;
    const std::vector<std::u16string> boxes = watch.Boxes();
    ASSERT_FALSE(boxes.empty());
    const uint32_t said = std::string(c.name) == "UsbSetups" ? kNotASetup : kNotListed;
    EXPECT_EQ(Utf8(boxes.front()), Utf8(Filled(said, c.named, u"1")));
    if (said == kNotListed) {
        EXPECT_EQ(left_out, std::vector<core::Text>{c.named});
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, FolderWithAPipe, ::testing::ValuesIn(kFolders),
                         [](const auto& info) { return std::string(info.param.name); });

// Names in another script and long names, in both languages: the setup
// manager's box that names the files it left out, one and then several, and
// its refusal of a file from the drive that is no setup, read whole and fit
// their controls, as do the rows of the list itself.
class NamesInAnyLanguage : public SystemScreens,
                           public dialog_fit::DialogFit,
                           public ::testing::WithParamInterface<int> {
  protected:
    void SetUp() override {
        SystemScreens::SetUp();
        root.Write("FlashFX Disk/System/language.txt", std::to_string(GetParam()));
    }
    // Every control of the box that holds the keyboard, measured; its text
    // and its names.
    void LookAtBox(std::vector<std::u16string>& names) {
        auto* box = dynamic_cast<CMessageDlg*>(dialog_fit::OpenDialog());
        ASSERT_NE(box, nullptr);
        Check(box, "box");
        if (auto* list = dynamic_cast<plat::CListBox*>(box->GetDlgItem(CMessageDlg::kNames)))
            for (int i = 0; i < list->GetCount(); ++i) names.push_back(list->GetText(i));
    }
    // A setup file cut short: it does not load.
    void WriteCutSetup(const std::string& name) {
        root.Write("FlashFX Disk/My Setups/" + name, "<html>\n<head>\n");
    }
};

const std::string kForeign = "Größe 測試.tws", kForeignOnDrive = "Maße 測試.tws";
// 60 characters with the extension.
const std::string kLong =
    std::string("Antenna site north ridge mast 3 sector A feed line check") + ".tws";
const std::string kLongSetup = "Tower 12 east sector downtilt survey after storm repairs.tws";

TEST_P(NamesInAnyLanguage, BoxesAndListShowTheNamesWhole) {
    ASSERT_EQ(kLong.size(), 60u);
    WriteCutSetup(kForeign);
    // A whole setup of a 60-character name is listed.
    const std::string factory = root.Read("FlashFX Disk/My Setups/Backup/Factory SA.tws");
    root.Write("FlashFX Disk/My Setups/" + kLongSetup, factory);
    fs::create_directories(root.path() / "Hard Disk" / "My Setups");
    root.Write("Hard Disk/My Setups/" + kForeignOnDrive, "not a setup");
    BoxWatch watch;
    std::vector<std::u16string> first, second;
    core::Text left_out, refused;  // in the language of the run
    Probe(21, [&] {
        LookAtBox(first);
        left_out = Filled(kNotListed, u"My Setups\\" + plat::from_utf8(kForeign), u"1");
        refused = Filled(kNotASetup, plat::from_utf8(kForeignOnDrive));
    });
    Probe(22, [&] {
        auto* manager = dynamic_cast<CSetupMode*>(Current());
        ASSERT_NE(manager, nullptr);
        Check(manager->GetSelectDialog(), "setup list");
    });
    Probe(23, [&] { LookAtBox(second); });
    // The list with its box; then the drive's file, refused.
    ASSERT_EQ(Run("wait 1500\nkey F20\nwait 300\nkey F21\nkey RETURN\nwait 300\nkey F22\n"
                  "key F5\nwait 300\nkey F3\nwait 300\nkey DOWN\nkey RETURN\nwait 300\n"
                  "key F23\nkey RETURN\nquit\n"),
              0);
    const std::vector<std::u16string> boxes = watch.Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Utf8(boxes[0]), Utf8(left_out));
    EXPECT_EQ(Utf8(boxes[1]), Utf8(refused));
    EXPECT_TRUE(first.empty());
    EXPECT_EQ(checked, 3);
    EXPECT_TRUE(failures.empty()) << failures.size() << " texts do not fit:\n" << Report();
}

// A long name in two scripts left out of the list, read off the
// screen: the box's text wraps into even lines (the last holds more than a
// lone character or two, at least a third of the widest line) inside its
// control, and the OK button's label keeps three pixels of the button's
// face from its frame.
TEST_P(NamesInAnyLanguage, ALongNameWrapsIntoEvenLinesAndOkKeepsItsLabelClear) {
    WriteCutSetup("Tower 12 east sector downtilt survey after storm repairs 测试测试.tws");
    std::vector<plat::Rect> lines;
    int ok_gap = -1;
    Probe(21, [&] {
        auto* box = dynamic_cast<CMessageDlg*>(dialog_fit::OpenDialog());
        ASSERT_NE(box, nullptr);
        Check(box, "box");
        const plat::Bitmap shot = plat::screen_snapshot();
        plat::CWnd* text = box->GetDlgItem(CMessageDlg::kText);
        lines = ink_clearance::InkLines(shot, text->GetWindowRect(),
                                        text->GetFont().text_extent(u"Ag").cy);
        ok_gap = ink_clearance::LeastGap(shot, box->GetDlgItem(CMessageDlg::kOk)->GetWindowRect());
    });
    ASSERT_EQ(Run("wait 1500\nkey F20\nwait 300\nkey F21\nkey RETURN\nquit\n"), 0);
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(failures.empty()) << failures.size() << " texts do not fit:\n" << Report();
    ASSERT_GE(lines.size(), 2u) << "the name does not wrap";
    int widest = 0;
    for (const plat::Rect& l : lines) widest = std::max(widest, l.width());
    EXPECT_GE(3 * lines.back().width(), widest)
        << "the last of " << lines.size() << " lines is " << lines.back().width()
        << " px wide, the widest " << widest << " px";
    EXPECT_GE(ok_gap, 3) << "the OK button's label stands " << ok_gap << " px from its frame";
}

// Several files left out: the box counts them and lists each by name.
TEST_P(NamesInAnyLanguage, SeveralFilesLeftOutAreListedByName) {
    const std::vector<std::string> cut = {kForeign, kLong, "Cut Short.tws"};
    for (const std::string& name : cut) WriteCutSetup(name);
    BoxWatch watch;
    std::vector<std::u16string> names;
    core::Text header;  // in the language of the run
    Probe(21, [&] {
        LookAtBox(names);
        header = Filled(kNotListedMany, u"", u"3");
    });
    ASSERT_EQ(Run("wait 1500\nkey F20\nwait 300\nkey F21\nkey DOWN\nkey RETURN\nquit\n"), 0);
    // In listing order, which is by name.
    const std::vector<std::u16string> expected = {u"My Setups\\" + plat::from_utf8(kLong),
                                                  u"My Setups\\Cut Short.tws",
                                                  u"My Setups\\" + plat::from_utf8(kForeign)};
    EXPECT_EQ(names, expected);
    const std::vector<std::u16string> boxes = watch.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    core::Text seen = header;
    for (const std::u16string& n : expected) seen += u"\n" + n;
    EXPECT_EQ(Utf8(boxes[0]), Utf8(seen));
    EXPECT_EQ(checked, 1);
    EXPECT_TRUE(failures.empty()) << failures.size() << " texts do not fit:\n" << Report();
}

INSTANTIATE_TEST_SUITE_P(Languages, NamesInAnyLanguage, ::testing::Values(kEnglish, kMandarin),
                         [](const auto& info) {
                             return info.param == kMandarin ? std::string("Mandarin")
                                                            : std::string("English");
                         });

}  // namespace
