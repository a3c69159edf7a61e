// The headless back end on its own: exact virtual timing of "wait", key
// handlers that sleep on the platform clock, bad lines and the end of input.
#include "platform/display/headless.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <sstream>

#include "platform/kernel/clock.h"
#include "platform/kernel/thread.h"
#include "platform/window/message_loop.h"
#include "platform/window/window.h"

namespace plat {
namespace {

class Counter : public Window {
  public:
    int ticks = 0;
    std::vector<uint64_t> key_times;
    intptr_t window_proc(uint32_t msg, uintptr_t wp, intptr_t lp) override {
        if (msg == WM_TIMER) ++ticks;
        if (msg == WM_KEYDOWN) {
            key_times.push_back(now_ms());
            sleep_ms(500);  // a handler that takes platform time
        }
        return default_proc(msg, wp, lp);
    }
};

// Shows `w` as the focused window of the calling thread, which takes the
// keys the script types.
bool ShowFocused(Window& w, const char* class_name) {
    CreateParams p;
    p.class_name = class_name;
    p.style = WS_VISIBLE;
    p.rect = {0, 0, 10, 10};
    if (!w.create(p)) return false;
    set_focus(&w);
    set_input_thread(current_thread_id());
    return true;
}

TEST(HeadlessDisplay, WaitsAreExactAndSleepingHandlersSettle) {
    std::istringstream script(
        "wait 1000\n"
        "bogus line\n"
        "key F2\n"
        "wait 250\n");
    HeadlessDisplay display(&script, true);
    Counter w;
    ASSERT_TRUE(ShowFocused(w, "Counter"));
    const uint64_t start = now_ms();
    set_timer(&w, 1, 100);
    ASSERT_TRUE(display.start(current_thread_id()));
    Message m;
    while (get_ui_message(m)) dispatch_message(m);  // the script's end quits
    EXPECT_EQ(display.script_errors(), 1);
    ASSERT_EQ(w.key_times.size(), 1u);
    EXPECT_EQ(w.key_times[0] - start, 1000u);
    // 10 ticks in the first second, none while the handler slept (a late
    // timer fires once), then more in the last 250 ms.
    EXPECT_GE(w.ticks, 12);
    EXPECT_LE(w.ticks, 14);
    EXPECT_EQ(now_ms() - start, 1750u);
    display.stop();
    set_focus(nullptr);
}

// The end of the script runs the quit handler on the UI thread; a handler
// that sleeps on the platform clock there (a drawing that pauses between its
// segments, threads that end at their next tick) needs time to move on.
TEST(HeadlessDisplay, AQuitHandlerThatSleepsOnThePlatformClockEnds) {
    std::istringstream script("wait 100\n");
    HeadlessDisplay display(&script, true);
    const uint32_t ui = current_thread_id();
    uint64_t quit_at = 0;
    display.set_quit_handler([&] {
        for (int i = 0; i < 3; ++i) sleep_ms(5);
        quit_at = now_ms();
        post_thread_message(ui, WM_QUIT, 0, 0);
    });
    set_input_thread(ui);
    const uint64_t start = now_ms();
    ASSERT_TRUE(display.start(ui));
    Message m;
    while (get_ui_message(m)) dispatch_message(m);
    EXPECT_EQ(quit_at - start, 115u);
    display.stop();
}

// A key handler that works long in real time (a loaded machine, a
// sanitizer) and then starts a thread and waits for it with a time-out sees
// no virtual time pass, though another thread waits for a deadline time could
// move on to: time stands still while a thread is at work or about to begin.
class LongHandler : public Window {
  public:
    bool begun = false;
    uint64_t elapsed = 0;
    intptr_t window_proc(uint32_t msg, uintptr_t wp, intptr_t lp) override {
        if (msg == WM_KEYDOWN) {
            const uint64_t before = now_ms();
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(600);
            while (std::chrono::steady_clock::now() < until) {
            }
            Event started(true, false);
            Thread t = Thread::start([&started] {
                started.set();
                return 0u;
            });
            begun = started.wait(3000);
            t.join();
            elapsed = now_ms() - before;
        }
        return default_proc(msg, wp, lp);
    }
};

TEST(HeadlessDisplay, TimeStandsStillWhileAHandlerWorksAndAThreadItStartsBegins) {
    std::istringstream script("key F2\n");
    HeadlessDisplay display(&script, true);
    Event stop(true, false);
    Thread sleeper = Thread::start([&stop] { return stop.wait(1000) ? 0u : 1u; });
    LongHandler w;
    ASSERT_TRUE(ShowFocused(w, "LongHandler"));
    ASSERT_TRUE(display.start(current_thread_id()));
    Message m;
    while (get_ui_message(m)) dispatch_message(m);
    EXPECT_TRUE(w.begun);
    EXPECT_EQ(w.elapsed, 0u);
    stop.set();
    sleeper.join();
    display.stop();
    set_focus(nullptr);
}

// A thread woken at its deadline that works a while before it sets the next
// one (a measurement worker's short passes) is woken at every one of them,
// though another thread waits for a far later deadline: a script's wait
// moves time on to the deadline the woken threads set, not past it.
TEST(HeadlessDisplay, AWaitKeepsTheDeadlinesThatWokenThreadsSet) {
    std::istringstream script("wait 1000\n");
    HeadlessDisplay display(&script, true);
    Event stop(true, false);
    Thread far = Thread::start([&stop] { return stop.wait(5000) ? 0u : 1u; });
    std::atomic<int> passes{0};
    std::atomic<bool> done{false};
    Thread worker = Thread::start([&] {
        while (!done.load()) {
            sleep_ms(4);
            const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(300);
            while (std::chrono::steady_clock::now() < until) {
            }
            ++passes;
        }
        return 0u;
    });
    Counter w;
    ASSERT_TRUE(ShowFocused(w, "PassCounter"));
    const uint64_t start = now_ms();
    ASSERT_TRUE(display.start(current_thread_id()));
    Message m;
    while (get_ui_message(m)) dispatch_message(m);
    const int seen = passes.load();
    EXPECT_EQ(now_ms() - start, 1000u);
    // One pass every 4 ms of the second: 250, the last one perhaps still at
    // work when the wait ended.
    EXPECT_GE(seen, 249);
    EXPECT_LE(seen, 250);
    done.store(true);
    stop.set();
    display.stop();
    worker.join();
    far.join();
    set_focus(nullptr);
}

}  // namespace
}  // namespace plat
