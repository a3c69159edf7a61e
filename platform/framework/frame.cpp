/*
 * Implements the full-screen top-level frame, which passes commands and focus on to its view child
 * first.
 */
#include "platform/framework/frame.h"

namespace plat {

bool CFrameWnd::LoadFrame(int resource_id, uint32_t, CWnd*) {
    resource_id_ = resource_id;
    return Create("FrameWnd", GetWindowText(), WS_POPUP, {0, 0, kScreenWidth, kScreenHeight},
                  nullptr, 0);
}

bool CFrameWnd::OnCmdMsg(uint32_t id, int code, intptr_t lparam) {
    if (CWnd* view = GetActiveView()) {
        // The view gets the command as a packed wparam; only if it declines does the frame handle
        // it itself.
        if (view->OnCommand(make_wparam(static_cast<int>(id), code), lparam)) return true;
    }
    return CWnd::OnCmdMsg(id, code, lparam);
}

void CFrameWnd::OnSetFocus(WindowHandle old) {
    if (CWnd* view = GetActiveView()) {
        // Focus given to the frame moves to the view, so keys reach the view.
        view->SetFocus();
        return;
    }
    CWnd::OnSetFocus(old);
}

}  // namespace plat
