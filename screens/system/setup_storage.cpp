// CSetupMode: the setup files: listing, saving, recalling the factory
// setup, deleting and copying to and from the USB drive.
#include <string>

#include "core/app_commands.h"
#include "core/history.h"
#include "core/res_string.h"
#include "core/routines.h"
#include "core/screen_ids.h"
#include "core/sorted_item_list.h"
#include "dialogs/setup_select_dlg.h"
#include "dialogs/setup_sequence_dlg.h"
#include "dialogs/setup_texts.h"
#include "dialogs/text_entry_dlg.h"
#include "files/formats/setup_file.h"
#include "files/formats/tagged_file.h"
#include "files/listed_setup.h"
#include "files/meas_setup.h"
#include "files/usb_volume.h"
#include "files/vna_meas_setup.h"
#include "platform/framework/message_box.h"
#include "platform/fs/file_system.h"
#include "platform/fs/folder.h"
#include "platform/kernel/clock.h"
#include "platform/text/utf.h"
#include "screens/screen_services.h"
#include "screens/system/setup_mode.h"
#include "widgets/soft_key_menu.h"

namespace {

constexpr uint32_t kQuickSaveFailed = 64264, kQuickSaveException = 64265;
constexpr uint32_t kNoPowerSetup = 64268;
constexpr uint32_t kInvalidName = 64252, kOverwrite = 1340;
constexpr uint32_t kFactoryRefused = 1202, kDeleteAll = 1210;
constexpr uint32_t kNoUsbFolder = 64256, kOverwriteUsb = 64488;
constexpr uint32_t kNotASetup = 64614;
// The save dialog's title for a setup of each instrument.
constexpr uint32_t kVnaSetupCaption = 64693, kSpecAnSetupCaption = 64694,
                   kPowerSetupCaption = 64695;
constexpr char16_t kSaveFailed[] = u"Error: Could not create a new setup.";
constexpr uint32_t kSaveLabels[] = {1338, 1339, 1331, 1332, 1333, 1330, 1334, 138};
constexpr int kIdYes = 6;
constexpr uint32_t kInformation = plat::MB_OK | plat::MB_ICONASTERISK;
constexpr uint32_t kStop = plat::MB_OK | plat::MB_ICONHAND;
constexpr uint32_t kQuestion = plat::MB_YESNO | plat::MB_ICONQUESTION;
constexpr std::u16string_view kExtension = u".tws";
constexpr char16_t kFactorySAName[] = u"Factory SA", kFactoryVNAName[] = u"Factory VNA";
constexpr char16_t kGeneralSA[] = u"General SA", kGeneralVNA[] = u"General VNA";
constexpr char16_t kMeasurementSuffix[] = u" Measurement";

char16_t Lower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c;
}

bool EndsWithSetupExtension(const core::Text& name) {
    if (name.size() < kExtension.size()) return false;
    for (size_t i = 0; i < kExtension.size(); ++i)
        if (Lower(name[name.size() - kExtension.size() + i]) != kExtension[i]) return false;
    return true;
}

// Instrument paths compare without regard to case.
bool SamePath(const core::Text& a, const core::Text& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

bool IsFolder(const core::Text& path) {
    const uint32_t a = plat::file_attributes(path);
    return a != plat::INVALID_FILE_ATTRIBUTES && (a & plat::FILE_ATTRIBUTE_DIRECTORY);
}

}  // namespace

// ------------------------------------------------------------ the list

CSortedItemList* CSetupMode::List() const {
    auto* s = services();
    return s ? s->GetSetupList() : nullptr;
}

CListedSetup* CSetupMode::ListedSetupAt(const core::Text& path) const {
    CSortedItemList* list = List();
    if (!list || path.empty()) return nullptr;
    for (CSortedItem* item = list->GetHead(); item; item = item->NextItem()) {
        CListedSetup* setup = CListedSetup::From(item);
        if (setup && setup->GetFilePath() == path) return setup;
    }
    return nullptr;
}

bool CSetupMode::HasScreenFor(int32_t measurement_class) const {
    auto* s = services();
    const bool instrument = measurement_class == CMeasSetup::kClassVna ||
                            measurement_class == CMeasSetup::kClassSa ||
                            measurement_class == CMeasSetup::kClassPower;
    return instrument && s && s->FindScreen(measurement_class) != nullptr;
}

std::shared_ptr<const CListedSetup::Listing> CSetupMode::ListingOf(const core::Text& folder) const {
    auto* s = services();
    ISetupEnvironment* environment = s ? s->GetSetupEnvironment() : nullptr;
    // The whole setup of an entry is read again when it is asked for.
    return std::make_shared<const CListedSetup::Listing>(
        CListedSetup::Listing{folder, [environment](const core::Text& path) {
                                  core::Text ignored;
                                  return CSetupFile::LoadSetupObject(path, environment, &ignored);
                              }});
}

std::unique_ptr<CListedSetup> CSetupMode::ReadListed(
    const core::Text& path, core::Text* reason,
    const std::shared_ptr<const CListedSetup::Listing>& listing, const plat::Folder* folder) const {
    auto* s = services();
    std::unique_ptr<CMeasSetup> setup =
        CSetupFile::LoadSetupObject(path, s ? s->GetSetupEnvironment() : nullptr, reason, folder);
    if (!setup || !HasScreenFor(setup->GetMeasurementClass())) return nullptr;
    return std::make_unique<CListedSetup>(std::move(setup), listing);
}

void CSetupMode::ReloadSetupList() {
    if (auto* s = services()) s->DeleteSetupList();
    m_pFactorySA = m_pFactoryVNA = nullptr;
    m_pViewedSetup = nullptr;
    m_LeftOutNames.clear();
    m_LoadReport.clear();
    auto* s = services();
    if (s && !s->LoadsSetups()) return;
    LoadSetupFolders(kSetupFolder);
    m_LoadReport = LeftOutLine(m_LeftOutNames);
    ShowStatusLine();
}

void CSetupMode::LoadSetupFolders(const core::Text& folder) {
    LoadSetupList(folder);
    LoadSetupList(folder + u"\\Backup");
}

// A name left out of the list says which folder it is in: "My Setups\"
// or "My Setups\Backup\" before it.
core::Text CSetupMode::FolderOfName(const core::Text& folder) {
    constexpr std::u16string_view kVolume = u"\\FlashFX Disk\\";
    return (folder.starts_with(kVolume) ? folder.substr(kVolume.size()) : folder) + u"\\";
}

void CSetupMode::LoadSetupList(const core::Text& folder) {
    CSortedItemList* list = List();
    if (!list) return;
    plat::FindData data;
    plat::FindFile find = plat::FindFile::first(folder + u"\\*" + core::Text(kExtension), data);
    if (!find) return;
    // The folder is mapped and checked once; its files open by name in it.
    const plat::Folder opened = plat::Folder::open(folder);
    const std::shared_ptr<const CListedSetup::Listing> listing = ListingOf(folder);
    for (bool more = true; more; more = find.next(data)) {
        if (data.attributes & (plat::FILE_ATTRIBUTE_DIRECTORY | plat::FILE_ATTRIBUTE_HIDDEN))
            continue;
        if (!EndsWithSetupExtension(data.name)) continue;
        const core::Text path = folder + u"\\" + data.name;
        core::Text reason;
        std::unique_ptr<CListedSetup> listed;
        if (data.attributes & plat::FILE_ATTRIBUTE_DEVICE)
            reason = path + u": not a file";  // a pipe, socket or device
        else
            listed = ReadListed(path, &reason, listing, opened ? &opened : nullptr);
        if (!listed) {
            if (reason.empty()) continue;  // read, but no screen of its kind
            HistoryAddText(CTaggedFile::kHistoryFiles, u"Setup not listed: " + reason);
            m_LeftOutNames.push_back(FolderOfName(folder) + data.name);
            continue;
        }
        if (data.name == kFactoryVNA) m_pFactoryVNA = listed.get();
        if (data.name == kFactorySA) m_pFactorySA = listed.get();
        list->Add(listed.release());
    }
}

bool CSetupMode::ListSetupFile(const core::Text& path, core::Text* reason) {
    CSortedItemList* list = List();
    if (!list) return false;
    const size_t slash = path.find_last_of(u'\\');
    std::unique_ptr<CListedSetup> listed =
        ReadListed(path, reason, ListingOf(path.substr(0, slash == core::Text::npos ? 0 : slash)));
    if (!listed) return false;
    // A file listed already has its entry replaced.
    for (CSortedItem* item = list->GetHead(); item; item = item->NextItem()) {
        if (!SamePath(item->GetFilePath(), path)) continue;
        CListedSetup* old = CListedSetup::From(item);
        if (old == m_pViewedSetup) m_pViewedSetup = nullptr;
        if (old == m_pFactorySA) m_pFactorySA = nullptr;
        if (old == m_pFactoryVNA) m_pFactoryVNA = nullptr;
        list->Remove(item);
        delete item;
        break;
    }
    list->Add(listed.release());
    return true;
}

void CSetupMode::AddCopiedSetup(const core::Text& name) {
    auto* s = services();
    if (!List() || !EndsWithSetupExtension(name) || (s && !s->LoadsSetups())) return;
    core::Text reason;
    if (!ListSetupFile(core::Text(kSetupFolder) + u"\\" + name, &reason)) {
        // A setup of a kind this unit has no screen for stays on the flash
        // volume unlisted, and the user is told.
        ShowFileMessage(LeftOutLine({name}), kInformation);
    }
}

// After a save only the saved file's entry changes: it is read alone, as a
// listing of the folders would read it. A file named as a factory setup
// (whose entry the backup folder's file of that name takes) and a file that
// does not read back as a listed setup have the folders read again.
void CSetupMode::ListSavedSetup(const core::Text& path) {
    auto* s = services();
    const core::Text name = path.substr(path.find_last_of(u'\\') + 1);
    core::Text reason;
    if (!s || !s->LoadsSetups() || name == kFactorySA || name == kFactoryVNA ||
        !ListSetupFile(path, &reason)) {
        ReloadSetupList();
        return;
    }
    m_pViewedSetup = nullptr;
}

void CSetupMode::RefillList() {
    if (!m_pSelectDlg) return;
    m_pSelectDlg->Reload();
    ReportLeftOut();
}

// Files left out of the listing are named in a message box over the filled
// list, once: the same files left out again at the next listing say
// nothing new.
void CSetupMode::ReportLeftOut() {
    if (m_LeftOutNames == m_NamesShown) return;
    m_NamesShown = m_LeftOutNames;
    if (m_LeftOutNames.empty()) return;
    ShowLeftOutFiles(m_LeftOutNames);
    // The keys go on moving the list's highlight.
    if (m_pSelectDlg && m_pSelectDlg->List().exists()) m_pSelectDlg->List().SetFocus();
}

CMeasSetup* CSetupMode::GetCurrentSetup() const {
    if (!m_pContextSetup || m_pContextSetup->GetMeasurementClass() == CMeasSetup::kClassPower)
        return nullptr;
    return m_pContextSetup;
}

bool CSetupMode::IsFactory(const CListedSetup* setup) const {
    return setup && (setup == m_pFactorySA || setup == m_pFactoryVNA);
}

// ------------------------------------------------------------ saving

void CSetupMode::DoQuickSave() {
    if (m_bBusy) return;
    m_bBusy = true;
    auto* s = services();
    try {
        CMeasSetup* setup = GetCurrentSetup();
        // Entered from the power meter there is no setup file to write: the
        // key says so rather than doing nothing.
        if (!setup && m_pContextSetup && s)
            s->ShowScreenMessage(LoadResString(kNoPowerSetup), plat::MB_OK);
        if (m_pSelectDlg && setup) {
            if (!setup->QuickSave()) {
                if (s) s->ShowScreenMessage(LoadResString(kQuickSaveFailed), plat::MB_OK);
            } else {
                ListSavedSetup(setup->GetFilePath());
                RefillList();
            }
        }
    } catch (...) {
        if (s) s->ShowScreenMessage(LoadResString(kQuickSaveException), plat::MB_OK);
    }
    if (m_pSelectDlg) m_pSelectDlg->Invalidate();
    m_bBusy = false;
}

// The save dialog over the frame: the time now, the setup's kind, its four
// texts and the path the name makes.
bool CSetupMode::RunSaveDialog(SetupSaveInfo& info) {
    CSaveInfoDlg dlg(main_frame_);
    const plat::SystemTime now = plat::local_time();
    dlg.m_DateTime = core::FormatText("%02d/%02d/%04d %02d:%02d:%02d", now.month, now.day, now.year,
                                      now.hour, now.minute, now.second);
    switch (info.measurement_class) {
        case CMeasSetup::kClassVna:
            dlg.m_Caption = LoadResString(kVnaSetupCaption);
            break;
        case CMeasSetup::kClassSa:
            dlg.m_Caption = LoadResString(kSpecAnSetupCaption);
            break;
        case CMeasSetup::kClassPower:
            dlg.m_Caption = LoadResString(kPowerSetupCaption);
            break;
        default:
            break;
    }
    dlg.m_Name = info.name;
    dlg.m_Title = info.title;
    dlg.m_Subtitle = info.subtitle;
    dlg.m_Notes = info.notes;
    dlg.m_Path = core::Text(kSetupFolder) + u"\\" + info.name + core::Text(kExtension);
    if (dlg.DoModal() != plat::IDOK) return false;
    info.name = dlg.m_Name;
    info.title = dlg.m_Title;
    info.subtitle = dlg.m_Subtitle;
    info.notes = dlg.m_Notes;
    return true;
}

void CSetupMode::SaveSetupAs(CMeasSetup* setup) {
    if (soft_key_menu_) {
        soft_key_menu_->SetTexts(kSaveLabels, kKeysPerPage);
        soft_key_menu_->ClearHighlights();
        soft_key_menu_->Show(0, CSoftKeyMenu::kAllKeys);
    }
    if (m_bBusy || !setup) return;
    m_bBusy = true;
    SetupSaveInfo info{setup->GetSetupLabel(), setup->GetTitle(), setup->GetSubtitle(),
                       setup->GetNotes(), setup->GetMeasurementClass()};
    // A factory setup is proposed under the general name, so that save never
    // overwrites the factory file.
    const bool vna = setup->GetMeasurementClass() == CMeasSetup::kClassVna;
    if (info.name == (vna ? kFactoryVNAName : kFactorySAName)) {
        info.name = vna ? kGeneralVNA : kGeneralSA;
        info.title = info.name + kMeasurementSuffix;
        info.subtitle.clear();
    }
    RefreshPane(kPaneDrawPanel);
    if (RunSaveDialog(info)) CreateSetupFile(setup, info);
    ShowPageLabels(page_);
    PostPaneRedraw(kPaneSoftKeys);
    PostPaneRedraw(kPaneDrawPanel);
    ReloadTexts();
    if (m_pSelectDlg) m_pSelectDlg->Invalidate();
    m_bBusy = false;
}

bool CSetupMode::CreateSetupFile(CMeasSetup* setup, const SetupSaveInfo& info) {
    auto* s = services();
    auto ask = [s](uint32_t id, uint32_t style) {
        return s ? s->ShowScreenMessage(LoadResString(id), style) : 0;
    };
    if (!setup) return false;
    if (!CListedSetup::IsValidName(info.name)) {
        ask(kInvalidName, plat::MB_OK);
        return false;
    }
    const core::Text path = core::Text(kSetupFolder) + u"\\" + info.name + core::Text(kExtension);
    if (plat::file_exists(path)) {
        if (ask(kOverwrite, kQuestion) != kIdYes) return false;
        // The calibration of the file overwritten goes with it; that of the
        // setup's own name stays with its own file.
        if (auto cal = CVNAMeasSetup::CalFilePathFor(info.name)) CMeasSetup::DeleteFile(*cal);
    }
    const SetupSaveInfo before{setup->GetSetupLabel(), setup->GetTitle(), setup->GetSubtitle(),
                               setup->GetNotes()};
    const core::Text before_path = setup->GetFilePath();
    setup->SetSetupLabel(info.name);
    setup->SetTitle(info.title);
    setup->SetSubtitle(info.subtitle);
    setup->SetNotes(info.notes);
    setup->SetFilePath(path);
    if (!setup->Save()) {
        setup->SetSetupLabel(before.name);
        setup->SetTitle(before.title);
        setup->SetSubtitle(before.subtitle);
        setup->SetNotes(before.notes);
        setup->SetFilePath(before_path);
        if (s) s->ShowScreenMessage(kSaveFailed, plat::MB_OK);
        return false;
    }
    ListSavedSetup(path);
    RefillList();
    return true;
}

// ------------------------------------------------------------ recalling

void CSetupMode::RecallDefault() {
    if (!m_pSelectDlg) return;
    m_pSelectDlg->SetActedOn(true);
    CListedSetup* factory = nullptr;
    const int32_t kind = m_pContextSetup ? m_pContextSetup->GetMeasurementClass() : 0;
    if (kind == CMeasSetup::kClassVna) factory = m_pFactoryVNA;
    if (kind == CMeasSetup::kClassSa) factory = m_pFactorySA;
    if (!factory) {
        auto* s = services();
        switch (s ? s->GetHardwareId() : 0) {
            case 0x205:
                factory = m_pFactoryVNA;
                break;
            case 6:
            case 0x107:
            case 0x207:
                factory = m_pFactorySA;
                break;
            default:
                break;
        }
    }
    if (factory) PostSetupRecall(main_frame_, factory);
    m_pSelectDlg->Invalidate();
}

// ------------------------------------------------------------ deleting

void CSetupMode::DeleteSetup(CListedSetup* setup) {
    CSortedItemList* list = List();
    if (!setup || !list || !list->Remove(setup)) return;
    if (setup == m_pViewedSetup) m_pViewedSetup = nullptr;
    if (setup == m_pFactorySA) m_pFactorySA = nullptr;
    if (setup == m_pFactoryVNA) m_pFactoryVNA = nullptr;
    // A network analyzer setup's calibration file goes with it: its setup
    // is read before its file is deleted.
    CMeasSetup* object =
        setup->GetMeasurementClass() == CMeasSetup::kClassVna ? setup->GetSetup() : nullptr;
    CMeasSetup::DeleteFile(setup->GetFilePath());
    if (object) object->DeleteCalFile();
    delete setup;
}

void CSetupMode::AskAndDelete(uint32_t question) {
    auto* s = services();
    CListedSetup* target = HighlightedSetup();
    const bool from_list = target != nullptr;
    if (!target && m_pSequenceDlg) target = m_pViewedSetup;
    if (!target) return;
    if (IsFactory(target)) {
        if (s) s->ShowScreenMessage(LoadResString(kFactoryRefused), kStop);
        return;
    }
    // The question box's loop runs what was posted before it (a recall
    // rebuilds the list): the setup is looked up again by its file.
    const core::Text path = target->GetFilePath();
    if (!s || s->ShowScreenMessage(LoadResString(question), kQuestion) != kIdYes) return;
    target = ListedSetupAt(path);
    if (!target || IsFactory(target)) return;
    DeleteSetup(target);
    if (from_list) {
        if (m_pSelectDlg) m_pSelectDlg->SetActedOn(false);
        RefillList();
        return;
    }
    m_pViewedSetup = nullptr;
    OpenSetupList();
    ShowPageLabels(kMainPage);
}

void CSetupMode::DeleteAll() {
    auto* s = services();
    if (!m_pSelectDlg || !List() || !s) return;
    if (s->ShowScreenMessage(LoadResString(kDeleteAll), kQuestion) != kIdYes) return;
    // The question box's loop runs what was posted before it: a recall
    // deletes the list, which is taken as it is after the answer.
    CSortedItemList* list = List();
    if (!m_pSelectDlg || !list) return;
    list->SetSortMode(1);
    for (CSortedItem* item = list->GetHead(); item;) {
        CSortedItem* next = item->NextItem();
        CListedSetup* setup = CListedSetup::From(item);
        if (setup && !IsFactory(setup)) DeleteSetup(setup);
        item = next;
    }
    RefillList();
}

// ------------------------------------------------------------ the USB drive

bool CSetupMode::MakeUsbFolder() {
    if (IsFolder(kUsbFolder) || plat::create_directory(kUsbFolder)) return true;
    // The folder that could not be made is named.
    ShowFileMessage(LoadResString(kNoUsbFolder) + u"\n" + kUsbFolder, kInformation);
    return false;
}

// The file of a setup to copy: the highlighted setup's own file when it is
// the one named (a backup setup lives in the backup folder), else the file
// of that name in the setup folder.
core::Text CSetupMode::SetupFileNamed(const core::Text& name) const {
    const CListedSetup* setup = HighlightedSetup();
    if (setup && setup->GetName() == name && !setup->GetFilePath().empty())
        return setup->GetFilePath();
    return core::Text(kSetupFolder) + u"\\" + name + core::Text(kExtension);
}

// Whether the file reads as a setup; a file that does not is named and
// nothing is copied.
bool CSetupMode::IsSetupFile(const core::Text& path) {
    auto* s = services();
    core::Text reason;
    if (CSetupFile::LoadSetupObject(path, s ? s->GetSetupEnvironment() : nullptr, &reason))
        return true;
    const size_t cut = path.find_last_of(u'\\');
    const core::Text name = cut == core::Text::npos ? path : path.substr(cut + 1);
    ShowFileMessage(FormatResString(kNotASetup, plat::to_utf8(name).c_str()), kStop);
    return false;
}

// One setup onto the USB drive; a file of that name there is replaced only
// when the user says so.
void CSetupMode::CopySetupToUsb(const core::Text& name) {
    const core::Text path = SetupFileNamed(name);
    const size_t cut = path.find_last_of(u'\\');
    if (cut == core::Text::npos) return;
    const core::Text file = path.substr(cut + 1);
    const uint32_t a = plat::file_attributes(core::Text(kUsbFolder) + u"\\" + file);
    const bool taken = a != plat::INVALID_FILE_ATTRIBUTES &&
                       !(a & (plat::FILE_ATTRIBUTE_DIRECTORY | plat::FILE_ATTRIBUTE_HIDDEN));
    if (taken && ShowFileMessage(LoadResString(kOverwriteUsb), kQuestion) != kIdYes) return;
    CopyFileWithProgress(path.substr(0, cut), file, kUsbFolder);
}

void CSetupMode::CopySetupsWithUsbDisk(bool single, bool to_usb, const core::Text& name) {
    auto* s = services();
    if (const core::Text refusal = files::UsbVolumeRefusal(); !refusal.empty()) {
        if (s) s->ShowScreenMessage(refusal, kInformation);
    } else if (!to_usb) {
        // The user picks one file, in the drive's setup folder or, when the
        // drive has none, from its top; the dialog asks before a setup of
        // the same name is replaced.
        const core::Text source = IsFolder(kUsbFolder) ? kUsbFolder : kUsbVolume;
        core::Text folder, name;
        if (PickFileToCopy(source, kSetupFolder, u"tws", folder, name) &&
            IsSetupFile(folder + u"\\" + name) && CopyFileWithProgress(folder, name, kSetupFolder))
            AddCopiedSetup(name);
        RefillList();
    } else if (!single) {
        if (MakeUsbFolder()) CopyFolderFiles(nullptr, kSetupFolder, kUsbFolder, 1);
    } else if (!name.empty() && MakeUsbFolder()) {
        CopySetupToUsb(name);
    }
    if (soft_key_menu_) soft_key_menu_->ClearHighlights();
    PostPaneRedraw(kPaneReadout);
    PostPaneRedraw(kPaneHome);
    PostPaneRedraw(kPaneSoftKeys);
    PostPaneRedraw(kPaneDrawPanel);
    ReloadTexts();
}
