// Posting, sending, timers, generated paints, input routing and modal loops.
#include "platform/window/message_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/kernel/clock.h"
#include "platform/kernel/message_queue.h"
#include "platform/kernel/sync.h"
#include "platform/kernel/thread.h"
#include "platform/window/window.h"

namespace plat {
namespace {

struct Seen {
    uint32_t msg;
    uintptr_t wparam;
    intptr_t lparam;
};

class Recorder : public Window {
  public:
    std::vector<Seen> seen;
    intptr_t window_proc(uint32_t msg, uintptr_t wp, intptr_t lp) override {
        if (msg != WM_PAINT || wp != 1) seen.push_back({msg, wp, lp});
        return default_proc(msg, wp, lp);
    }
    int count(uint32_t msg) const {
        int n = 0;
        for (const auto& s : seen) n += s.msg == msg;
        return n;
    }
};

CreateParams top(Rect r = {0, 0, 800, 600}) {
    CreateParams p;
    p.class_name = "Test";
    p.style = WS_VISIBLE;
    p.rect = r;
    return p;
}

// Dispatches everything that is ready now.
int drain() {
    int n = 0;
    Message m;
    while (peek_ui_message(m, true)) {
        dispatch_message(m);
        ++n;
    }
    return n;
}

TEST(MessageLoop, PostedCommandsFromAnotherThreadArriveInOrder) {
    Recorder w;
    ASSERT_TRUE(w.create(top()));
    drain();
    w.seen.clear();
    static int payload[3];
    Thread t = Thread::start([&] {
        for (int i = 0; i < 3; ++i) {
            post_message(&w, WM_COMMAND, 32810, reinterpret_cast<intptr_t>(&payload[i]));
        }
        return 0u;
    });
    t.join();
    drain();
    ASSERT_EQ(w.count(WM_COMMAND), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w.seen[i].wparam, 32810u);
        EXPECT_EQ(w.seen[i].lparam, reinterpret_cast<intptr_t>(&payload[i]));
    }
}

TEST(MessageLoop, SendFromAnotherThreadRunsOnTheOwner) {
    struct Answer : Window {
        uint32_t ran_on = 0;
        intptr_t window_proc(uint32_t msg, uintptr_t wp, intptr_t lp) override {
            if (msg == WM_USER) {
                ran_on = current_thread_id();
                return static_cast<intptr_t>(wp) * 2;
            }
            return default_proc(msg, wp, lp);
        }
    } w;
    ASSERT_TRUE(w.create(top()));
    std::atomic<intptr_t> result{0};
    Thread t = Thread::start([&] {
        result = send_message(&w, WM_USER, 21, 0);
        return 0u;
    });
    Message m;
    while (!t.join(0)) {
        if (peek_ui_message(m, true)) dispatch_message(m);
    }
    EXPECT_EQ(result.load(), 42);
    EXPECT_EQ(w.ran_on, current_thread_id());
}

// Two user-interface threads send to each other's windows at the same
// moment (as one sets the focus on its new window while the other takes the
// focus away from it): each answers the other while it waits for its own
// answer, and neither waits for ever.
TEST(MessageLoop, TwoThreadsSendingToEachOtherBothGetTheirAnswers) {
    struct Answer : Window {
        intptr_t window_proc(uint32_t msg, uintptr_t wp, intptr_t lp) override {
            if (msg == WM_USER) return static_cast<intptr_t>(wp) * 10;
            return default_proc(msg, wp, lp);
        }
    };
    std::atomic<Window*> windows[2] = {nullptr, nullptr};
    std::atomic<int> ready{0};
    std::atomic<intptr_t> results[2] = {0, 0};
    auto side = [&](int me) {
        return [&, me] {
            ensure_message_queue();
            Answer w;
            if (!w.create(top())) return 1u;
            windows[me] = &w;
            ++ready;
            while (ready.load() < 2) std::this_thread::yield();
            results[me] = send_message(windows[1 - me].load(), WM_USER, me + 1, 0);
            // The other side may still be waiting for this window's answer.
            ++ready;
            while (ready.load() < 4) {
                Message m;
                if (peek_ui_message(m, true)) dispatch_message(m);
                std::this_thread::yield();
            }
            return 0u;
        };
    };
    Thread a = Thread::start(side(0));
    Thread b = Thread::start(side(1));
    ASSERT_TRUE(a.join(10000)) << "the sends wait for each other";
    ASSERT_TRUE(b.join(10000));
    EXPECT_EQ(results[0].load(), 10);
    EXPECT_EQ(results[1].load(), 20);
}

TEST(MessageLoop, TimersFollowTheVirtualClockAndRestartWhenSetAgain) {
    VirtualClock clock;
    Recorder w;
    ASSERT_TRUE(w.create(top()));
    drain();
    set_timer(&w, 2, 1000);
    clock.advance(999);
    drain();
    EXPECT_EQ(w.count(WM_TIMER), 0);
    clock.advance(1);
    drain();
    ASSERT_EQ(w.count(WM_TIMER), 1);
    EXPECT_EQ(w.seen.back().wparam, 2u);
    // A late timer fires once, not once per missed period.
    clock.advance(5000);
    drain();
    EXPECT_EQ(w.count(WM_TIMER), 2);
    // Setting the id again restarts its period.
    clock.advance(600);
    set_timer(&w, 2, 1000);
    clock.advance(600);
    drain();
    EXPECT_EQ(w.count(WM_TIMER), 2);
    clock.advance(400);
    drain();
    EXPECT_EQ(w.count(WM_TIMER), 3);
    EXPECT_TRUE(kill_timer(&w, 2));
    EXPECT_FALSE(kill_timer(&w, 2));
    clock.advance(5000);
    drain();
    EXPECT_EQ(w.count(WM_TIMER), 3);
}

TEST(MessageLoop, TimerCallbackAndTimersOfDestroyedWindows) {
    VirtualClock clock;
    static int calls = 0;
    calls = 0;
    auto* w = new Recorder;
    ASSERT_TRUE(w->create(top()));
    set_timer(w, 3, 100, [](Window*, uint32_t msg, uintptr_t id, uint32_t) {
        if (msg == WM_TIMER && id == 3) ++calls;
    });
    set_timer(w, 4, 100);
    clock.advance(100);
    drain();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(w->count(WM_TIMER), 1) << "only the timer without a callback reaches the window";
    w->destroy();
    delete w;
    clock.advance(1000);
    EXPECT_EQ(drain(), 0);
}

// The host gives an ended thread's id to a later thread: nothing of the
// ended thread's timers may be left under it.
TEST(MessageLoop, AThreadsTimersEndWithIt) {
    VirtualClock clock;
    uint32_t tid = 0;
    std::thread owner([&] {
        tid = current_thread_id();
        set_timer(nullptr, 0, 1000);
        drain();
        EXPECT_NE(next_timer_due(tid), 0u);
    });
    owner.join();
    EXPECT_EQ(next_timer_due(tid), 0u);
}

TEST(MessageLoop, OnePaintFollowsManyInvalidations) {
    Recorder w;
    ASSERT_TRUE(w.create(top()));
    drain();
    w.seen.clear();
    Rect a{0, 0, 10, 10}, b{20, 20, 30, 30};
    w.invalidate(&a);
    w.invalidate(&b);
    post_message(&w, WM_USER, 0, 0);
    drain();
    ASSERT_EQ(w.seen.size(), 2u);
    EXPECT_EQ(w.seen[0].msg, WM_USER) << "posted messages come before the paint";
    EXPECT_EQ(w.seen[1].msg, WM_PAINT);
    EXPECT_FALSE(w.needs_paint());
}

TEST(MessageLoop, InputReachesTheFocusWindowWithRepeatAndShift) {
    Recorder a, b;
    ASSERT_TRUE(a.create(top()));
    ASSERT_TRUE(b.create(top({0, 0, 100, 100})));
    set_input_thread(current_thread_id());
    set_focus(&a);
    // Shift's toggle bit lasts as long as the process: one more press and
    // release turns it off when a run before this one left it on.
    if (get_key_state(VK_SHIFT) & 1) {
        post_key_input(VK_SHIFT, true);
        post_key_input(VK_SHIFT, false);
    }
    drain();
    ASSERT_EQ(get_key_state(VK_SHIFT), 0);
    a.seen.clear();
    b.seen.clear();

    post_key_input(VK_SHIFT, true);
    post_key_input(VK_F1, true, 3);
    post_key_input(VK_F1, false);
    post_key_input(VK_SHIFT, false);
    post_wheel_input(-2 * WHEEL_DELTA, {5, 5});
    post_mouse_input(WM_LBUTTONDOWN, {50, 60});
    post_mouse_input(WM_LBUTTONUP, {500, 400});

    std::vector<int16_t> shift_at;
    Message m;
    while (peek_ui_message(m, true)) {
        if (m.message == WM_KEYDOWN || m.message == WM_KEYUP)
            shift_at.push_back(get_key_state(VK_SHIFT));
        dispatch_message(m);
    }
    ASSERT_EQ(a.count(WM_KEYDOWN), 1) << "modifier keys only change the key state";
    ASSERT_EQ(a.count(WM_KEYUP), 1);
    EXPECT_EQ(a.seen[0].wparam, VK_F1);
    EXPECT_EQ(key_repeat(a.seen[0].lparam), 3);
    EXPECT_EQ(shift_at,
              (std::vector<int16_t>{static_cast<int16_t>(0x8001), static_cast<int16_t>(0x8001)}));
    EXPECT_EQ(static_cast<uint32_t>(a.seen[1].lparam) >> 30, 3u) << "a release was down before";
    EXPECT_GE(get_key_state(VK_SHIFT), 0);
    ASSERT_EQ(a.count(WM_MOUSEWHEEL), 1);
    EXPECT_EQ(get_wheel_delta(a.seen[2].wparam), -240);
    // Buttons go to the window under the point: b over a at (50, 60), a at (500, 400).
    ASSERT_EQ(b.count(WM_LBUTTONDOWN), 1);
    EXPECT_EQ(get_x_lparam(b.seen[0].lparam), 50);
    EXPECT_EQ(get_y_lparam(b.seen[0].lparam), 60);
    EXPECT_EQ(a.count(WM_LBUTTONUP), 1);
    EXPECT_EQ(get_cursor_pos(), (Point{500, 400}));
    // With the capture, a button anywhere goes to the capture window.
    set_capture(&b);
    post_mouse_input(WM_LBUTTONDOWN, {700, 500});
    drain();
    EXPECT_EQ(b.count(WM_LBUTTONDOWN), 2);
    EXPECT_EQ(get_x_lparam(b.seen.back().lparam), 700);
    release_capture();
    set_focus(nullptr);
}

// Keys held back and typed again go one at a time, as typed then: a key's
// posted command runs before the next key, a key that opens a modal loop
// (a dialog) has the following keys go to the dialog, and input that came
// in meanwhile waits for the last of them.
TEST(MessageLoop, ReplayedKeysGoOneAtATimeBeforeLaterInput) {
    constexpr uint32_t VK_F2 = VK_F1 + 1, VK_F3 = VK_F1 + 2, VK_F4 = VK_F1 + 3;
    std::vector<std::string> seen;
    struct Box : Window {
        std::vector<std::string>* seen = nullptr;
        bool ended = false;
        intptr_t window_proc(uint32_t msg, uintptr_t wp, intptr_t lp) override {
            if (msg == WM_KEYDOWN) {
                seen->push_back("box " + std::to_string(wp - VK_F1 + 1));
                if (wp == VK_F3) ended = true;
                return 0;
            }
            return default_proc(msg, wp, lp);
        }
    } box;
    struct Screen : Window {
        std::vector<std::string>* seen = nullptr;
        Box* box = nullptr;
        intptr_t window_proc(uint32_t msg, uintptr_t wp, intptr_t lp) override {
            if (msg == WM_KEYDOWN) {
                seen->push_back("screen " + std::to_string(wp - VK_F1 + 1));
                if (wp == VK_F1) post_message(this, WM_USER, 0, 0);
                if (wp == VK_F2) {
                    // A dialog: it takes the focus and runs until F3.
                    CreateParams p = top({0, 0, 100, 100});
                    if (!box->create(p)) return 0;
                    set_focus(box);
                    run_modal_loop([this] { return box->ended; });
                    box->destroy();
                    set_focus(this);
                }
                return 0;
            }
            if (msg == WM_USER) {
                seen->push_back("command");
                return 0;
            }
            return default_proc(msg, wp, lp);
        }
    } screen;
    box.seen = screen.seen = &seen;
    screen.box = &box;
    ASSERT_TRUE(screen.create(top()));
    set_input_thread(current_thread_id());
    set_focus(&screen);
    drain();
    post_key_input(VK_F4, true);  // typed after the held keys
    replay_key_input({{VK_F1, true}, {VK_F2, true}, {VK_F3, true}, {VK_F1, true}});
    drain();
    EXPECT_EQ(seen, (std::vector<std::string>{"screen 1", "command", "screen 2", "box 3",
                                              "screen 1", "command", "screen 4"}));
    set_focus(nullptr);
}

// A window that hands its keys on to another (a list dialog to its screen)
// posts them; by the time they are handled the modifiers may have been
// released. Each handler sees the modifiers as they stood when its key was
// posted: a shifted press stays shifted, a plain one plain, also for a key
// a handler posts itself.
TEST(MessageLoop, AKeyPassedOnKeepsTheModifiersOfItsPress) {
    constexpr uint32_t VK_F2 = VK_F1 + 1, VK_F3 = VK_F1 + 2, VK_F4 = VK_F1 + 3, VK_F5 = VK_F1 + 4;
    struct Receiver : Window {
        std::vector<std::pair<uintptr_t, bool>> keys;  // key, shift down
        intptr_t window_proc(uint32_t msg, uintptr_t wp, intptr_t lp) override {
            if (msg == WM_KEYDOWN || msg == WM_KEYUP)
                keys.push_back({wp, get_key_state(VK_SHIFT) < 0});
            if (msg == WM_KEYDOWN && wp == VK_F3) post_message(this, WM_KEYDOWN, VK_F4, 0);
            return default_proc(msg, wp, lp);
        }
    };
    struct Forwarder : Window {
        Window* to = nullptr;
        intptr_t window_proc(uint32_t msg, uintptr_t wp, intptr_t lp) override {
            if (msg == WM_KEYDOWN || msg == WM_KEYUP) {
                post_message(to, msg, wp, lp);
                return 0;
            }
            return default_proc(msg, wp, lp);
        }
    };
    Receiver screen;
    Forwarder list;
    ASSERT_TRUE(screen.create(top()));
    ASSERT_TRUE(list.create(top({0, 0, 100, 100})));
    list.to = &screen;
    set_input_thread(current_thread_id());
    set_focus(&list);
    drain();

    post_key_input(VK_SHIFT, true);
    post_key_input(VK_F5, true);
    post_key_input(VK_F5, false);
    post_key_input(VK_SHIFT, false);
    post_key_input(VK_F2, true);
    post_key_input(VK_F2, false);
    post_key_input(VK_SHIFT, true);
    post_key_input(VK_F3, true);
    post_key_input(VK_SHIFT, false);
    drain();
    const std::vector<std::pair<uintptr_t, bool>> want = {
        {VK_F5, true}, {VK_F5, true}, {VK_F2, false}, {VK_F2, false}, {VK_F3, true}, {VK_F4, true}};
    EXPECT_EQ(screen.keys, want);
    EXPECT_GE(get_key_state(VK_SHIFT), 0) << "outside a key's handling the keys as they stand";
    set_focus(nullptr);
}

// A chord sent in one instant comes as one key event that carries Shift,
// with no event of the Shift key itself (or with it after the key): the key
// reads shifted, and a key whose event carries no Shift reads plain even
// when the Shift key's release never came.
TEST(MessageLoop, AKeyReadsTheModifiersItsEventCarries) {
    constexpr uint32_t VK_F2 = VK_F1 + 1, VK_F3 = VK_F1 + 2;
    struct Receiver : Window {
        std::vector<std::tuple<uintptr_t, bool, bool>> keys;  // key, shift, control
        intptr_t window_proc(uint32_t msg, uintptr_t wp, intptr_t lp) override {
            if (msg == WM_KEYDOWN)
                keys.push_back({wp, get_key_state(VK_SHIFT) < 0, get_key_state(VK_CONTROL) < 0});
            return default_proc(msg, wp, lp);
        }
    };
    Receiver screen;
    ASSERT_TRUE(screen.create(top()));
    set_input_thread(current_thread_id());
    set_focus(&screen);
    drain();
    const struct {
        uint32_t vk;
        KeyModifiers held;
    } events[] = {
        {VK_F2, {true, false}},   // shift+F2 with no Shift event
        {VK_F3, {false, false}},  // then a plain key
        {VK_F2, {false, true}},   // control alone
    };
    for (const auto& e : events) {
        post_key_input(e.vk, true, 1, e.held);
        post_key_input(e.vk, false, 1, e.held);
    }
    post_key_input(VK_SHIFT, true);  // a Shift press whose release is lost
    post_key_input(VK_F3, true, 1, KeyModifiers{});
    drain();
    const std::vector<std::tuple<uintptr_t, bool, bool>> want = {
        {VK_F2, true, false}, {VK_F3, false, false}, {VK_F2, false, true}, {VK_F3, false, false}};
    EXPECT_EQ(screen.keys, want);
    EXPECT_GE(get_key_state(VK_SHIFT), 0) << "the record of Shift follows the events' own";
    post_key_input(VK_F3, false, 1, KeyModifiers{});
    drain();
    set_focus(nullptr);
}

TEST(MessageLoop, NestedLoopsEndOnTheirConditionOrOnQuit) {
    Recorder w;
    ASSERT_TRUE(w.create(top()));
    bool done = false;
    struct Ender : Window {
        bool* flag = nullptr;
        intptr_t window_proc(uint32_t msg, uintptr_t wp, intptr_t lp) override {
            if (msg == WM_USER + 1) *flag = true;
            return default_proc(msg, wp, lp);
        }
    } ender;
    ender.flag = &done;
    ASSERT_TRUE(ender.create(top()));
    post_message(&ender, WM_USER + 1, 0, 0);
    EXPECT_TRUE(run_modal_loop([&] { return done; }));

    // WM_QUIT inside a nested loop ends it and stays for the outer loop.
    post_quit_message(7);
    EXPECT_FALSE(run_modal_loop([] { return false; }));
    Message m;
    EXPECT_FALSE(get_ui_message(m));
    EXPECT_EQ(m.wparam, 7u);
}

TEST(MessageLoop, FilterConsumesMessagesBeforeDispatch) {
    Recorder w;
    ASSERT_TRUE(w.create(top()));
    drain();
    w.seen.clear();
    set_message_filter([](const Message& m) { return m.message == WM_USER; });
    post_message(&w, WM_USER, 0, 0);
    post_message(&w, WM_USER + 1, 0, 0);
    Message m;
    while (peek_ui_message(m, false)) pump_message();
    set_message_filter(nullptr);
    ASSERT_EQ(w.seen.size(), 1u);
    EXPECT_EQ(w.seen[0].msg, WM_USER + 1);
}

TEST(MessageLoop, ManyThreadsPostingLoseNothingAndKeepOrder) {
    Recorder w;
    ASSERT_TRUE(w.create(top()));
    drain();
    constexpr int kThreads = 4;
    constexpr int kEach = 25000;
    std::vector<Thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.push_back(Thread::start([&w, t] {
            for (int i = 0; i < kEach; ++i) post_message(&w, WM_USER, static_cast<uintptr_t>(t), i);
            return 0u;
        }));
    }
    std::map<uintptr_t, intptr_t> next;
    int got = 0;
    bool ordered = true;
    Message m;
    while (got < kThreads * kEach) {
        ASSERT_TRUE(get_ui_message(m));
        if (m.message != WM_USER) continue;
        ordered = ordered && next[m.wparam] == m.lparam;
        next[m.wparam] = m.lparam + 1;
        ++got;
    }
    for (auto& t : threads) t.join();
    EXPECT_TRUE(ordered);
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[static_cast<uintptr_t>(t)], kEach);
}

// A message meant for a window that has gone never reaches a window made
// later at its address: neither one another thread sent, waiting in the
// owner's queue when the window went, nor one posted to it.
TEST(MessageLoop, AMessageForAWindowThatWentNeverReachesANewWindowAtItsAddress) {
    struct Counting : Window {
        int got = 0;
        intptr_t window_proc(uint32_t msg, uintptr_t wp, intptr_t lp) override {
            if (msg != WM_USER) return default_proc(msg, wp, lp);
            ++got;
            return 1;
        }
    };
    CreateParams hidden = top();
    hidden.style = 0;
    alignas(Counting) unsigned char storage[sizeof(Counting)];
    auto* gone = new (storage) Counting;
    ASSERT_TRUE(gone->create(hidden));
    drain();
    Thread sender =
        Thread::start([gone] { return static_cast<uint32_t>(send_message(gone, WM_USER, 0, 0)); });
    // The send waits in this thread's queue.
    ASSERT_TRUE(message_queue_waitable().wait(INFINITE));
    ASSERT_TRUE(post_message(gone, WM_USER, 0, 0));
    gone->destroy();
    gone->~Counting();
    auto* later = new (storage) Counting;
    ASSERT_TRUE(later->create(hidden));
    drain();
    ASSERT_TRUE(sender.join());
    EXPECT_EQ(sender.exit_code(), 0u) << "the send is answered by no window";
    EXPECT_EQ(later->got, 0);
    later->destroy();
    later->~Counting();
}

// Three threads send and post to the window of a fourth, which destroys it
// after none to two messages and makes a new one, over and over. A sender
// never reads a window after its owner may have freed it (which the
// ThreadSanitizer build reports), and each send has the answer of its
// window or none.
TEST(MessageLoop, MessagesToAWindowItsOwnerKeepsReplacingFindItOrNone) {
    struct Answering : Window {
        int handled = 0;
        intptr_t window_proc(uint32_t msg, uintptr_t wp, intptr_t lp) override {
            if (msg != WM_USER) return default_proc(msg, wp, lp);
            ++handled;
            return 1;
        }
    };
    constexpr int kSenders = 3, kSends = 3000;
    std::atomic<Window*> current{nullptr};  // may be a window that has gone
    std::atomic<int> answered{0}, odd{0}, senders_left{kSenders};
    std::atomic<uint32_t> owner_tid{0};
    const Event first(true, false);
    Thread owner = Thread::start([&] {
        ensure_message_queue();
        owner_tid = current_thread_id();
        std::minstd_rand pick(78);
        CreateParams hidden = top();
        hidden.style = 0;
        while (senders_left > 0) {
            auto w = std::make_unique<Answering>();
            if (!w->create(hidden)) return 1u;
            current = w.get();
            first.set();
            const int lifetime = static_cast<int>(pick() % 3);
            while (w->handled < lifetime && senders_left > 0) {
                Message m;
                if (peek_ui_message(m, true))
                    dispatch_message(m);
                else
                    message_queue_waitable().wait(INFINITE);
            }
            w->destroy();
        }
        drain();
        return 0u;
    });
    ASSERT_TRUE(first.wait(INFINITE));
    std::vector<Thread> senders;
    for (int t = 0; t < kSenders; ++t) {
        senders.push_back(Thread::start([&] {
            for (int i = 0; i < kSends; ++i) {
                if (i % 2) {
                    post_message(current.load(), WM_USER, 0, 0);
                    continue;
                }
                const intptr_t r = send_message(current.load(), WM_USER, 0, 0);
                answered += r == 1;
                odd += r != 0 && r != 1;
            }
            // The last one wakes the owner to see that the senders are done.
            if (--senders_left == 0) post_thread_message(owner_tid, WM_NULL, 0, 0);
            return 0u;
        }));
    }
    for (auto& t : senders) ASSERT_TRUE(t.join());
    ASSERT_TRUE(owner.join());
    EXPECT_EQ(owner.exit_code(), 0u);
    EXPECT_EQ(odd.load(), 0);
    EXPECT_GT(answered.load(), 0) << "no send reached a window";
}

}  // namespace
}  // namespace plat
