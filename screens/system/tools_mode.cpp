/*
 * Runs the system tools screen, which has three soft-key pages (tools, backlight, GPS) and one
 * list-dialog popup: either the system information box or the GPS box. page_ selects which handler
 * receives soft keys, and popup_ and popup_id_ record the open box, so ShowPage can refresh that
 * box instead of rebuilding it. altitude_feet_ and lat_lon_dms_ are kept by the screen and passed
 * into the GPS box each time it is shown. OnCreate prepares the status line and panes, and
 * OnActivate then puts the screen on the tools page with the system box open.
 */
#include "screens/system/tools_mode.h"

#include <algorithm>
#include <array>

#include "core/app_commands.h"
#include "core/keys.h"
#include "core/res_string.h"
#include "dialogs/about_gps_dlg.h"
#include "dialogs/language_dlg.h"
#include "dialogs/system_info_dlg.h"
#include "instrument/status_text_line.h"
#include "platform/framework/message_box.h"
#include "platform/framework/wnd.h"
#include "screens/screen_services.h"
#include "widgets/draw_panel.h"
#include "widgets/readout_box.h"
#include "widgets/readout_panel.h"
#include "widgets/soft_key_menu.h"
#include "widgets/status_indicator.h"

namespace {

constexpr uint32_t kStatusOwner = 159;
constexpr uint32_t kDialogTitle = 61224;
constexpr uint32_t kToolsLabels[CModeBase::kKeysPerPage] = {64175, 64177, 64176, 64178,
                                                            142,   1101,  1100,  895};
constexpr uint32_t kMenuCaptions[CModeBase::kMenuKeyCount] = {1098, 1097, 184, 184, 184, 184};
constexpr uint32_t kAltitudeTitle = 1375, kMetres = 61336, kFeet = 61335;
constexpr uint32_t kPositionTitle = 1376, kDecimalMinutes = 1377, kSeconds = 1378;
constexpr uint32_t kRestartQuestion = 1374;
constexpr uint32_t kCodeExit = 0x8000001C;
constexpr int kIdYes = 6;
constexpr int kIdOk = 1;

// Hardware ids that decide which help keys stay on the tools page: kAll and kAll2 keep both the
// VNA and spectrum-analyzer keys, kVnaOnly keeps only the VNA key, kSpecAnOnly keeps only the
// spectrum-analyzer key, and any other id blanks both.
constexpr uint32_t kAll = 0x207, kAll2 = 0x107, kVnaOnly = 0x205, kSpecAnOnly = 6;

// Backlight levels and limits.
constexpr int kLevelHigh = 2, kLevelCustom = 3;
// The custom backlight level runs from 0 to kCustomMax in steps of 10, while sensor gain runs from
// -kGainMax to kGainMax, moving 10 per arrow press and 1 per wheel notch.
constexpr int kCustomMax = 100, kCustomStep = 10;
constexpr int kGainMax = 250, kGainArrowStep = 10, kGainWheelStep = 1;
constexpr int kCustomKey = 4, kGainKey = 5, kBackKey = 7;

}  // namespace

CToolsMode::CToolsMode() : CSystemScreen(kModeId, kCaption) {}

CToolsMode::~CToolsMode() = default;

// The boxes the screen opens are list dialogs.
CListDlg* CToolsMode::GetPopup() const {
    // In this file popup_ is set only by ShowPage, and only to a CSystemInfoDlg or a CAboutGpsDlg.
    return static_cast<CListDlg*>(popup_);
}

int CToolsMode::OnCreate(plat::CWnd* view, plat::CWnd* frame, int third, CColorScheme* scheme) {
    // The base class creates the shared widgets first, because the steps below use them; its
    // result is returned whatever the later steps do.
    const int result = CModeBase::OnCreate(view, frame, third, scheme);
    status_path_ = std::make_unique<CStatusTextLine>(kStatusOwner);
    ResetKeyTables();
    CreateSystemPanes(0, 0);
    // The system box itself opens when the screen is shown; until then the
    // status line already names it.
    PushDialogTitle();
    if (parent_view_) parent_view_->SetFocus();
    ShowStatusLine();
    if (status_indicator_) status_indicator_->SetValue(0, 0);
    return result;
}

void CToolsMode::ResetKeyTables() {
    // The pages are drawn by the screen itself: only the titles go blank.
    for (int p = 0; p < 6; ++p) set_page_help(p, kBlankLabel);
    for (int p : {kToolsPage, kBacklightPage, kGpsPage}) set_page_help(p, kBlankLabel);
}

int CToolsMode::ShowSoftKeys() {
    ShowSoftKeys(page_, -1);
    return 1;
}

void CToolsMode::ShowSoftKeys(int page, int key) {
    CSoftKeyMenu* menu = soft_key_menu_.get();
    if (!menu) return;
    menu->ClearHighlights();
    if (page == kBacklightPage) {
        ShowBacklightKeys(key);
        // Keys 4 and 5 are never highlighted on the backlight page, while any other key index of 0
        // or more is highlighted.
        if (key >= 0 && key != kCustomKey && key != kGainKey) menu->Highlight(key);
        menu->Show(0, CSoftKeyMenu::kAllKeys);
        return;
    }
    std::array<uint32_t, kKeysPerPage> labels;
    labels.fill(kBlankLabel);
    if (page == kToolsPage) {
        for (int k = 0; k < kKeysPerPage; ++k) labels[static_cast<size_t>(k)] = kToolsLabels[k];
        const uint32_t id = HardwareId();
        // With id kVnaOnly only the spectrum-analyzer label is blanked, and with kSpecAnOnly only
        // the VNA label is blanked.
        if (id != kAll && id != kAll2) {
            if (id != kVnaOnly) labels[kHelpVna] = kBlankLabel;
            if (id != kSpecAnOnly) labels[kHelpSpecAn] = kBlankLabel;
        }
    }
    menu->SetTexts(labels.data(), kKeysPerPage);
    if (page == kGpsPage) {
        // The second index picks which of the two choices is marked: 1 means feet or seconds, 0
        // means metres or decimal minutes.
        menu->SetKeyLabel(LoadResString(kAltitudeTitle) + u"\n", 0, kMetres, kFeet,
                          altitude_feet_ ? 1 : 0, false);
        menu->SetKeyLabel(LoadResString(kPositionTitle) + u"\n", 1, kDecimalMinutes, kSeconds,
                          lat_lon_dms_ ? 1 : 0, false);
    }
    if (key >= 0) menu->Highlight(key);
    menu->Show(0, CSoftKeyMenu::kAllKeys);
}

void CToolsMode::HighlightMenuKey(int key) {
    if (!menu_key_panel_) return;
    menu_key_panel_->Select(0, key, true);
    menu_key_panel_->Show(0, key);
}

// ------------------------------------------------------------ popups

int CToolsMode::ShowPage(int id) {
    // When the requested box is already open it is only recoloured, shown and redrawn, not
    // recreated. ReloadTexts relies on this to refresh the box it has just re-texted.
    if (CListDlg* open = GetPopup(); id == popup_id_ && open) {
        open->ReloadColours();
        open->ShowWindow(plat::SW_SHOW);
        open->EnableWindow(true);
        open->RedrawWhole();
        PassGpsFlags();
        return 1;
    }
    // Any other id, including the 0 left by ClosePopup, opens nothing and returns 0.
    if (id != kSystemBox && id != kGpsBox) return 0;
    // Closing first clears popup_id_, so if Create fails below, no box is recorded as open.
    ClosePopup();
    CListDlg* dlg = nullptr;
    if (id == kSystemBox)
        dlg = new CSystemInfoDlg(main_frame_, main_frame_);
    else
        dlg = new CAboutGpsDlg(main_frame_, main_frame_);
    PushDialogTitle();
    static_cast<CInfoDlgBase*>(dlg)->SetArea(ListArea());
    if (!dlg->Create()) {
        delete dlg;
        return 0;
    }
    // popup_ and popup_id_ are set before PassGpsFlags, because that call checks both of them.
    popup_ = dlg;
    popup_id_ = id;
    PassGpsFlags();
    dlg->ShowWindow(plat::SW_SHOW);
    dlg->EnableWindow(true);
    dlg->RedrawWhole();
    // The keys stay with the screen.
    if (parent_view_) parent_view_->SetFocus();
    ShowStatusLine();
    return 1;
}

// The title keeps one copy of the box's entry on the status line.
void CToolsMode::PushDialogTitle() {
    // The title is pushed only when the status line is empty or its last entry differs. For
    // example, with two entries whose last one is kDialogTitle, nothing is pushed, so repeated
    // ShowPage calls do not stack copies.
    if (status_path_ && (status_path_->GetCount() == 0 ||
                         status_path_->GetId(status_path_->GetCount() - 1) != kDialogTitle))
        PushStatusLine(kDialogTitle);
}

void CToolsMode::PassGpsFlags() {
    // It acts only while the GPS box is open; it sends the current units and then has the box
    // update its GPS data.
    if (popup_id_ != kGpsBox || !popup_) return;
    auto* gps = static_cast<CAboutGpsDlg*>(GetPopup());
    gps->SetDisplayFlags(altitude_feet_, lat_lon_dms_);
    gps->UpdateGps();
}

int CToolsMode::ClosePopup() {
    // The id is cleared before the base class closes the box, so the screen stops treating any box
    // as open.
    popup_id_ = 0;
    return CModeBase::ClosePopup();
}

void CToolsMode::ReloadTexts() {
    // Texts are not reloaded while a popup is closing.
    if (closing_popup_) return;
    SetMenuCaptions(kMenuCaptions);
    ShowStatusLine();
    ShowSoftKeys(page_, GetSelectedSoftKey());
    RedrawAllPanes();
    if (popup_) static_cast<CInfoDlgBase*>(GetPopup())->ReloadTexts();
    ShowPage(popup_id_);
}

// ------------------------------------------------------------ activation

void CToolsMode::OnActivate() {
    // Each activation starts again from the tools page with menu key 0 highlighted and the system
    // box open, whatever page was shown before.
    CModeBase::OnActivate();
    ShowStatusLine();
    page_ = kToolsPage;
    SetMenuCaptions(kMenuCaptions);
    if (menu_key_panel_) menu_key_panel_->Show(0, -1);
    HighlightMenuKey(0);
    ShowSoftKeys(kToolsPage, -1);
    if (draw_panel_) draw_panel_->Redraw();
    if (readout_panel_) readout_panel_->RedrawRows(0, true, 0);
    if (status_indicator_) status_indicator_->Redraw();
    ShowPage(kSystemBox);
    if (auto* s = services()) s->NoteModeChanged();
}

void CToolsMode::OnModeKey(uint32_t key) {
    // The screen is prepared for the switch before the base class handles the mode key.
    PrepareScreenSwitch();
    CModeBase::OnModeKey(key);
}

// ------------------------------------------------------------ keys

void CToolsMode::OnSoftKey(uint32_t key, int repeat) {
    CModeBase::OnSoftKey(key, repeat);
    const int index = SoftKeyFromVKey(key);
    // Key indices outside 0 to kKeysPerPage-1 are ignored after the base class has seen the key.
    if (index < 0 || index >= kKeysPerPage) return;
    switch (page_) {
        case kToolsPage:
            OnToolsItem(index);
            break;
        case kBacklightPage:
            OnBacklightKey(index);
            break;
        case kGpsPage:
            OnGpsKey(index);
            break;
        default:
            break;
    }
}

void CToolsMode::OnToolsItem(int key) {
    auto* s = services();
    switch (key) {
        case kHelpVna:
        case kHelpSpecAn:
        case kHelpPowerMeter:
        case kHelpCustom:
            ShowModeHelp(key);
            ShowSoftKeys(kToolsPage, -1);
            break;
        // Index 4 runs the time and date dialog and repaints the frame, index 5 opens the language
        // dialog, index 6 moves to the backlight page, and index 7 sends the exit command.
        case 4:
            if (s) s->RunTimeDateDialog();
            RepaintFrame();
            ShowSoftKeys(kToolsPage, -1);
            break;
        case 5:
            RunLanguageDialog();
            break;
        case 6:
            page_ = kBacklightPage;
            ShowSoftKeys(kBacklightPage, -1);
            break;
        case 7:
            OnCommand(kCodeExit, key);
            break;
        default:
            break;
    }
}

void CToolsMode::RunLanguageDialog() {
    auto* s = services();
    int result = 0;
    // Without services the dialog starts on English.
    int32_t language = s ? s->GetLanguageId() : CLanguageDlg::kEnglish;
    {
        // The dialog is scoped so that it is destroyed before the frame is told about the new
        // language.
        CLanguageDlg dlg(parent_view_, language);
        result = static_cast<int>(dlg.DoModal());
        language = dlg.GetLanguage();
    }
    if (result == kIdOk) {
        // The language is taken before the question: it asks in the chosen
        // language.
        send_to_frame(plat::WM_COMMAND, kCmdLanguage, language);
        // Yes posts WM_CLOSE, which the frame handles after this returns, and closes the box
        // without redrawing. Cancel or No redraws the tools keys and the system box.
        if (s && s->ShowScreenMessage(LoadResString(kRestartQuestion), plat::MB_YESNO) == kIdYes) {
            PrepareScreenSwitch();
            post_to_frame(plat::WM_CLOSE, 0, 0);
            ClosePopup();
            return;
        }
    }
    ShowSoftKeys(kToolsPage, -1);
    ShowPage(kSystemBox);
}

int CToolsMode::CustomLevel() const {
    auto* s = services();
    // Without services the level reads as 0.
    return s ? s->GetBacklightLevel(true) : 0;
}

int CToolsMode::SensorGain() const {
    auto* s = services();
    return s ? s->GetSensorGain() : 0;
}

void CToolsMode::OnBacklightKey(int key) {
    auto* s = services();
    switch (key) {
        case 0:
            // Turning automatic off selects the high level and passes the current custom value
            // along unchanged.
            if (s && s->IsBacklightAutomatic()) {
                s->SetAutoBacklight(false);
                s->SetBacklightLevel(kLevelHigh, CustomLevel());
            } else if (s) {
                s->SetAutoBacklight(true);
            }
            break;
        case 1:
        case 2:
        case 3:
            if (s) {
                s->SetAutoBacklight(false);
                // Keys 1, 2 and 3 map to levels 2, 1 and 0, so key 1 is the high level.
                s->SetBacklightLevel(kLevelHigh + 1 - key, CustomLevel());
            }
            break;
        case kCustomKey:
            if (s) s->SetBacklightLevel(kLevelCustom, CustomLevel());
            break;
        case kBackKey:
            // The back key returns here so that the backlight keys are not redrawn over the tools
            // page.
            BackToToolsPage();
            return;
        default:
            break;
    }
    // Keys 5 and 6 fall through to this redraw without changing anything.
    ShowSoftKeys(kBacklightPage, key);
}

void CToolsMode::OnGpsKey(int key) {
    if (key == 0) altitude_feet_ = !altitude_feet_;
    if (key == 1) lat_lon_dms_ = !lat_lon_dms_;
    if (key == 0 || key == 1) PassGpsFlags();
    // Unlike BackToToolsPage, leaving the GPS page keeps the status line as it is.
    if (key == kBackKey) {
        ShowPage(kSystemBox);
        HighlightMenuKey(0);
        page_ = kToolsPage;
        ShowSoftKeys(kToolsPage, -1);
        return;
    }
    ShowSoftKeys(kGpsPage, -1);
}

void CToolsMode::BackToToolsPage() {
    // The status line is cleared before the system box is reopened and the line is shown again.
    ClearStatusLine();
    ShowPage(kSystemBox);
    HighlightMenuKey(0);
    page_ = kToolsPage;
    ShowSoftKeys(kToolsPage, -1);
    ShowStatusLine();
}

void CToolsMode::OnMenuKey(uint32_t key, int flag) {
    CModeBase::OnMenuKey(key, flag);
    // Hard menu key 0 opens the system box on the tools page, key 1 opens the GPS box on the GPS
    // page, and any other key only reopens the system box.
    switch (HardMenuKeyIndex(key)) {
        case 0:
            ShowPage(kSystemBox);
            page_ = kToolsPage;
            ShowSoftKeys(kToolsPage, -1);
            HighlightMenuKey(0);
            break;
        case 1:
            ShowPage(kGpsBox);
            page_ = kGpsPage;
            ShowSoftKeys(kGpsPage, -1);
            HighlightMenuKey(1);
            break;
        default:
            ShowPage(kSystemBox);
            break;
    }
}

int CToolsMode::OnEscapeKey() {
    CModeBase::OnEscapeKey();
    // Escape from a sub-page returns 1 and stays on this screen; from the tools page it leaves the
    // screen and returns 0.
    if (page_ == kBacklightPage || page_ == kGpsPage) {
        BackToToolsPage();
        return 1;
    }
    // The screen the tools were entered from.
    const bool busy = fresh_activation_;
    // fresh_activation_ is true only during the switch, and its earlier value is restored
    // afterwards.
    fresh_activation_ = true;
    ReturnToMeasurementScreen(kModeId);
    fresh_activation_ = busy;
    return 0;
}

void CToolsMode::OnArrowKey(uint32_t key, int pressed) {
    CModeBase::OnArrowKey(key, pressed);
    // Arrows act only when released and only on the backlight page.
    if (page_ != kBacklightPage || pressed) return;
    auto* s = services();
    if (!s) return;
    const int selected = GetSelectedSoftKey();
    // Only the low 16 bits of the key code are compared with the arrow codes.
    const uint32_t k = key & 0xFFFF;
    if (selected == kCustomKey) {
        int level = CustomLevel();
        // Up or down moves the level by 10 within its limits, for example 95 up gives min(105,
        // 100) = 100, while right and left jump straight to the maximum and to 0.
        if (k == plat::VK_UP) level = std::min(level + kCustomStep, kCustomMax);
        if (k == plat::VK_DOWN) level = std::max(level - kCustomStep, 0);
        if (k == plat::VK_RIGHT) level = kCustomMax;
        if (k == plat::VK_LEFT) level = 0;
        s->SetBacklightLevel(kLevelCustom, level);
        ShowSoftKeys(kBacklightPage, kCustomKey);
    } else if (selected == kGainKey) {
        int gain = SensorGain();
        if (k == plat::VK_UP) gain = std::min(gain + kGainArrowStep, kGainMax);
        // Gain works the same way over -250 to 250, for example 245 up gives 250 and left gives
        // -250.
        if (k == plat::VK_DOWN) gain = std::max(gain - kGainArrowStep, -kGainMax);
        if (k == plat::VK_RIGHT) gain = kGainMax;
        if (k == plat::VK_LEFT) gain = -kGainMax;
        s->SetSensorGain(gain);
        ShowSoftKeys(kBacklightPage, kGainKey);
    }
}

int CToolsMode::OnWheel(int delta) {
    CModeBase::OnWheel(delta);
    auto* s = services();
    const int selected = GetSelectedSoftKey();
    // The selected soft-key index is returned on every path, whether or not a value changed.
    if (page_ != kBacklightPage || !s) return selected;
    if (selected == kCustomKey) {
        // Only the sign of delta matters, so a delta of 3 moves the level by 10, the same as a
        // delta of 1; the result is clamped, so 100 plus 10 stays 100.
        const int step = delta > 0 ? kCustomStep : -kCustomStep;
        s->SetBacklightLevel(kLevelCustom, std::clamp(CustomLevel() + step, 0, kCustomMax));
        ShowSoftKeys(kBacklightPage, kCustomKey);
    } else if (selected == kGainKey) {
        const int step = delta > 0 ? kGainWheelStep : -kGainWheelStep;
        s->SetSensorGain(std::clamp(SensorGain() + step, -kGainMax, kGainMax));
        ShowSoftKeys(kBacklightPage, kGainKey);
    }
    return selected;
}
