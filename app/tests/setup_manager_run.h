#pragma once
// The setup manager in the program itself, in this process on the simulated
// board: the setup folders of the flash volume and of the USB drive, setup
// files to write there, and what the setup manager shows, read on the
// user-interface thread; message boxes are noted as they open.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/tests/file_menu_run.h"
#include "core/res_string.h"
#include "dialogs/dir_browser_dlg.h"
#include "dialogs/setup_select_dlg.h"
#include "files/setup_entry.h"
#include "platform/text/utf.h"
#include "screens/system/setup_mode.h"

namespace setup_manager {

namespace fs = std::filesystem;

class SetupManagerProgram : public file_menu::FileMenuProgram {
  protected:
    // `mode`: the screen the program starts on (the spectrum analyzer, 2,
    // unless said).
    explicit SetupManagerProgram(const std::string& name, int mode = 2)
        : FileMenuProgram(name, "real", file_menu::kScene, mode) {}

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
            CSetupMode* screen = Manager();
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
    // The setup manager while it is the current screen (user-interface
    // thread).
    CSetupMode* Manager() { return dynamic_cast<CSetupMode*>(run.app().GetCurrentMode()); }
};

}  // namespace setup_manager
