/*
 * Implements a keypad-driven folder browser over a list box, and a copy-file dialog built on it.
 * ListDirectory fills the list from one folder and tags each row through its item data as either a
 * folder row or a file row. UpdateSelection turns the selected row into m_SourceText and
 * m_SelectedName. Navigate and OnOK then act on that row: OnOK opens a folder, or accepts a file
 * after an overwrite check against m_TargetFolder. CCopyFileDlg registers its template once, picks
 * its start and target folders before the base initialisation lists the folder, and labels its
 * controls afterwards.
 */
#include "dialogs/dir_browser_dlg.h"

#include <mutex>
#include <utility>

#include "core/res_string.h"
#include "core/text.h"
#include "dialogs/dialog_services.h"
#include "platform/framework/controls.h"
#include "platform/framework/message_box.h"
#include "platform/fs/file_system.h"

namespace {

// Zero-based soft-key indices. OnSoftKey acts on these five only on release, and swallows every
// other index.
constexpr int kFirstKey = 3, kLastKey = 4, kAcceptKey = 5, kRefreshKey = 6, kBackKey = 7;
// Item-data tags for rows. IsFileRow tests only for kFileRow, so "[..]" and bracketed folder rows
// both carry kFolderRow.
constexpr uintptr_t kFolderRow = 0, kFileRow = 1;
constexpr char16_t kRoot[] = u"\\";
// Like the root, this volume gets no "[..]" row in ListDirectory.
constexpr char16_t kUsbVolume[] = u"\\Hard Disk";

// Builds and registers the layout once per process, however many dialogs are made. From top to
// bottom it holds the source caption and edit, the list, then the target caption and edit.
void RegisterCopyFileTemplate() {
    static std::once_flag once;
    std::call_once(once, [] {
        using namespace plat;
        using D = CCopyFileDlg;
        // The folder edits only display text: they are read-only, bordered and scroll
        // horizontally.
        constexpr uint32_t kShown = ES_AUTOHSCROLL | ES_READONLY | WS_BORDER;
        DialogTemplate t;
        t.id = D::IDD;
        t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | DS_CENTER;
        t.cx = 300;
        t.cy = 176;
        t.caption = u"Copy File Dialog";
        t.items = {
            {"STATIC", u"Source Directory", D::kSourceCaption, SS_LEFT, 7, 4, 286, 12},
            {"EDIT", u"", D::kSourceEdit, kShown, 7, 17, 286, 14},
            {"LISTBOX", u"", D::kListId, LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_BORDER | WS_TABSTOP,
             7, 35, 286, 92},
            {"STATIC", u"Target Directory", D::kTargetCaption, SS_LEFT, 7, 131, 286, 12},
            {"EDIT", u"", D::kTargetEdit, kShown, 7, 144, 286, 14},
        };
        register_dialog_template(t);
    });
}

// EndsWithIgnoreCase on two strings of equal length amounts to whole-string equality that ignores
// case. So "\hard disk" matches "\Hard Disk", but "\X\Hard Disk" does not, because the sizes
// differ.
bool SameIgnoringCase(std::u16string_view a, std::u16string_view b) {
    return a.size() == b.size() && core::EndsWithIgnoreCase(a, b);
}

std::u16string Join(const std::u16string& folder, const std::u16string& name) {
    // The root already ends in a backslash, so the name is appended directly: Join("\", "a") gives
    // "\a", while Join("\Docs", "a") gives "\Docs\a".
    return folder == kRoot ? folder + name : folder + u"\\" + name;
}

}  // namespace

// ------------------------------------------------------------ CDirBrowserDlg

CDirBrowserDlg::CDirBrowserDlg(int idd, plat::CWnd* parent, int list_id)
    : CListBoxDlg(idd, parent, list_id) {
    plat::register_basic_controls();
}

bool CDirBrowserDlg::FolderExists(const std::u16string& path) {
    const uint32_t a = plat::file_attributes(path);
    // A missing or unreadable path gives INVALID_FILE_ATTRIBUTES. An existing plain file also
    // gives false.
    return a != plat::INVALID_FILE_ATTRIBUTES && (a & plat::FILE_ATTRIBUTE_DIRECTORY);
}

bool CDirBrowserDlg::PassesFilter(const std::u16string& name, const std::u16string& filter) {
    if (filter == u"*") return true;
    // The filter is an extension without its dot: "txt" passes "a.TXT" but not "atxt". Only "*"
    // passes names that have no extension.
    return core::EndsWithIgnoreCase(name, u"." + filter);
}

bool CDirBrowserDlg::OnInitDialog() {
    CListBoxDlg::OnInitDialog();
    if (m_LargeFont) m_List.SetFont(m_LargeFont, true);
    ListDirectory(m_CurrentFolder);
    UpdateSelection();
    return false;
}

void CDirBrowserDlg::ListDirectory(const std::u16string& folder) {
    m_List.ResetContent();
    m_CurrentFolder = folder;
    m_SelectedRow = 0;
    // At the root or the volume, no "[..]" row is offered.
    const bool top = folder == kRoot || SameIgnoringCase(folder, kUsbVolume);
    plat::FindData data;
    plat::FindFile find = plat::FindFile::first(Join(folder, u"*"), data);
    // When the search fails, a missing folder only resets m_CurrentFolder to the root, and the
    // list stays empty. An existing folder gets just "[..]", unless it is a top folder.
    if (!find) {
        if (!FolderExists(folder)) {
            m_CurrentFolder = kRoot;
        } else if (!top) {
            m_List.SetItemData(m_List.AddString(kParentRow), kFolderRow);
        }
        if (m_List.GetCount()) m_List.SetCurSel(0);
        return;
    }
    if (!top) m_List.SetItemData(m_List.AddString(kParentRow), kFolderRow);
    // The first entry came from first(). The loop stops when next() reports no more entries.
    for (bool more = true; more; more = find.next(data)) {
        if (data.attributes & plat::FILE_ATTRIBUTE_HIDDEN) continue;
        if (data.attributes & plat::FILE_ATTRIBUTE_DIRECTORY) {
            // The real "." and ".." entries are skipped, because the parent is reached through the
            // synthetic "[..]" row.
            if (data.name == u"." || data.name == u"..") continue;
            // Brackets mark folder rows. UpdateSelection and Navigate strip the first and last
            // character to get the name back.
            m_List.SetItemData(m_List.AddString(u"[" + data.name + u"]"), kFolderRow);
        } else if (PassesFilter(data.name, m_Filter) && ListsFile(folder, data.name)) {
            const int row = m_List.AddString(data.name);
            m_List.SetItemData(row, kFileRow);
            // This preselects the remembered file, compared without case. With no match,
            // m_SelectedRow stays 0, which is the first row.
            if (!m_FileName.empty() && SameIgnoringCase(data.name, m_FileName)) m_SelectedRow = row;
        }
    }
    if (m_List.GetCount()) m_List.SetCurSel(m_SelectedRow);
}

bool CDirBrowserDlg::IsFileRow(int row) const {
    // The bounds check makes -1 (no selection) and out-of-range rows count as non-file rows.
    return row >= 0 && row < m_List.GetCount() && m_List.GetItemData(row) == kFileRow;
}

void CDirBrowserDlg::UpdateSelection() {
    const int row = m_List.GetCurSel();
    // m_SelectedName is non-empty only while a file row is selected. m_FileName keeps the last
    // file chosen, for preselection on the next listing.
    m_SelectedName.clear();
    if (row < 0) return;
    m_SelectedRow = row;
    const std::u16string text = m_List.GetText(row);
    if (IsFileRow(row)) {
        m_SourceText = m_CurrentFolder;
        m_FileName = m_SelectedName = text;
    } else if (text == kParentRow) {
        m_SourceText = m_CurrentFolder;
    } else {
        // A folder row points m_SourceText at the subfolder: "[Docs]" in "\" gives "\Docs".
        m_SourceText = Join(m_CurrentFolder, text.substr(1, text.size() - 2));
    }
}

void CDirBrowserDlg::Navigate() {
    const int row = m_List.GetCurSel();
    if (row < 0 || IsFileRow(row)) return;
    const std::u16string text = m_List.GetText(row);
    std::u16string folder = m_CurrentFolder;
    if (text == kParentRow) {
        // The parent is everything before the last backslash: "\Docs\Sub" gives "\Docs". A cut at
        // 0 ("\Docs") or no backslash at all gives the root.
        const size_t cut = folder.find_last_of(u'\\');
        folder =
            cut == 0 || cut == std::u16string::npos ? std::u16string(kRoot) : folder.substr(0, cut);
    } else {
        folder = Join(folder, text.substr(1, text.size() - 2));
    }
    ListDirectory(folder);
    // This selects the first row even where ListDirectory had preselected the remembered file.
    if (m_List.GetCount()) m_List.SetCurSel(0);
    UpdateSelection();
}

std::u16string CDirBrowserDlg::GetPath() const {
    // The path is empty unless a file row was selected at the last UpdateSelection.
    return m_SelectedName.empty() ? std::u16string() : Join(m_SourceText, m_SelectedName);
}

int CDirBrowserDlg::ShowMessageOver(const std::u16string& text, uint32_t style) {
    // The box has the keyboard until it ends.
    EnableWindow(false);
    const int answer = dialog_services::ShowMessage(text, style);
    EnableWindow(true);
    return answer;
}

// A folder row opens the folder and the browser stays; a file row is the
// choice, over an existing file of the target only when the user says so.
void CDirBrowserDlg::OnOK() {
    UpdateSelection();
    const int row = m_List.GetCurSel();
    // A folder row is opened and the dialog stays open. With no selection nothing happens.
    if (!IsFileRow(row)) {
        if (row >= 0) Navigate();
        return;
    }
    const uint32_t a = plat::file_attributes(Join(m_TargetFolder, m_SelectedName));
    // Only an existing, non-hidden plain file of the same name counts as taken. With no target
    // folder set, nothing is asked.
    const bool taken = !m_TargetFolder.empty() && a != plat::INVALID_FILE_ATTRIBUTES &&
                       !(a & (plat::FILE_ATTRIBUTE_DIRECTORY | plat::FILE_ATTRIBUTE_HIDDEN));
    if (taken) {
        const int answer = ShowMessageOver(LoadResString(kOverwriteQuestion),
                                           plat::MB_YESNO | plat::MB_ICONQUESTION);
        // Any answer other than Yes ends the whole dialog as cancelled, rather than returning to
        // the list.
        if (answer != plat::IDYES) {
            CListBoxDlg::OnCancel();
            return;
        }
    }
    CListBoxDlg::OnOK();
}

// Enter acts on its release, and only after its press came to this dialog:
// the release of an Enter that answered a box over it does nothing.
bool CDirBrowserDlg::PreTranslateMessage(const plat::Message& msg) {
    if (msg.wparam == plat::VK_RETURN) {
        if (msg.message == plat::WM_KEYDOWN) m_bEnterDown = true;
        // std::exchange clears the flag. A release with no press recorded is swallowed, so the
        // base class never sees it.
        if (msg.message == plat::WM_KEYUP && !std::exchange(m_bEnterDown, false)) return true;
    }
    return CListBoxDlg::PreTranslateMessage(msg);
}

bool CDirBrowserDlg::OnSoftKey(int index, bool pressed) {
    // Presses are passed on unhandled; the keys act on release.
    if (pressed) return false;
    switch (index) {
        case kFirstKey:
        case kLastKey:
            // On an empty list nothing is selected, and UpdateSelection then clears the selected
            // name.
            if (m_List.GetCount()) m_List.SetCurSel(index == kFirstKey ? 0 : m_List.GetCount() - 1);
            UpdateSelection();
            return true;
        case kAcceptKey:
            OnOK();
            return true;
        case kRefreshKey:
            ListDirectory(m_CurrentFolder);
            UpdateSelection();
            return true;
        case kBackKey:
            OnCancel();
            return true;
        default:
            return true;
    }
}

intptr_t CDirBrowserDlg::WindowProc(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    // List selection changes made by the user keep the members in step, before the base class
    // handles the message.
    if (msg == plat::WM_COMMAND && plat::hiword(wparam) == plat::LBN_SELCHANGE) UpdateSelection();
    return CListBoxDlg::WindowProc(msg, wparam, lparam);
}

// ------------------------------------------------------------ CCopyFileDlg

CCopyFileDlg::CCopyFileDlg(plat::CWnd* parent, std::u16string name, std::u16string source,
                           std::u16string target, std::u16string filter)
    : CDirBrowserDlg(IDD, parent, kListId) {
    // Registering the template here comes before creation, which needs it.
    RegisterCopyFileTemplate();
    AttachControl(kSourceEdit, &m_SourceEdit);
    AttachControl(kTargetEdit, &m_TargetEdit);
    m_FileName = std::move(name);
    m_Filter = std::move(filter);
    // Folders that do not exist give way to the volumes.
    m_CurrentFolder = m_SourceText = FolderExists(source) ? source : u"\\FlashFX Disk";
    // The target falls back the same way as the source.
    m_TargetFolder = FolderExists(target) ? target : u"\\Hard Disk";
}

bool CCopyFileDlg::OnInitDialog() {
    // The base class has listed m_CurrentFolder and selected a row before the labels are set.
    CDirBrowserDlg::OnInitDialog();
    // One label per soft-key slot 0 to 7. Slots 3 to 7 line up with kFirstKey to kBackKey.
    static constexpr uint32_t kLabels[] = {kBlankLabel,  kBlankLabel, kBlankLabel,   kTopLabel,
                                           kBottomLabel, kCopyLabel,  kRefreshLabel, kBackLabel};
    ShowSoftKeyLabels(m_pSoftKeys, kLabels);
    RedrawSoftKeys();
    SetWindowText(LoadResString(kCaptionText));
    for (const auto& [id, text] :
         {std::pair{kSourceCaption, kSourceText}, std::pair{kTargetCaption, kTargetText}})
        if (plat::CWnd* c = GetDlgItem(id)) c->SetWindowText(LoadResString(text));
    m_SourceEdit.SetFont(m_LargeFont2, false);
    m_TargetEdit.SetFont(m_LargeFont2, false);
    // The edits are filled once here, and nothing in this file updates them when the browser
    // navigates.
    m_SourceEdit.SetWindowText(m_CurrentFolder);
    m_TargetEdit.SetWindowText(m_TargetFolder);
    return false;
}
