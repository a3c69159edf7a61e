/*
 * Builds and runs the help viewer. The constructor registers the controls and the template and
 * binds the text edit. OnInitDialog sets fonts and soft-key labels, stretches the dialog over the
 * viewer area, then reads the file into the edit. ReadFile reads at most kLargestHelpFile bytes
 * and hands them to DecodeHelpText. Scroll does nothing until the edit window exists. Enter and
 * Escape are acted on only at the release of a press recorded by OnKeyDown.
 */
#include "dialogs/quick_help_dlg.h"

#include <mutex>
#include <vector>

#include "core/res_string.h"
#include "dialogs/dialog_services.h"
#include "platform/framework/controls.h"
#include "platform/framework/message_box.h"
#include "platform/fs/file.h"

namespace {

constexpr int kSoftKeyCount = 8;
// A help file larger than this is shown up to here.
constexpr int64_t kLargestHelpFile = 4 << 20;
// The viewer covers the screen between the title bar, the soft keys and
// the menu keys, so that nothing of the screen behind shows beside it.
constexpr plat::Rect kViewerArea{0, 30, 705, 560};
constexpr int kMargin = 6;

void RegisterQuickHelpTemplate() {
    // std::call_once registers the template exactly once, however many viewers are built or from
    // which threads.
    static std::once_flag once;
    std::call_once(once, [] {
        using namespace plat;
        DialogTemplate t;
        t.id = CQuickHelpDlg::IDD;
        t.style = WS_POPUP | WS_BORDER;
        t.x = 4;
        t.y = 22;
        t.cx = 390;
        t.cy = 290;
        t.items = {
            {"STATIC", u"Quick Help", CQuickHelpDlg::kTitleStatic, SS_CENTER, 6, 4, 378, 16},
            {"EDIT", u"", CQuickHelpDlg::kTextEdit,
             ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL | WS_BORDER, 6, 24, 378, 260},
        };
        register_dialog_template(t);
    });
}

}  // namespace

CQuickHelpDlg::CQuickHelpDlg(plat::CWnd* parent, std::u16string title, std::u16string path)
    : CSoftKeyDlg(IDD, parent), m_Title(std::move(title)), m_Path(std::move(path)) {
    // Both the control classes and template IDD must be registered before the dialog window is
    // created from the template.
    plat::register_basic_controls();
    RegisterQuickHelpTemplate();
    // From here on, m_Text calls act on the edit with id kTextEdit once the dialog exists.
    AttachControl(kTextEdit, &m_Text);
}

CQuickHelpDlg::~CQuickHelpDlg() {
    if (m_Text.exists()) m_Text.DestroyWindow();
}

std::u16string CQuickHelpDlg::DecodeHelpText(std::span<const uint8_t> bytes) {
    size_t start = 0;
    // Bytes FF FE 48 00 69 00 give start 2 and the text "Hi". Without the mark, the first two
    // bytes are decoded as a character.
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) start = 2;
    std::u16string text;
    text.reserve((bytes.size() - start) / 2);
    // Stopping at i + 1 drops a trailing odd byte: five bytes after the mark yield two characters.
    for (size_t i = start; i + 1 < bytes.size(); i += 2) {
        // Little-endian: the low byte comes first.
        const auto unit = static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        if (unit == 0) break;
        text.push_back(unit);
    }
    return text;
}

bool CQuickHelpDlg::ReadFile(std::u16string& text) const {
    plat::File file = plat::File::open(m_Path, plat::FileAccess::Read, plat::FileOpen::Existing);
    if (!file) return false;
    const int64_t size = file.size();
    // A negative size means the size is unknown, which counts as a failed read.
    if (size < 0) return false;
    std::vector<uint8_t> bytes(static_cast<size_t>(std::min(size, kLargestHelpFile)));
    size_t got = 0;
    // Short reads keep looping. A zero read ends the file early, and only the bytes actually got
    // are decoded.
    while (got < bytes.size()) {
        const int64_t n = file.read(std::as_writable_bytes(std::span(bytes).subspan(got)));
        if (n < 0) return false;
        if (n == 0) break;
        got += static_cast<size_t>(n);
    }
    text = DecodeHelpText(std::span(bytes).first(got));
    return true;
}

bool CQuickHelpDlg::OnInitDialog() {
    CSoftKeyDlg::OnInitDialog();
    if (m_LargeFont2) {
        if (auto* t = GetDlgItem(kTitleStatic)) t->SetFont(m_LargeFont2, true);
        m_Text.SetFont(m_LargeFont2, true);
    }
    // Entry i labels soft key i + 1. Keys 5 to 7 are blank.
    static constexpr uint32_t kLabels[kSoftKeyCount] = {
        kPreviousPageLabel, kNextPageLabel, kFirstPageLabel, kLastPageLabel,
        kBlankLabel,        kBlankLabel,    kBlankLabel,     kCloseLabel};
    ShowSoftKeyLabels(m_pSoftKeys, kLabels);
    // The area is laid out before the text goes in. If the file cannot be read, the title is left
    // unchanged and the empty edit stays.
    FillArea();
    std::u16string text;
    if (ReadFile(text)) {
        if (auto* t = GetDlgItem(kTitleStatic)) t->SetWindowText(m_Title);
        m_Text.SetWindowText(text);
    } else {
        dialog_services::ShowMessage(LoadResString(kCannotOpenText) + u"\n" + m_Path,
                                     plat::MB_OK | plat::MB_ICONEXCLAMATION);
    }
    SetFocus();
    // Focus is set explicitly, so the dialog returns false.
    return false;
}

void CQuickHelpDlg::FillArea() {
    // The window is moved first so that GetClientRect reports the new size.
    MoveWindow(kViewerArea);
    const plat::Rect client = GetClientRect();
    int text_top = kMargin;
    if (plat::CWnd* title = GetDlgItem(kTitleStatic)) {
        plat::Rect r = title->GetWindowRect();
        const int height = r.height();
        title->MoveWindow({kMargin, kMargin, client.right - kMargin, kMargin + height});
        // The title keeps its height; with height 16, the text starts at 6 + 16 + 6 = 28.
        text_top = kMargin + height + kMargin;
    }
    if (m_Text.exists())
        m_Text.MoveWindow({kMargin, text_top, client.right - kMargin, client.bottom - kMargin});
}

void CQuickHelpDlg::Scroll(int lines) {
    if (m_Text.exists()) m_Text.LineScroll(lines);
}

bool CQuickHelpDlg::OnSoftKey(int index, bool pressed) {
    // A press of soft key 3 or higher is reported handled and does nothing. A press of keys 1 or 2
    // is reported unhandled. Every action happens on the release.
    if (pressed) return index >= 2;
    switch (index) {
        case 0:
            Scroll(-kPageLines);
            return true;
        case 1:
            Scroll(kPageLines);
            return true;
        case 2:
            // Scrolling 32767 lines reaches the top of any text shorter than that.
            Scroll(-kEndLines);
            return true;
        case 3:
            Scroll(kEndLines);
            return true;
        case 7:
            OnCancel();
            return true;
        default:
            return false;
    }
}

bool CQuickHelpDlg::OnArrow(uint32_t key, bool pressed) {
    // Left and Right releases are swallowed too; only Up and Down scroll.
    if (pressed) return true;
    if (key == plat::VK_UP) Scroll(-1);
    if (key == plat::VK_DOWN) Scroll(1);
    return true;
}

bool CQuickHelpDlg::OnKeyDown(uint32_t key, uint16_t repeat, uint32_t flags) {
    if (key == plat::VK_RETURN) m_bEnterDown = true;
    if (key == plat::VK_ESCAPE) m_bEscapeDown = true;
    return CSoftKeyDlg::OnKeyDown(key, repeat, flags);
}

bool CQuickHelpDlg::OnKeyUp(uint32_t key, uint16_t repeat, uint32_t flags) {
    // VK_LEFT through VK_DOWN covers Left, Up, Right and Down.
    if (key >= plat::VK_LEFT && key <= plat::VK_DOWN) return OnArrow(key, false);
    if (key == plat::VK_RETURN || key == plat::VK_ESCAPE) {
        bool& down = key == plat::VK_RETURN ? m_bEnterDown : m_bEscapeDown;
        const bool seen = down;
        // The flag is cleared on every release, so each press closes the dialog at most once.
        down = false;
        if (seen && key == plat::VK_RETURN) OnOK();
        if (seen && key == plat::VK_ESCAPE) OnCancel();
        return true;
    }
    return CSoftKeyDlg::OnKeyUp(key, repeat, flags);
}
