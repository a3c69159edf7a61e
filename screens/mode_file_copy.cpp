// File copies of every screen between the flash volume and the USB drive:
// one file or a folder's files of one kind, each checked against the target
// volume's free space first and shown in the progress window, and the
// copy-file dialog that lets the user pick the file.
#include <algorithm>
#include <vector>

#include "core/res_string.h"
#include "dialogs/dir_browser_dlg.h"
#include "files/setup_services.h"
#include "platform/framework/dialog.h"
#include "platform/framework/message_box.h"
#include "platform/framework/wnd.h"
#include "platform/fs/file_system.h"
#include "platform/text/utf.h"
#include "screens/mode_base.h"
#include "screens/screen_services.h"

namespace {

constexpr uint32_t kCopyFileText = 1215, kNoSpace = 749, kCopyFailed = 64256;
constexpr uint32_t kOverwriteSame = 64488;
constexpr uint32_t kLeftOutOne = 64600, kLeftOutMany = 64615;
constexpr uint32_t kInformation = plat::MB_OK | plat::MB_ICONASTERISK;
constexpr uint32_t kMbOk = 0, kMbIconExclamation = 0x30;
constexpr uint32_t kQuestion = plat::MB_YESNO | plat::MB_ICONQUESTION;
// The progress of a single copy runs to this position.
constexpr int kCopyRange = 10000;
// A target volume needs at least this much room for any copy.
constexpr uint64_t kLeastFreeBytes = 40001;
// Folder copies: kind 1 setup files, kind 2 trace files.
struct FolderKind {
    const char16_t* extension;
    int most_files;
    uint32_t bytes_per_file;
};
constexpr FolderKind kSetupKind{u".tws", 50, 3000}, kTraceKind{u".twf", 20, 10000};

}  // namespace

std::optional<uint64_t> CModeBase::FreeBytesOn(const core::Text& path) {
    return FileServices().GetFreeBytes(path);
}

// Room for `bytes` on the volume of `folder`: never under 40,001 bytes, and
// more than the bytes to be written. 749 when there is not.
bool CModeBase::HasRoomFor(const core::Text& folder, uint64_t bytes) {
    const std::optional<uint64_t> free = FreeBytesOn(folder);
    if (!free || (*free >= kLeastFreeBytes && *free > bytes)) return true;
    ShowFileMessage(LoadResString(kNoSpace), kMbOk | kMbIconExclamation);
    return false;
}

int CModeBase::ShowFileMessage(const core::Text& text, uint32_t style) {
    auto* s = services();
    return s ? s->ShowScreenMessage(text, style) : 0;
}

core::Text CModeBase::LeftOutLine(const std::vector<core::Text>& names) {
    if (names.empty()) return {};
    const int count = static_cast<int>(names.size());
    if (count == 1) return FormatResString(kLeftOutOne, plat::to_utf8(names.front()).c_str(), 1);
    return FormatResString(kLeftOutMany, count);
}

void CModeBase::ShowLeftOutFiles(const std::vector<core::Text>& names) {
    auto* s = services();
    if (names.empty() || !s) return;
    if (names.size() == 1) {
        s->ShowScreenMessage(LeftOutLine(names), kInformation);
        return;
    }
    s->ShowScreenList(LeftOutLine(names), names, kInformation);
}

namespace {
uint64_t FileBytes(const core::Text& path) {
    plat::FindData data;
    const plat::FindFile found = plat::FindFile::first(path, data);
    return found ? data.size : 0;
}
}  // namespace

bool CModeBase::CopyUnderProgress(const core::Text& sourceFolder, const core::Text& name,
                                  const core::Text& targetFolder) {
    const core::Text source = sourceFolder + u"\\" + name;
    OpenProgress(0, kCopyRange, LoadResString(kCopyFileText) + source + u" to " + targetFolder);
    UpdateProgress(0, kCopyRange);
    // The platform's copy is whole or nothing: a failed one leaves no part.
    const bool copied = plat::copy_file(source, targetFolder + u"\\" + name, false);
    UpdateProgress(kCopyRange, kCopyRange);
    CloseProgress();
    return copied;
}

void CModeBase::ShowCopyFailures(const std::vector<core::Text>& names) {
    if (names.size() == 1) ShowFileMessage(LoadResString(kCopyFailed) + u"\n" + names[0], kMbOk);
    auto* s = services();
    if (names.size() > 1 && s) s->ShowScreenList(LoadResString(kCopyFailed), names, kMbOk);
}

bool CModeBase::CopyFileWithProgress(const core::Text& sourceFolder, const core::Text& name,
                                     const core::Text& targetFolder) {
    const core::Text source = sourceFolder + u"\\" + name;
    if (!HasRoomFor(targetFolder, FileBytes(source))) return false;
    const bool copied = CopyUnderProgress(sourceFolder, name, targetFolder);
    if (!copied) ShowCopyFailures({source});
    return copied;
}

int CModeBase::CopyFilesWithProgress(const core::Text& sourceFolder,
                                     const std::vector<core::Text>& names,
                                     const core::Text& targetFolder) {
    uint64_t total = 0;
    for (const core::Text& name : names) total += FileBytes(sourceFolder + u"\\" + name);
    if (names.empty() || !HasRoomFor(targetFolder, total)) return 0;
    int copied = 0;
    std::vector<core::Text> failed;
    for (const core::Text& name : names) {
        if (CopyUnderProgress(sourceFolder, name, targetFolder))
            ++copied;
        else
            failed.push_back(name);
    }
    ShowCopyFailures(failed);
    return copied;
}

void CModeBase::CopyFolderFiles(CMeasSetup*, const core::Text& sourceFolder,
                                const core::Text& targetFolder, int kind) {
    const FolderKind& k = kind == 1 ? kSetupKind : kTraceKind;
    std::vector<core::Text> names;
    uint64_t total = 0;
    plat::FindData data;
    plat::FindFile find = plat::FindFile::first(sourceFolder + u"\\*", data);
    for (bool more = static_cast<bool>(find); more; more = find.next(data)) {
        if (data.attributes & (plat::FILE_ATTRIBUTE_DIRECTORY | plat::FILE_ATTRIBUTE_HIDDEN))
            continue;
        if (!core::EndsWithIgnoreCase(data.name, k.extension)) continue;
        names.push_back(data.name);
        total += data.size;
    }
    const int need = k.most_files * static_cast<int>(k.bytes_per_file);
    const std::optional<uint64_t> free = FreeBytesOn(targetFolder);
    if (free && *free <= 4 * static_cast<uint64_t>(need)) {
        ShowFileMessage(LoadResString(kNoSpace), kMbOk | kMbIconExclamation);
        return;
    }
    if (!HasRoomFor(targetFolder, total)) return;
    // Files of the same name in the target are replaced only when the user
    // says so; on No the others are still copied.
    const auto taken = [&](const core::Text& name) {
        const uint32_t a = plat::file_attributes(targetFolder + u"\\" + name);
        return a != plat::INVALID_FILE_ATTRIBUTES && !(a & plat::FILE_ATTRIBUTE_DIRECTORY);
    };
    if (std::any_of(names.begin(), names.end(), taken) &&
        ShowFileMessage(LoadResString(kOverwriteSame), kQuestion) != plat::IDYES)
        names.erase(std::remove_if(names.begin(), names.end(), taken), names.end());
    OpenProgress(0, need,
                 LoadResString(kCopyFileText) + sourceFolder + u"\\*" + u" to " + targetFolder);
    UpdateProgress(0, need);
    int count = 0;
    std::vector<core::Text> failed;
    for (const core::Text& name : names) {
        if (plat::copy_file(sourceFolder + u"\\" + name, targetFolder + u"\\" + name, false)) {
            count = std::min(count + 1, k.most_files);
            UpdateProgress(count * static_cast<int>(k.bytes_per_file), need);
        } else {
            failed.push_back(name);
        }
    }
    UpdateProgress(need, need);
    CloseProgress();
    // What could not be copied is named, several in a list; the rest was
    // copied.
    ShowCopyFailures(failed);
}

bool CModeBase::PickFileToCopy(const core::Text& sourceFolder, const core::Text& targetFolder,
                               const core::Text& extension, core::Text& folder, core::Text& name) {
    CCopyFileDlg dialog(main_frame_, {}, sourceFolder, targetFolder, extension);
    const intptr_t answer = dialog.DoModal();
    if (main_frame_) main_frame_->SetFocus();
    if (answer != plat::IDOK || dialog.GetSelectedName().empty()) return false;
    folder = dialog.GetSourceText();
    name = dialog.GetSelectedName();
    return true;
}

core::Text CModeBase::CopyPickedFile(const core::Text& sourceFolder, const core::Text& targetFolder,
                                     const core::Text& extension) {
    core::Text folder, name;
    if (!PickFileToCopy(sourceFolder, targetFolder, extension, folder, name)) return {};
    return CopyFileWithProgress(folder, name, targetFolder) ? name : core::Text();
}
