// The manage page of the trace files: copy to and from the USB drive
// (through the screen base's copies), delete.
#include <algorithm>
#include <vector>

#include "core/app_commands.h"
#include "core/listener_list.h"
#include "core/res_string.h"
#include "dialogs/setup_select_dlg.h"
#include "files/listed_setup.h"
#include "files/meas_setup.h"
#include "files/usb_volume.h"
#include "platform/framework/message_box.h"
#include "platform/fs/file_system.h"
#include "platform/window/messages.h"
#include "screens/measurement_base.h"
#include "screens/screen_services.h"
#include "widgets/soft_key_menu.h"

namespace {

// The local trace folder: the source when traces are copied to the USB folder below, and the
// target when they are copied back from it.
constexpr char16_t kTraceFolder[] = u"\\FlashFX Disk\\My Traces";
constexpr char16_t kUsbTraceFolder[] = u"\\Hard Disk\\My Traces";
// String resource ids loaded through LoadResString for the messages and questions ShowFileMessage
// shows; the two delete ids are yes/no questions.
constexpr uint32_t kCopyFailed = 64256, kNoUsbTraceFolder = 64257, kNothingToCopy = 64258,
                   kNothingToDelete = 64259, kDeleteOne = 1336, kDeleteAll = 1337;
constexpr uint32_t kMbOk = 0, kMbIconInformation = 0x40;
constexpr int kManagePage = 46, kFilePage = 41;
// Each of these panes gets its own kCmdRefreshPane command after a copy, in this order.
constexpr int kRepaintedPanes[] = {10, 15, 6, 9};

// A path that cannot be read yields INVALID_FILE_ATTRIBUTES and so counts as no folder, as does an
// existing plain file.
bool IsFolder(const core::Text& path) {
    const uint32_t a = plat::file_attributes(path);
    return a != plat::INVALID_FILE_ATTRIBUTES && (a & plat::FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// --- Trace files on the USB drive ------------------------------------------------------------

bool CMeasurementBase::CopyTracesToUsb(int single, int toUsb, const core::Text& name) {
    // A non-empty refusal text stops the copy before anything is touched: the text is shown,
    // nothing is redrawn and false goes back, so the manage page's copy keys post kCmdTraceFiles.
    if (const core::Text refusal = files::UsbVolumeRefusal(); !refusal.empty()) {
        ShowFileMessage(refusal, kMbOk | kMbIconInformation);
        return false;
    }
    if (toUsb) {
        // The USB folder is made on demand; when it neither exists nor can be made, the message
        // names it and nothing is copied, yet the redraw below still runs and true is returned.
        if (!IsFolder(kUsbTraceFolder) && !plat::create_directory(kUsbTraceFolder)) {
            ShowFileMessage(LoadResString(kCopyFailed) + u"\n" + kUsbTraceFolder, kMbOk);
        } else if (single) {
            CopyFileWithProgress(kTraceFolder, AddTraceExtension(name), kUsbTraceFolder);
        } else {
            CopyFolderFiles(setup_, kTraceFolder, kUsbTraceFolder, 2);
        }
    } else if (single) {
        // Copying one trace back lets the user pick it from the USB folder, filtered on the trace
        // extension.
        CopyPickedFile(kUsbTraceFolder, kTraceFolder, u"twf");
    } else if (IsFolder(kUsbTraceFolder)) {
        CopyFolderFiles(setup_, kUsbTraceFolder, kTraceFolder, 2);
    } else {
        ShowFileMessage(LoadResString(kNoUsbTraceFolder), kMbOk | kMbIconInformation);
    }
    // The soft keys, panes, frame and screen are redrawn after every outcome except the refusal
    // above.
    if (soft_key_menu_) soft_key_menu_->Show(0, CSoftKeyMenu::kAllKeys);
    for (int pane : kRepaintedPanes) post_to_frame(plat::WM_COMMAND, kCmdRefreshPane, pane);
    if (main_frame()) main_frame()->InvalidateRect(nullptr);
    RedrawWholeScreen();
    return true;
}

// Only the first listed entry with that name is removed. Its path is copied before the entry is
// deleted, since the entry owns it. False comes back when there is no list, no match, or the file
// cannot be deleted.
bool CMeasurementBase::DeleteTraceFile(const core::Text& name) {
    if (!traceList) return false;
    for (CChainLink* link = traceList->GetHead(); link; link = link->GetNext()) {
        auto* entry = dynamic_cast<CListedSetup*>(link);
        if (!entry || entry->GetName() != name) continue;
        const core::Text path = entry->GetFilePath();
        traceList->Remove(entry);
        delete entry;
        return plat::delete_file(path);
    }
    return false;
}

// The manage page: keys act on the file manager's highlighted trace.
bool CMeasurementBase::OnManageTraceKey(int key) {
    // With nothing highlighted the entry is null and the name stays empty.
    ISetupEntry* entry = SelectedTraceEntry();
    const core::Text name = entry ? entry->GetEntryFileName() : core::Text();
    switch (key) {
        case 0:
        case 1:
            if (!entry) {
                ShowFileMessage(LoadResString(kNothingToCopy), kMbOk);
                if (m_FileManager) m_FileManager->SetChosenSetup(nullptr);
                return false;
            }
            // Key 0 copies the highlighted trace, key 1 every trace, both to the USB drive; key 1
            // still needs a highlighted entry.
            if (!CopyTracesToUsb(key == 0, 1, name))
                post_to_frame(plat::WM_COMMAND, kCmdTraceFiles, 1);
            return false;
        case 2:
            // Key 2 copies one picked trace from the USB drive, then reloads the list and shows
            // the manage page again.
            CopyTracesToUsb(1, 0, {});
            post_to_frame(plat::WM_COMMAND, kCmdTraceFiles, 1);
            SwitchToPage(kManagePage, -1);
            return false;
        case 3:
            if (!entry) {
                ShowFileMessage(LoadResString(kNothingToCopy), kMbOk);
                return false;
            }
            if (ShowFileMessage(LoadResString(kDeleteOne),
                                plat::MB_YESNO | plat::MB_ICONQUESTION) == plat::IDYES)
                DeleteTraceFile(name);
            // The list is reloaded whether the question was answered yes or no.
            OnTraceFilesChanged(1);
            return false;
        case 4: {
            if (!GetFirstFileEntry()) {
                ShowFileMessage(LoadResString(kNothingToDelete), kMbOk);
                return false;
            }
            if (ShowFileMessage(LoadResString(kDeleteAll),
                                plat::MB_YESNO | plat::MB_ICONQUESTION) != plat::IDYES)
                return false;
            // All names are gathered before any deletion, so the deletions never run during the
            // walk over the entries.
            std::vector<core::Text> names;
            for (ISetupEntry* e = GetFirstFileEntry(); e; e = e->GetNextEntry())
                names.push_back(e->GetEntryFileName());
            for (const core::Text& n : names) DeleteTraceFile(n);
            OnTraceFilesChanged(1);
            return false;
        }
        // Key 7 closes the manager and goes back to the file page.
        case 7:
            CloseTraceFileManager(1);
            OpenFilePage(kFilePage);
            return false;
        default:
            return false;
    }
}

bool CMeasurementBase::DeleteTraceFiles(int key) {
    return OnManageTraceKey(key);
}
