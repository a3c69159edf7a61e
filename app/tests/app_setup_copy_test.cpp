// Setup copies between the flash volume and the USB drive in the program
// itself, by the setup manager's keys: the copy-file dialog picks the one
// file to bring over, a setup of the same name is replaced only on Yes, a
// copy that fails names its file, and a backup setup copies from the folder
// it lives in. Message boxes are watched as they open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/tests/file_menu_run.h"
#include "core/res_string.h"
#include "dialogs/dir_browser_dlg.h"
#include "dialogs/setup_select_dlg.h"
#include "files/setup_entry.h"
#include "platform/text/utf.h"
#include "screens/system/setup_mode.h"

using namespace file_menu;

namespace {

constexpr uint32_t kOverwrite = 64488, kCopyFailed = 64256;

class SetupCopyProgram : public FileMenuProgram {
  protected:
    SetupCopyProgram() : FileMenuProgram("setup-copy") {}

    fs::path Setups() const { return Flash() / "My Setups"; }
    fs::path UsbSetups() const { return Usb() / "My Setups"; }
    // Two setup files that differ: the factory setups of the two analyzers.
    std::string SpectrumSetup() const { return Bytes(Setups() / "Backup" / "Factory SA.tws"); }
    std::string NetworkSetup() const { return Bytes(Setups() / "Backup" / "Factory VNA.tws"); }
    static void Write(const fs::path& path, const std::string& bytes) {
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Waits until the n-th message box holds the keyboard.
    bool BoxOpen(size_t n) {
        return product_test::Eventually([&] {
            bool open = false;
            run.OnUi([&] { open = FocusedDialog<CMessageDlg>() != nullptr; });
            return open && Boxes().size() == n;
        });
    }
    // Waits until the copy-file dialog holds the keyboard.
    bool CopyDialogOpen() {
        return product_test::Eventually([&] {
            bool open = false;
            run.OnUi([&] { open = FocusedDialog<CCopyFileDlg>() != nullptr; });
            return open;
        });
    }
    // The setup list's highlighted file name (user-interface thread).
    std::string Highlighted() {
        std::string name;
        run.OnUi([&] {
            auto* screen = dynamic_cast<CSetupMode*>(run.app().GetCurrentMode());
            CSetupSelectDlg* list = screen ? screen->GetSelectDialog() : nullptr;
            ISetupEntry* entry = list ? list->GetSelectedSetup() : nullptr;
            if (entry) name = plat::to_utf8(entry->GetEntryFileName());
        });
        return name;
    }
    static std::string Text(uint32_t id) { return plat::to_utf8(LoadResString(id)); }
    std::vector<std::string> BoxTexts() {
        std::vector<std::string> out;
        for (const std::u16string& b : Boxes()) out.push_back(plat::to_utf8(b));
        return out;
    }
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

}  // namespace
