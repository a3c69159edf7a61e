/*
 * Shows the program's messages either in its own CMessageDlg (RunBox) or in the framework's system
 * box (StandardMessageBox) over the main view. Both paths first hand the text and style to the one
 * installed observer. While the app is closing, they write the text to debug output and return a
 * fixed answer instead of showing a box. Notify copies the mutex-guarded observer under the lock
 * and calls the copy outside it.
 */
#include "app/message_box.h"

#include <mutex>

#include "app/celvane_app.h"
#include "core/res_string.h"
#include "platform/framework/controls.h"
#include "platform/framework/message_box.h"
#include "platform/kernel/debug_out.h"
#include "platform/text/utf.h"

namespace {

constexpr char16_t kStandardCaption[] = u"Tarnwick";

std::mutex g_observerMutex;
MessageBoxObserver g_observer;

void Notify(const std::u16string& text, uint32_t style) {
    MessageBoxObserver observer;
    {
        std::lock_guard lock(g_observerMutex);
        observer = g_observer;
    }
    if (observer) observer(text, style);
}

plat::CWnd* MainView() {
    CCelvaneApp* app = CCelvaneApp::GetApp();
    return app ? app->GetMainView() : nullptr;
}

// A program that is closing has no screen left and nobody to answer a box:
// the message goes to the debug output instead, and the caller takes the
// answer that changes nothing.
bool ClosingWithoutScreen(const std::u16string& text) {
    CCelvaneApp* app = CCelvaneApp::GetApp();
    if (!app || !app->IsClosing()) return false;
    plat::debug_printf("Message while closing: %s\n", plat::to_utf8(text).c_str());
    return true;
}

// A fixed answer per button set: MB_OK gives IDOK, MB_YESNO gives IDNO, and anything else
// (MB_OKCANCEL, say) gives IDCANCEL.
int QuietAnswer(uint32_t style) {
    switch (style & plat::MB_TYPEMASK) {
        case MB_OK:
            return plat::IDOK;
        case MB_YESNO:
            return plat::IDNO;
        default:
            return plat::IDCANCEL;
    }
}

}  // namespace

namespace {

int RunBox(const std::u16string& text, const std::vector<std::u16string>& names, uint32_t style,
           const std::u16string& caption) {
    const uint32_t buttons = style & plat::MB_TYPEMASK;
    // Rejected button sets return before Notify, so observers never see them.
    if (buttons != MB_OK && buttons != MB_YESNO) return plat::IDCANCEL;
    plat::CWnd* view = MainView();
    std::u16string seen = text;
    // Only the observer and the debug output get the joined text, e.g. "Delete?\nA\nB"; the dialog
    // takes the text and the names apart.
    for (const std::u16string& name : names) seen += u"\n" + name;
    Notify(seen, style);
    if (ClosingWithoutScreen(seen)) return QuietAnswer(style);
    intptr_t code;
    {
        CMessageDlg dlg(view, text, style, caption);
        dlg.SetNames(names);
        code = dlg.DoModal();
    }
    if (view && plat::is_window(view)) {
        view->Invalidate();
        view->SetFocus();
    }
    // Any other dialog code folds into the pair's second answer; for MB_YESNO, IDCANCEL becomes
    // IDNO.
    if (buttons == MB_OK) return code == plat::IDOK ? plat::IDOK : plat::IDCANCEL;
    return code == plat::IDYES ? plat::IDYES : plat::IDNO;
}

}  // namespace

int ShowMessage(const std::u16string& text, uint32_t style, uint32_t /*extra*/,
                const std::u16string& caption) {
    return RunBox(text, {}, style, caption);
}

int ShowMessageList(const std::u16string& text, const std::vector<std::u16string>& names,
                    uint32_t style) {
    // Only the button bits are replaced: MB_YESNO|MB_ICONQUESTION becomes MB_OK|MB_ICONQUESTION.
    return RunBox(text, names, (style & ~plat::MB_TYPEMASK) | MB_OK, {});
}

int ShowMessageById(uint32_t id, uint32_t style, uint32_t extra) {
    return ShowMessage(LoadResString(id), style, extra);
}

// Unlike RunBox, any button set passes through, the view only gets the focus back (no repaint),
// and the system box's answer comes back unchanged.
int StandardMessageBox(const std::u16string& text, uint32_t style) {
    Notify(text, style);
    if (ClosingWithoutScreen(text)) return QuietAnswer(style);
    plat::CWnd* view = MainView();
    const int answer = plat::message_box(view, text, kStandardCaption, style);
    if (view && plat::is_window(view)) view->SetFocus();
    return answer;
}

void ShowExceptionMessage(const std::u16string& text) {
    StandardMessageBox(u"Tarnwick::" + text, MB_OK);
}

void SetMessageBoxObserver(MessageBoxObserver observer) {
    std::lock_guard lock(g_observerMutex);
    g_observer = std::move(observer);
}
