// Setup copies between the flash volume and the USB drive in the program
// itself, by the setup manager's keys: the copy-file dialog picks the one
// file to bring over, a setup of the same name is replaced only on Yes, a
// copy that fails names its file, and a backup setup copies from the folder
// it lives in. Message boxes are watched as they open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "app/tests/setup_manager_run.h"
#include "screens/measurement_base.h"

using namespace file_menu;

namespace {

constexpr uint32_t kOverwrite = 64488, kCopyFailed = 64256;

class SetupCopyProgram : public setup_manager::SetupManagerProgram {
  protected:
    SetupCopyProgram() : SetupManagerProgram("setup-copy") {}
};

// Copy from USB shows the drive's setup files and brings over only the one
// picked; picking a setup the flash volume holds asks first: No keeps the
// flash file, Yes replaces it.
// A second start of the program in one process (tests, benchmarks) gets the
// board's sweeps as the first did: the drivers the first start loaded went
// with its power-off, and the second loads those of its own device root.
TEST(ProgramInOneProcess, StartsAgainWithTheBoardsSweeps) {
    for (int run = 1; run <= 2; ++run) {
        product_test::ProductRun program("second-start", file_menu::kScene);
        ASSERT_TRUE(program.ImageOk());
        EXPECT_TRUE(program.Start()) << "start " << run;
        EXPECT_EQ(program.Finish(), 0) << "start " << run;
    }
}

TEST_F(SetupCopyProgram, CopyFromUsbCopiesThePickedFileAndAsksBeforeReplacing) {
    Write(Setups() / "1.tws", NetworkSetup());
    Write(UsbSetups() / "1.tws", SpectrumSetup());
    Write(UsbSetups() / "2.tws", SpectrumSetup());
    Write(UsbSetups() / "notes.txt", "not a setup");
    run.Type("key F20\nkey F5\nkey F3\n");  // setup, manage, copy from USB
    ASSERT_TRUE(CopyDialogOpen());
    Sync();
    EXPECT_EQ(FocusedListRows(), (std::vector<std::string>{"[..]", "1.tws", "2.tws"}));
    run.Type("key DOWN\nkey DOWN\nkey F6\n");  // 2.tws, copy file
    Sync();
    EXPECT_EQ(Bytes(Setups() / "2.tws"), SpectrumSetup());
    EXPECT_EQ(Names(Setups()), (std::vector<std::string>{"1.tws", "2.tws"}));
    EXPECT_EQ(Bytes(Setups() / "1.tws"), NetworkSetup());
    EXPECT_TRUE(Boxes().empty());

    for (const char* answer : {"key RIGHT\nkey RETURN\n", "key RETURN\n"}) {  // No, then Yes
        const size_t before = Boxes().size();
        run.Type("key F3\n");
        ASSERT_TRUE(CopyDialogOpen());
        run.Type("key DOWN\nkey F6\n");  // 1.tws
        ASSERT_TRUE(BoxOpen(before + 1));
        EXPECT_EQ(BoxTexts().back(), Text(kOverwrite));
        run.Type(answer);
        Sync();
    }
    EXPECT_EQ(Bytes(Setups() / "1.tws"), SpectrumSetup());
    EXPECT_EQ(Boxes().size(), 2u);
}

// Copy Setup to USB over a file the drive holds asks first; a target that
// cannot be written fails, and the message names the file, in both
// directions; the target keeps its bytes.
TEST_F(SetupCopyProgram, ACopyAsksBeforeReplacingAndAFailureNamesTheFile) {
    Write(Setups() / "1.tws", SpectrumSetup());
    Write(UsbSetups() / "1.tws", NetworkSetup());
    run.Type("key F20\nkey F5\n");  // rows: 1, Factory SA, Factory VNA
    Sync();
    ASSERT_EQ(Highlighted(), "1");
    run.Type("key F1\n");  // copy setup to USB
    ASSERT_TRUE(BoxOpen(1));
    EXPECT_EQ(BoxTexts().back(), Text(kOverwrite));
    run.Type("key RIGHT\nkey RETURN\n");  // No
    Sync();
    EXPECT_EQ(Bytes(UsbSetups() / "1.tws"), NetworkSetup());

    // A read-only target: Yes, and the copy says which file it could not
    // copy.
    fs::permissions(UsbSetups() / "1.tws", fs::perms::owner_read);
    run.Type("key F1\n");
    ASSERT_TRUE(BoxOpen(2));
    run.Type("key RETURN\n");  // Yes
    ASSERT_TRUE(BoxOpen(3));
    EXPECT_EQ(BoxTexts().back(), Text(kCopyFailed) + "\n\\FlashFX Disk\\My Setups\\1.tws");
    run.Type("key RETURN\n");
    Sync();
    EXPECT_EQ(Bytes(UsbSetups() / "1.tws"), NetworkSetup());

    fs::permissions(UsbSetups() / "1.tws", fs::perms::owner_read | fs::perms::owner_write);
    run.Type("key F1\n");
    ASSERT_TRUE(BoxOpen(4));
    run.Type("key RETURN\n");  // Yes
    Sync();
    EXPECT_EQ(Bytes(UsbSetups() / "1.tws"), SpectrumSetup());

    // The other way: the flash file read-only.
    fs::permissions(Setups() / "1.tws", fs::perms::owner_read);
    Write(UsbSetups() / "1.tws", NetworkSetup());
    run.Type("key F3\n");
    ASSERT_TRUE(CopyDialogOpen());
    run.Type("key DOWN\nkey F6\n");
    ASSERT_TRUE(BoxOpen(5));
    EXPECT_EQ(BoxTexts().back(), Text(kOverwrite));
    run.Type("key RETURN\n");  // Yes
    ASSERT_TRUE(BoxOpen(6));
    EXPECT_EQ(BoxTexts().back(), Text(kCopyFailed) + "\n\\Hard Disk\\My Setups\\1.tws");
    run.Type("key RETURN\n");
    Sync();
    EXPECT_EQ(Bytes(Setups() / "1.tws"), SpectrumSetup());
    EXPECT_EQ(Boxes().size(), 6u);
}

// The backup setup lives in the backup folder; Copy Setup to USB copies it
// from there.
TEST_F(SetupCopyProgram, TheBackupSetupCopiesToUsbFromWhereItLives) {
    const fs::path backup = Setups() / "Backup" / "Backup SA.tws";
    Write(backup, SpectrumSetup());
    fs::remove_all(UsbSetups());
    run.Type("key F20\nkey F5\n");  // rows: Backup SA, Factory SA, Factory VNA
    Sync();
    ASSERT_EQ(Highlighted(), "Backup SA");
    run.Type("key F1\n");
    Sync();
    EXPECT_EQ(Names(UsbSetups()), std::vector<std::string>{"Backup SA.tws"});
    EXPECT_EQ(Bytes(UsbSetups() / "Backup SA.tws"), Bytes(backup));
    EXPECT_TRUE(Boxes().empty());
}

// Copy All to USB over a drive that holds a setup of the same name asks
// once: No copies the others and keeps the drive's file, Yes replaces it.
TEST_F(SetupCopyProgram, CopyAllToUsbAsksBeforeReplacing) {
    Write(Setups() / "1.tws", SpectrumSetup());
    Write(Setups() / "2.tws", SpectrumSetup());
    Write(UsbSetups() / "1.tws", NetworkSetup());
    run.Type("key F20\nkey F5\nkey F2\n");  // setup, manage, copy all to USB
    ASSERT_TRUE(BoxOpen(1));
    EXPECT_EQ(BoxTexts().back(), Text(kOverwrite));
    run.Type("key RIGHT\nkey RETURN\n");  // No
    Sync();
    EXPECT_EQ(Bytes(UsbSetups() / "1.tws"), NetworkSetup());
    EXPECT_EQ(Bytes(UsbSetups() / "2.tws"), SpectrumSetup());
    EXPECT_EQ(Names(UsbSetups()), (std::vector<std::string>{"1.tws", "2.tws"}));

    run.Type("key F2\n");
    ASSERT_TRUE(BoxOpen(2));
    EXPECT_EQ(BoxTexts().back(), Text(kOverwrite));
    run.Type("key RETURN\n");  // Yes
    Sync();
    EXPECT_EQ(Bytes(UsbSetups() / "1.tws"), SpectrumSetup());
    EXPECT_EQ(Boxes().size(), 2u);

    // Nothing of the same name on the drive: nothing to ask.
    fs::remove_all(UsbSetups());
    run.Type("key F2\n");
    Sync();
    EXPECT_EQ(Names(UsbSetups()), (std::vector<std::string>{"1.tws", "2.tws"}));
    EXPECT_EQ(Boxes().size(), 2u);
}

// Escape answers the question No on its press, and the list of the files
// that could not be copied opens then: the key's release does not close it.
// Copy All to USB of the setup manager and of each analyzer's trace files,
// in both languages: the drive holds a file of the first name, and folders
// stand where the other two would go.
struct EscapeRow {
    std::string name;
    int mode;  // the screen the program starts on
    int language;
    std::string folder;     // below the flash volume and the drive
    std::string extension;  // of the files copied
    // Keys from the started screen to the copy of all files; a trace copy
    // starts once a trace was quick-saved, to be highlighted on the manage
    // page.
    std::string keys;
    bool trace;
};

void PrintTo(const EscapeRow& row, std::ostream* out) {
    *out << row.name;
}

constexpr int kEnglish = 9, kMandarin = 4;

std::vector<EscapeRow> EscapeRows() {
    std::vector<EscapeRow> rows;
    for (int language : {kEnglish, kMandarin}) {
        rows.push_back({"setup manager", 2, language, "My Setups", "tws",
                        "key F20\nkey F5\nkey F2\n",  // setup, manage, copy all to USB
                        false});
        for (int mode : {2, 1})
            rows.push_back({mode == 2 ? "spectrum analyzer traces" : "network analyzer traces",
                            mode, language, "My Traces", "twf",
                            "key F5\nkey F2\n",  // manage, copy all to USB
                            true});
    }
    return rows;
}

class EscapeRelease : public setup_manager::SetupManagerProgram,
                      public ::testing::WithParamInterface<EscapeRow> {
  protected:
    EscapeRelease() : SetupManagerProgram("escape-release", GetParam().mode) {}

    void SetUp() override {
        run.root().Write("FlashFX Disk/System/language.txt", std::to_string(GetParam().language));
        SetupManagerProgram::SetUp();
    }
    // A trace quick-saved by keys once the screen has a whole sweep and
    // takes keys; true once its file is on the flash volume.
    bool QuickSaveTrace() {
        const bool ready = product_test::Eventually([&] {
            bool up = false;
            run.OnUi([&] {
                auto* m = dynamic_cast<CMeasurementBase*>(run.app().GetCurrentMode());
                up = m && m->GetCompletedSweeps() > 0 && !m->key_locked();
            });
            return up;
        });
        // A save the screen refuses yet (no whole sweep since a restart)
        // says so in a box: Enter, and again.
        return ready && product_test::Eventually([&] {
                   run.Type("key shift+F6\nkey F1\n");  // file menu, quick save
                   Sync();
                   if (!TraceFiles().empty()) return true;
                   bool box = false;
                   run.OnUi([&] { box = FocusedDialog<CMessageDlg>() != nullptr; });
                   if (box) run.Type("key RETURN\n");
                   return false;
               });
    }
};

TEST_P(EscapeRelease, EscapeThatAnswersNoLeavesTheNextBoxOpen) {
    const EscapeRow& row = GetParam();
    const fs::path flash = Flash() / row.folder, usb = Usb() / row.folder;
    const auto name = [&](int n) { return std::to_string(n) + "." + row.extension; };
    // The files copied: setups, or copies of a trace quick-saved by keys.
    std::string bytes = SpectrumSetup(), usb_bytes = NetworkSetup();
    if (row.trace) {
        ASSERT_TRUE(QuickSaveTrace()) << "no trace was quick-saved";
        bytes = Bytes(TraceFiles()[0]);
        usb_bytes = "the drive's older trace";
    }
    for (int n : {1, 2, 3}) Write(flash / name(n), bytes);
    Write(usb / name(1), usb_bytes);
    fs::create_directories(usb / name(2));
    fs::create_directories(usb / name(3));
    const size_t before = Boxes().size();
    run.Type(row.keys);
    ASSERT_TRUE(BoxOpen(before + 1));
    const std::string question = BoxTexts().back();
    EXPECT_EQ(question, Text(kOverwrite));
    if (row.language == kMandarin)
        EXPECT_TRUE(std::any_of(question.begin(), question.end(),
                                [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            << "the question is not in Mandarin: " << question;
    run.Type("key ESCAPE\n");  // No
    Sync();
    bool open = false;
    run.OnUi([&] { open = FocusedDialog<CMessageDlg>() != nullptr; });
    EXPECT_TRUE(open) << "no box holds the keyboard after Escape's release";
    ASSERT_EQ(Boxes().size(), before + 2);
    EXPECT_EQ(BoxTexts().back(), Text(kCopyFailed) + "\n" + name(2) + "\n" + name(3));
    run.Type("key RETURN\n");
    Sync();
    run.OnUi([&] { open = FocusedDialog<CMessageDlg>() != nullptr; });
    EXPECT_FALSE(open) << "the list of files not copied stays after Enter";
    EXPECT_EQ(Bytes(usb / name(1)), usb_bytes);
}

INSTANTIATE_TEST_SUITE_P(CopyAllToUsb, EscapeRelease, ::testing::ValuesIn(EscapeRows()),
                         [](const ::testing::TestParamInfo<EscapeRow>& info) {
                             std::string name;
                             for (char c : info.param.name)
                                 if (std::isalnum(static_cast<unsigned char>(c))) name += c;
                             return name +
                                    (info.param.language == kMandarin ? "Mandarin" : "English");
                         });

// A ".tws" file on the drive that is no setup is named and not copied; the
// list and the flash volume stay as they were.
TEST_F(SetupCopyProgram, CopyFromUsbRefusesAFileThatIsNoSetup) {
    Write(UsbSetups() / "junk.tws", "not a setup at all");
    run.Type("key F20\nkey F5\nkey F3\n");
    ASSERT_TRUE(CopyDialogOpen());
    run.Type("key DOWN\nkey F6\n");  // junk.tws, copy file
    ASSERT_TRUE(BoxOpen(1));
    EXPECT_EQ(BoxTexts().back(), plat::to_utf8(core::FormatText(Text(64614).c_str(), "junk.tws")));
    run.Type("key RETURN\n");
    Sync();
    EXPECT_FALSE(fs::exists(Setups() / "junk.tws"));
    EXPECT_EQ(Names(Setups()), std::vector<std::string>{});
}

}  // namespace
