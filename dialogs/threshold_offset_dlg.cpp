/*
 * Runs a soft-key dialog for entering the threshold offset, with a read-only field that shows the
 * resulting level (reference level plus offset). The constructor registers the dialog layout once
 * and attaches both numeric edits by control id. OnInitDialog sets the captions, configures the
 * offset edit's default, range and steps, and labels only the update soft key. Releasing that key,
 * or pressing Enter, validates the typed text and refreshes the level. Only an accepted Enter
 * stores the clamped offset in m_Result and closes the dialog; until then GetValue returns the
 * offset the dialog was built with.
 */
#include "dialogs/threshold_offset_dlg.h"

#include <array>
#include <mutex>

#include "core/res_string.h"
#include "core/units.h"
#include "platform/framework/dialog.h"
#include "widgets/soft_key_menu.h"

namespace {

constexpr uint32_t kBlankLabel = 184;
constexpr double kWheelStep = 1;
constexpr double kArrowStep = 10;

void RegisterTemplate() {
    // The once_flag makes the layout register once per process, however many dialogs are
    // constructed.
    static std::once_flag once;
    std::call_once(once, [] {
        using namespace plat;
        DialogTemplate t;
        t.id = CThresholdOffsetDlg::IDD;
        t.style = WS_POPUP | DS_MODALFRAME | DS_CENTER | WS_BORDER;
        t.cx = 216;
        t.cy = 92;
        const uint32_t edit = ES_LEFT | ES_AUTOHSCROLL | WS_BORDER;
        t.items = {
            {"STATIC", u"", CThresholdOffsetDlg::kOffsetCaption, SS_LEFT, 5, 4, 200, 12},
            {"EDIT", u"", CThresholdOffsetDlg::kOffsetEdit, edit | WS_TABSTOP, 5, 17, 136, 26},
            {"STATIC", u"", CThresholdOffsetDlg::kOffsetUnit, SS_LEFT, 146, 26, 65, 15},
            {"STATIC", u"", CThresholdOffsetDlg::kLevelCaption, SS_LEFT, 5, 48, 200, 12},
            {"EDIT", u"", CThresholdOffsetDlg::kLevelEdit, edit | ES_READONLY, 5, 61, 136, 26},
            {"STATIC", u"", CThresholdOffsetDlg::kLevelUnit, SS_LEFT, 146, 70, 65, 15},
        };
        register_dialog_template(t);
    });
}

}  // namespace

// m_Result starts at the given offset, so a cancelled dialog still reports the offset it opened
// with.
CThresholdOffsetDlg::CThresholdOffsetDlg(plat::CWnd* parent, std::u16string initial_text,
                                         double offset, double reference_level)
    : CSoftKeyDlg(IDD, parent),
      m_InitialText(std::move(initial_text)),
      m_Offset(offset),
      m_Reference(reference_level),
      m_Result(offset) {
    RegisterTemplate();
    AttachControl(kOffsetEdit, &m_OffsetEdit);
    AttachControl(kLevelEdit, &m_LevelEdit);
}

CThresholdOffsetDlg::~CThresholdOffsetDlg() {
    // Each edit is destroyed only while its window still exists.
    if (m_OffsetEdit.exists()) m_OffsetEdit.DestroyWindow();
    if (m_LevelEdit.exists()) m_LevelEdit.DestroyWindow();
}

bool CThresholdOffsetDlg::OnInitDialog() {
    CSoftKeyDlg::OnInitDialog();
    m_Title = LoadResString(kTitle);
    SetWindowText(m_Title);
    const std::pair<int, core::Text> captions[] = {{kOffsetCaption, LoadResString(kOffsetText)},
                                                   {kLevelCaption, LoadResString(kLevelText)},
                                                   {kOffsetUnit, UnitName(UNIT_RETURN_LOSS)},
                                                   {kLevelUnit, UnitName(UNIT_DBM)}};
    for (const auto& [id, text] : captions)
        if (plat::CWnd* c = GetDlgItem(id)) c->SetWindowText(text);
    m_OffsetEdit.SetFont(m_SmallFont);
    // The default is the value the edit gives back when its text holds no number.
    m_OffsetEdit.SetDefault(m_Offset);
    m_OffsetEdit.SetRange(kMinimum, kMaximum);
    m_OffsetEdit.SetSteps(kWheelStep, kArrowStep);
    m_OffsetEdit.SetSelectAll(false);
    m_OffsetEdit.SetText(m_InitialText);
    m_LevelEdit.SetFormat(kLevelFormat);
    // For example, a reference of -10 and an offset of 15 show 5.0, formatted by kLevelFormat.
    m_LevelEdit.SetValue(m_Reference + m_Offset);  // the current threshold
    if (m_pSoftKeys) {
        m_pSoftKeys->ResetChildren();
        std::array<uint32_t, CSoftKeyMenu::kKeyCount> ids;
        // Every key is blank except kUpdateKey (index 4, soft key 5).
        ids.fill(kBlankLabel);
        ids[kUpdateKey] = kUpdateLabel;
        ShowSoftKeyLabels(m_pSoftKeys, ids);
    }
    m_OffsetEdit.Activate();
    // Returns false because Activate has already placed the focus.
    return false;
}

void CThresholdOffsetDlg::ShowLevel() {
    // The variable is preset to m_Offset so that text holding no number leaves the current offset
    // in the sum.
    double offset = m_Offset;
    m_OffsetEdit.GetValue(offset);
    m_LevelEdit.SetValue(m_Reference + offset);
}

std::u16string CThresholdOffsetDlg::GetLevelText() const {
    // Gives an empty string once the level edit's window is gone.
    return m_LevelEdit.exists() ? m_LevelEdit.GetWindowText() : std::u16string();
}

bool CThresholdOffsetDlg::OnSoftKey(int index, bool pressed) {
    // Any other soft key returns false and is left unhandled here.
    if (index != kUpdateKey) return false;
    // Acts on the release; the press is only consumed.
    if (!pressed) {
        m_OffsetEdit.Validate();
        ShowLevel();
    }
    return true;
}

void CThresholdOffsetDlg::OnOK() {
    // ShowLevel runs before the validity check, so a refused Enter still refreshes the shown
    // level.
    const bool valid = m_OffsetEdit.Validate();
    ShowLevel();
    if (!valid) return;
    double v = m_Offset;
    m_OffsetEdit.GetValue(v);
    // Clamp limits the value to the range set in OnInitDialog, -50 to 300.
    m_Result = m_OffsetEdit.Clamp(v);
    CSoftKeyDlg::OnOK();
}

void CThresholdOffsetDlg::OnFocus(plat::WindowHandle) {
    // Regaining focus hands the input back to the offset edit.
    m_OffsetEdit.Reactivate();
}
