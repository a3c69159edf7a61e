/*
 * Dialogs for listing the picture files (filter "bmp") of a folder, copying them between the
 * picture folder and a folder on the USB drive, deleting them, or choosing one. CCopyImagesDlg
 * browses from the USB folder; it lists only files that NotAPicture accepts and notes those left
 * out in its status line. CImageManagerDlg starts in the picture folder and switches by soft key
 * between a picture mode (copy, copy all, delete) and a USB mode (copy one back). Copies probe
 * each file first, check the USB drive and target folder, disable the dialog during the copy, then
 * re-list and report in the status line. CPictureFileDlg browses the picture folder for a file to
 * read, with no target.
 */
#include "dialogs/picture_dlgs.h"

#include <mutex>
#include <utility>

#include "core/res_string.h"
#include "dialogs/dialog_services.h"
#include "files/formats/screen_image_file.h"
#include "files/usb_volume.h"
#include "platform/framework/controls.h"
#include "platform/framework/message_box.h"
#include "platform/fs/file_system.h"
#include "platform/fs/whole_file.h"
#include "platform/text/utf.h"
#include "widgets/soft_key_menu.h"

namespace {

// The folder that copies to the USB drive go to and come from.
constexpr char16_t kUsbFolder[] = u"\\Hard Disk\\My Traces";
constexpr char16_t kPictureFilter[] = u"bmp";
// Soft keys by index (key 1 is index 0).
constexpr int kKey1 = 0, kKey2 = 1, kKey3 = 2, kKey6 = 5, kKey7 = 6, kKey8 = 7;
// The soft-key set and list CImageManagerDlg shows: its own pictures, or the USB folder.
constexpr int kModePictures = 0, kModeUsb = 1;
// The status line's note of files left out of the list.
constexpr uint32_t kLeftOut = 64600;
// Why a file is not taken for a picture.
constexpr uint32_t kNotAFile = 64663, kTooLarge = 64664, kOutsideRoot = 64665, kUnreadable = 64666;
// A picture is no larger than the program reads one.
constexpr uint64_t kMaxPictureBytes = CBitmapFile::kMaxLoadBytes;
// Sizes are shown in whole megabytes, rounded down: a 5.5 MB file shows as 5.
constexpr uint64_t kMegabyte = uint64_t{1} << 20;

void RegisterCopyImagesTemplate() {
    static std::once_flag once;
    // Every CCopyImagesDlg constructor calls this; call_once registers the template only the first
    // time.
    std::call_once(once, [] {
        using namespace plat;
        using D = CCopyImagesDlg;
        constexpr uint32_t kShown = ES_AUTOHSCROLL | ES_READONLY | WS_BORDER;
        DialogTemplate t;
        t.id = D::IDD;
        t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER;
        t.cx = 300;
        t.cy = 176;
        t.caption = u"Copy Image Files Dialog";
        // The status line takes two rows: a name and a folder.
        t.items = {
            {"EDIT", u"", D::kFolderEdit, kShown, 7, 6, 286, 14},
            {"LISTBOX", u"", D::kListId, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_BORDER | WS_TABSTOP,
             7, 24, 286, 104},
            {"EDIT", u"", D::kStatusEdit, ES_MULTILINE | ES_READONLY | WS_BORDER, 7, 132, 286, 34},
        };
        register_dialog_template(t);
    });
}

// The text of a string with its "%s" marks filled in order.
std::u16string FillMarks(std::u16string text, std::initializer_list<std::u16string> values) {
    // Values fill the marks in order; extra values are ignored and extra marks stay.
    size_t at = 0;
    for (const std::u16string& v : values) {
        at = text.find(u"%s", at);
        if (at == std::u16string::npos) break;
        text.replace(at, 2, v);
        // Searching resumes after the inserted value, so a "%s" inside a value is not filled.
        at += v.size();
    }
    return text;
}

}  // namespace

// ------------------------------------------------------------ CCopyImagesDlg

CCopyImagesDlg::CCopyImagesDlg(plat::CWnd* parent) : CDirBrowserDlg(IDD, parent, kListId) {
    RegisterCopyImagesTemplate();
    AttachControl(kFolderEdit, &m_FolderEdit);
    AttachControl(kStatusEdit, &m_StatusEdit);
    m_Filter = kPictureFilter;
    // This dialog copies from the USB folder into the picture folder; subclasses change all three
    // fields.
    m_CurrentFolder = m_SourceText = kUsbFolder;
    m_TargetFolder = kPictureFolder;
}

bool CCopyImagesDlg::OnInitDialog() {
    CDirBrowserDlg::OnInitDialog();
    SetWindowText(LoadResString(kTitle));
    m_FolderEdit.SetFont(m_LargeFont2, false);
    m_StatusEdit.SetFont(m_LargeFont2, false);
    m_FolderEdit.SetWindowText(m_CurrentFolder);
    m_StatusEdit.SetWindowText(m_StatusText);
    ShowSoftKeys();
    // The status text may have been set before the window existed; here it is shown.
    return false;
}

void CCopyImagesDlg::ShowSoftKeys() {
    static constexpr uint32_t kLabels[] = {kBlankLabel,  kBlankLabel,  kBlankLabel, kTopLabel,
                                           kBottomLabel, kSelectLabel, kBlankLabel, kBackLabel};
    ShowSoftKeyLabels(m_pSoftKeys, kLabels);
    RedrawSoftKeys();
}

void CCopyImagesDlg::ListDirectory(const std::u16string& folder) {
    // Cleared before listing, since ListsFile adds to it for each file it rejects.
    m_LeftOut.clear();
    CDirBrowserDlg::ListDirectory(folder);
    if (m_FolderEdit.exists()) m_FolderEdit.SetWindowText(m_CurrentFolder);
    // The note of what was left out goes with the listing it was made for.
    if (!m_LeftOut.empty()) {
        // The note names the first file left out and the count: with "big.bmp" and two others
        // rejected, "big.bmp" and 3.
        SetStatusText(FormatResString(kLeftOut, plat::to_utf8(m_LeftOut.front()).c_str(),
                                      static_cast<int>(m_LeftOut.size())));
        // Set after SetStatusText, which clears it, so the next listing knows the line holds only
        // this note.
        m_LeftOutShown = true;
    } else if (m_LeftOutShown) {
        // A listing that left nothing out clears the earlier note, but not a copy message that
        // replaced it.
        SetStatusText({});
    }
}

bool CCopyImagesDlg::ListsFile(const std::u16string& folder, const std::u16string& name) {
    // An empty answer means the file is taken.
    if (NotAPicture(folder, name).empty()) return true;
    m_LeftOut.push_back(name);
    return false;
}

std::u16string CCopyImagesDlg::NotAPicture(const std::u16string& folder,
                                           const std::u16string& name) {
    const plat::WholeFile file = plat::probe_whole_file(folder + u"\\" + name, kMaxPictureBytes);
    const std::string shown = plat::to_utf8(name);
    using Status = plat::WholeFile::Status;
    switch (file.status) {
        // A missing file is still listed or copied, so the copy itself reports that it is gone.
        case Status::Read:
        case Status::Missing:  // gone meanwhile: the copy says so
            return {};
        case Status::NotAFile:
            return FormatResString(kNotAFile, shown.c_str());
        case Status::TooLarge:
            return FormatResString(kTooLarge, shown.c_str(),
                                   static_cast<unsigned>(file.size / kMegabyte),
                                   static_cast<unsigned>(kMaxPictureBytes / kMegabyte));
        case Status::OutsideRoot:
            return FormatResString(kOutsideRoot, shown.c_str());
        case Status::Unreadable:
            break;
    }
    // Reached for Unreadable and for any status not handled above.
    return FormatResString(kUnreadable, shown.c_str());
}

void CCopyImagesDlg::SetStatusText(std::u16string text) {
    // Any new text replaces a left-out note, so the next listing must not clear it.
    m_LeftOutShown = false;
    m_StatusText = std::move(text);
    // Before the window exists the text is only stored, for OnInitDialog to show.
    if (m_StatusEdit.exists()) m_StatusEdit.SetWindowText(m_StatusText);
}

// A file row is the choice; a folder row opens the folder.
void CCopyImagesDlg::OnOK() {
    // Brings m_SelectedName up to date with the current row before it is read.
    UpdateSelection();
    m_ChosenName = IsFileRow(m_List.GetCurSel()) ? m_SelectedName : std::u16string();
    CDirBrowserDlg::OnOK();
}

// ------------------------------------------------------------ CImageManagerDlg

CImageManagerDlg::CImageManagerDlg(plat::CWnd* parent) : CCopyImagesDlg(parent) {
    // The reverse direction: from the picture folder to the USB folder.
    m_CurrentFolder = m_SourceText = kPictureFolder;
    m_TargetFolder = kUsbFolder;
}

void CImageManagerDlg::ShowSoftKeys() {
    static constexpr uint32_t kPictureLabels[] = {kCopyToUsb, kCopyAllToUsb, kCopyFromUsb,
                                                  kTopLabel,  kBottomLabel,  kDeleteOne,
                                                  kDeleteAll, kBackLabel};
    static constexpr uint32_t kUsbLabels[] = {kBlankLabel,  kBlankLabel,  kBlankLabel, kTopLabel,
                                              kBottomLabel, kCopyFromUsb, kBlankLabel, kBackLabel};
    // In USB mode only copying back, Top, Bottom and Back are offered.
    ShowSoftKeyLabels(m_pSoftKeys, m_Mode == kModePictures ? kPictureLabels : kUsbLabels);
    RedrawSoftKeys();
}

std::vector<std::u16string> CImageManagerDlg::ListedFiles() const {
    std::vector<std::u16string> names;
    // Folder rows are skipped, so "all" means the files of this folder only.
    for (int row = 0; row < m_List.GetCount(); ++row)
        if (IsFileRow(row)) names.push_back(m_List.GetText(row));
    return names;
}

std::u16string CImageManagerDlg::SelectedFile() const {
    const int row = m_List.GetCurSel();
    // Empty for a folder row or no selection; the copy and delete paths treat empty as nothing
    // chosen.
    return IsFileRow(row) ? m_List.GetText(row) : std::u16string();
}

// Says when the USB drive is missing; false when its folder leads out of
// the device root, or the target folder is missing and cannot be made,
// which the box then says.
bool CImageManagerDlg::PrepareTarget(const std::u16string& target) {
    // A missing drive still goes on to the folder check after its box; any other state ends here.
    if (!SayWhyNoUsb()) return false;
    // The folder is made when absent; only when making it fails is the copy-failed box shown.
    if (FolderExists(target) || plat::create_directory(target)) return true;
    ShowMessageOver(LoadResString(kCopyFailed), plat::MB_OK);
    return false;
}

bool CImageManagerDlg::SayWhyNoUsb() {
    const files::UsbVolume usb = files::UsbVolumeState();
    if (usb == files::UsbVolume::Present) return true;
    ShowMessageOver(files::UsbVolumeRefusal(usb), plat::MB_OK | plat::MB_ICONASTERISK);
    // A missing drive may be coming (its driver starts late); a link out of
    // the root is never used.
    return usb == files::UsbVolume::Missing;
}

bool CImageManagerDlg::CopyImageFile(const std::u16string& name, const std::u16string& source,
                                     const std::u16string& target) {
    if (name.empty()) {
        // With no file row chosen the user is told the drive's state if it is not present.
        SayWhyNoUsb();
        return false;
    }
    if (const std::u16string refusal = NotAPicture(source, name); !refusal.empty()) {
        // Rechecked before copying, since the file may have changed since it was listed.
        ShowMessageOver(LoadResString(kCopyFailed) + u"\n" + refusal, plat::MB_OK);
        return false;
    }
    if (!PrepareTarget(target)) return false;
    // The copy's own boxes have the keyboard while they are open.
    EnableWindow(false);
    const bool copied = dialog_services::CopyFileWithProgress(name, source, target);
    EnableWindow(true);
    return copied;
}

void CImageManagerDlg::CopySelectedToUsb() {
    const std::u16string name = SelectedFile();
    const bool copied = CopyImageFile(name, m_CurrentFolder, kUsbFolder);
    // Re-listed whether or not the copy succeeded; the status line changes only on success.
    ListDirectory(m_CurrentFolder);
    UpdateSelection();
    if (copied) {
        m_Changed = true;
        // The message's first "%s" gets the file and the second the folder.
        SetStatusText(FillMarks(LoadResString(kCopiedOne), {name, kUsbFolder}));
    }
}

// One box at the end names every picture that could not be copied.
void CImageManagerDlg::CopyAllToUsb() {
    std::vector<std::u16string> names;
    std::u16string refusals;
    for (const std::u16string& name : ListedFiles()) {
        const std::u16string refusal = NotAPicture(m_CurrentFolder, name);
        // Refused files go into one box before copying; the others are still copied.
        if (refusal.empty())
            names.push_back(name);
        else
            refusals += u"\n" + refusal;
    }
    if (!refusals.empty()) ShowMessageOver(LoadResString(kCopyFailed) + refusals, plat::MB_OK);
    int copied = 0;
    // The drive and folder are checked only when there is something to copy.
    if (!names.empty() && PrepareTarget(kUsbFolder)) {
        // The copy's own boxes have the keyboard while they are open.
        EnableWindow(false);
        copied = dialog_services::CopyFilesWithProgress(names, m_CurrentFolder, kUsbFolder);
        EnableWindow(true);
    }
    ListDirectory(m_CurrentFolder);
    UpdateSelection();
    // Success is counted only when at least one file was copied.
    if (copied > 0) {
        m_Changed = true;
        SetStatusText(LoadResString(kCopiedAll) + kUsbFolder);
    }
}

void CImageManagerDlg::DeleteFiles(const std::vector<std::u16string>& names) {
    for (const std::u16string& name : names)
        if (!name.empty() && plat::delete_file(m_CurrentFolder + u"\\" + name)) m_Changed = true;
    ListDirectory(m_CurrentFolder);
    UpdateSelection();
}

void CImageManagerDlg::CopySelectedFromUsb() {
    const std::u16string name = SelectedFile();
    // In USB mode the current folder is the USB folder; the dialog stays in that mode afterwards.
    const bool copied = CopyImageFile(name, m_CurrentFolder, kPictureFolder);
    ListDirectory(m_CurrentFolder);
    UpdateSelection();
    if (copied) {
        m_Changed = true;
        SetStatusText(FillMarks(LoadResString(kCopiedOne), {name, kPictureFolder}));
    }
}

void CImageManagerDlg::ShowPictures() {
    m_Mode = kModePictures;
    ListDirectory(kPictureFolder);
    UpdateSelection();
    ShowSoftKeys();
}

bool CImageManagerDlg::OnSoftKey(int index, bool pressed) {
    // Soft keys act on release; a press is left unhandled.
    if (pressed) return false;
    // Top and Bottom move in the list in both modes.
    if (index == 3 || index == 4) return CDirBrowserDlg::OnSoftKey(index, pressed);
    if (m_Mode == kModeUsb) {
        if (index == kKey6) CopySelectedFromUsb();
        // In USB mode Back returns to the pictures instead of closing; other keys do nothing.
        if (index == kKey8) ShowPictures();
        return true;
    }
    switch (index) {
        case kKey1:
            CopySelectedToUsb();
            break;
        case kKey2:
            CopyAllToUsb();
            break;
        case kKey3:
            m_Mode = kModeUsb;
            ListDirectory(kUsbFolder);
            UpdateSelection();
            ShowSoftKeys();
            break;
        case kKey6:
            DeleteFiles({SelectedFile()});
            break;
        case kKey7:
            DeleteFiles(ListedFiles());
            break;
        case kKey8:
            // Goes through OnCancel so a changed picture folder still ends with IDOK.
            OnCancel();
            break;
        default:
            break;
    }
    return true;
}

// The dialog ends with IDOK when it changed a picture.
void CImageManagerDlg::OnCancel() {
    if (!m_Changed) {
        CCopyImagesDlg::OnCancel();
        return;
    }
    // Calls CSoftKeyDlg::OnOK directly, past CCopyImagesDlg::OnOK, which would treat the selected
    // row as a choice.
    CSoftKeyDlg::OnOK();
}

// ------------------------------------------------------------ CPictureFileDlg

CPictureFileDlg::CPictureFileDlg(plat::CWnd* parent) : CCopyImagesDlg(parent) {
    // Browses the picture folder itself; the chosen file is read, not copied.
    m_CurrentFolder = m_SourceText = kPictureFolder;
    // Reading a picture replaces nothing: no overwrite question.
    m_TargetFolder.clear();
}
