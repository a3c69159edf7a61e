// Focus moving between windows of two user-interface threads (the screen's
// and an alert box's), each of which may free its window at any moment: the
// focus messages name the other window by its handle, and a window that has
// gone reads as nothing.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/framework/wnd.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "platform/window/message_loop.h"

namespace plat {
namespace {

CreateParams Top() {
    CreateParams p;
    p.class_name = "FocusTest";
    p.style = WS_POPUP | WS_VISIBLE;
    p.rect = {0, 0, 100, 100};
    return p;
}

// A window that closes itself, and frees itself, as it loses the focus (a
// box that goes when the user turns away from it). Nothing of it is read
// once its procedure has freed it.
class ClosesOnFocusLoss : public Window {
  public:
    explicit ClosesOnFocusLoss(std::atomic<bool>& gone) : gone_(gone) {}
    intptr_t window_proc(uint32_t msg, uintptr_t wp, intptr_t lp) override {
        if (msg != WM_KILLFOCUS) return default_proc(msg, wp, lp);
        destroy();
        gone_ = true;
        delete this;
        return 0;
    }

  private:
    std::atomic<bool>& gone_;
};

// A window that records what its focus messages name and what each name
// leads to on arrival.
class FocusRecorder : public CWnd {
  public:
    WindowHandle came_from = kNoWindow;
    bool came_from_live = true;
    bool came_from_within = true;
    void OnSetFocus(WindowHandle old) override {
        came_from = old;
        came_from_live = window_from_handle(old) != nullptr;
        came_from_within = is_within(old, this);
    }
};

// The screen's thread moves the focus to its own window from a box of the
// alert thread's; the box frees itself on WM_KILLFOCUS, before the screen's
// window gets WM_SETFOCUS naming it.
TEST(Focus, AWindowFreedOnAnotherThreadBetweenTheTwoFocusMessagesReadsAsNothing) {
    std::atomic<bool> box_gone{false};
    std::atomic<WindowHandle> box_handle{kNoWindow};
    Event box_focused(true, false), done(true, false);
    Thread alert = Thread::start([&] {
        ensure_message_queue();
        auto* box = new ClosesOnFocusLoss(box_gone);
        if (!box->create(Top())) return 1u;
        box_handle = handle_of(box);
        set_focus(box);
        box_focused.set();
        // Answers the screen's sends until the test ends.
        while (!done.wait(0)) {
            Message m;
            if (get_ui_message(m)) dispatch_message(m);
        }
        return 0u;
    });
    ASSERT_TRUE(box_focused.wait(10000));

    FocusRecorder screen;
    const CreateParams p = Top();
    ASSERT_TRUE(screen.Create(p.class_name, u"", p.style, p.rect, nullptr, 0));
    EXPECT_EQ(set_focus(&screen), nullptr) << "the box is not this thread's to read";
    EXPECT_TRUE(box_gone.load());
    EXPECT_EQ(screen.came_from, box_handle.load()) << "WM_SETFOCUS names the box by its handle";
    EXPECT_FALSE(screen.came_from_live) << "the freed box reads as nothing";
    EXPECT_FALSE(screen.came_from_within);
    EXPECT_EQ(focus_handle(), handle_of(&screen));

    done.set();
    post_thread_message(alert.id(), WM_NULL, 0, 0);
    ASSERT_TRUE(alert.join(10000));
    set_focus(nullptr);
    screen.DestroyWindow();
}

// A handle never names a window made later in a gone window's place, and a
// window of another thread is only named, never handed out.
TEST(Focus, AHandleNamesOnlyTheWindowItWasMadeFor) {
    auto first = std::make_unique<CWnd>();
    const CreateParams p = Top();
    ASSERT_TRUE(first->Create(p.class_name, u"", p.style, p.rect, nullptr, 0));
    const WindowHandle old = handle_of(first.get());
    EXPECT_EQ(window_from_handle(old), first.get());
    first->DestroyWindow();
    EXPECT_EQ(window_from_handle(old), nullptr);
    first.reset();
    auto second = std::make_unique<CWnd>();
    ASSERT_TRUE(second->Create(p.class_name, u"", p.style, p.rect, nullptr, 0));
    EXPECT_NE(handle_of(second.get()), old);
    EXPECT_EQ(window_from_handle(old), nullptr);
    EXPECT_EQ(set_focus(old), nullptr);
    EXPECT_NE(focus_window(), second.get()) << "a gone window's handle moves no focus";

    std::atomic<WindowHandle> theirs{kNoWindow};
    std::atomic<bool> read_there{false};
    Thread other = Thread::start([&] {
        ensure_message_queue();
        CWnd w;
        if (!w.Create(p.class_name, u"", p.style, p.rect, nullptr, 0)) return 1u;
        theirs = handle_of(&w);
        read_there = window_from_handle(theirs.load()) == &w;
        w.DestroyWindow();
        return 0u;
    });
    ASSERT_TRUE(other.join(10000));
    EXPECT_TRUE(read_there.load());
    EXPECT_NE(theirs.load(), kNoWindow);
    EXPECT_EQ(window_from_handle(theirs.load()), nullptr);
    second->DestroyWindow();
}

}  // namespace
}  // namespace plat
