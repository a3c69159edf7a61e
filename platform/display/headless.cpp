#include "platform/display/headless.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <thread>
#include <vector>

#include "platform/devices/power_service.h"
#include "platform/display/script.h"
#include "platform/gfx/image_file.h"
#include "platform/kernel/clock_state.h"
#include "platform/kernel/dispatcher.h"
#include "platform/kernel/message_queue.h"
#include "platform/kernel/thread.h"
#include "platform/window/message_loop.h"
#include "platform/window/paint.h"

namespace plat {

namespace {
// Real time after which virtual time moves on even though the UI thread is
// not asleep in a kernel wait (it may be blocked on something outside the
// kernel that waits for virtual time).
constexpr uint32_t kStallMs = 250;
// Real time a thread still on a processor (or waiting for one: a loaded
// machine, a sanitizer) gets beyond that before time moves on under it
// anyway, so that a thread spinning on the clock cannot stop the run.
constexpr auto kBusyStall = std::chrono::seconds(10);
// How often a stall with a thread at work is looked at again: at first
// soon, then less often the longer the thread stays at work (on a loaded
// machine a thread waits long for a processor, and each look takes a turn
// from the threads it waits for). A thread that enters a kernel wait says
// so at once; only one that sleeps outside them is found by looking.
constexpr uint32_t kBusyLookMs = 5;
constexpr uint32_t kBusyLookMaxMs = 20;
// The same for the threads woken at one time, which mostly wait again
// within a millisecond.
constexpr uint32_t kWokenLookMs = 1;
constexpr uint32_t kWokenLookMaxMs = 8;

// The back end's own waits are on the host clock: they never hold virtual
// time back nor count as a deadline to move it to.
uint32_t wait_real(std::initializer_list<const Waitable*> objects, uint32_t real_ms) {
    return wait_any_real(objects, real_ms);
}

// A thread other than the script's own that woke at this time and still
// works on what woke it: a window's thread closing its window at the end of
// its time, the link sending what a key asked for, a worker taking a block.
// Time that moved on under it would leave behind the deadline it is about
// to set.
bool thread_at_work() {
    return detail::any_woken_thread_at_work(detail::current_tid());
}

using Steady = std::chrono::steady_clock;
}  // namespace

HeadlessDisplay::HeadlessDisplay(std::string script, bool virtual_clock)
    : script_path_(std::move(script)) {
    if (virtual_clock) clock_ = std::make_unique<VirtualClock>(false);
}

HeadlessDisplay::HeadlessDisplay(std::istream* script, bool virtual_clock)
    : script_stream_(script) {
    if (virtual_clock) clock_ = std::make_unique<VirtualClock>(false);
}

HeadlessDisplay::~HeadlessDisplay() {
    stop();
}

bool HeadlessDisplay::start(uint32_t ui_tid) {
    ui_tid_ = ui_tid;
    // The script posts to the UI thread from its first line on: a thread that
    // has not asked for a message yet would have no queue to post to, and its
    // keys, its settling and its quit would be lost.
    if (ui_tid == current_thread_id()) ensure_message_queue();
    std::function<bool(std::string&)> next_line;
    if (script_stream_) {
        next_line = [in = script_stream_](std::string& line) {
            return static_cast<bool>(std::getline(*in, line));
        };
    } else if (!script_path_.empty()) {
        if (script_path_ == "-") {
            reader_ = std::make_unique<LineReader>(STDIN_FILENO, false);
        } else {
            const int fd = ::open(script_path_.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) {
                std::fprintf(stderr, "cannot read the script %s\n", script_path_.c_str());
                return false;
            }
            reader_ = std::make_unique<LineReader>(fd, true);
        }
        next_line = [reader = reader_.get()](std::string& line) { return reader->next(line); };
    }
    thread_ = std::thread([this, next_line] {
        if (next_line) {
            run_script(next_line);
            // The quit handler may itself wait for time (a drawing that
            // pauses, threads that end at their next tick): time moves on
            // while it runs.
            if (!stopping()) {
                const Event done = queue_quit(ui_tid_);
                if (done) wait_for_time(done);
            }
        }
        run_on_after_script();
    });
    return true;
}

void HeadlessDisplay::stop() {
    stop_.set();
    if (reader_) reader_->interrupt();
    if (thread_.joinable()) thread_.join();
    reader_.reset();
    clock_.reset();
}

void HeadlessDisplay::end_input() {
    input_end_.set();
    if (reader_) reader_->interrupt();
}

void HeadlessDisplay::StallWatch::restart() {
    const auto now = Steady::now();
    quiet_end_ = now + std::chrono::milliseconds(kStallMs);
    busy_end_ = now + kBusyStall;
    at_work_ = false;
    busy_look_ms_ = kBusyLookMs;
}

bool HeadlessDisplay::StallWatch::over(bool at_work) {
    const auto now = Steady::now();
    // Each look that finds a thread still at work waits longer for the next.
    if (at_work && at_work_) busy_look_ms_ = std::min(busy_look_ms_ * 2, kBusyLookMaxMs);
    if (!at_work) busy_look_ms_ = kBusyLookMs;
    at_work_ = at_work;
    if (at_work) quiet_end_ = std::max(quiet_end_, now + std::chrono::milliseconds(kStallMs));
    return now >= quiet_end_ || now >= busy_end_;
}

uint32_t HeadlessDisplay::StallWatch::next_look_ms() const {
    // A thread at work may go to sleep outside the kernel's waits without a
    // word: look again soon to start the short stall from then.
    if (at_work_) return busy_look_ms_;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(quiet_end_ - Steady::now());
    return static_cast<uint32_t>(std::max<int64_t>(left.count(), 0));
}

bool HeadlessDisplay::let_time_pass(const Event& done, StallWatch& stall) {
    if (!clock_) return false;
    // A thread that merely runs slowly (a loaded machine, a sanitizer) gets
    // the real time it needs: virtual time stands still while it works. The
    // host is asked at most once a look whether the other threads work.
    std::optional<bool> others_at_work;
    const auto others_work = [&others_at_work] {
        if (!others_at_work) others_at_work = thread_at_work();
        return *others_at_work;
    };
    // Nothing moves by itself any more when every woken thread has run and
    // the UI thread sleeps in a kernel wait.
    const bool ui_waits =
        detail::thread_is_asleep(ui_tid_) && !detail::any_waiter_waking() && !others_work();
    if ((!ui_waits || detail::virtual_time_held()) &&
        !stall.over(others_work() || detail::thread_runs(ui_tid_)))
        return false;
    stall.restart();
    // The thread may have finished and gone back to sleep since `done` was
    // last looked at; then its wait is none of ours.
    if (done.wait(0)) return false;
    const uint64_t next = detail::earliest_deadline();
    const uint64_t now = clock_->now();
    if (next > now) clock_->advance(next - now);
    return true;
}

void HeadlessDisplay::wait_for_time(const Event& done, bool cut) {
    // Wakes when a thread goes to sleep (time may have to move on), when
    // `done` is set, or when the UI thread has stalled for long.
    StallWatch stall;
    const Event& notice = detail::sleep_notice();
    while (!stopping() && !done.wait(0) && !(cut && input_ended())) {
        if (!clock_) {
            if (cut) {
                wait_real({&done, &stop_, &input_end_}, INFINITE);
            } else {
                wait_real({&done, &stop_}, INFINITE);
            }
            continue;
        }
        if (cut) {
            wait_real({&done, &stop_, &notice, &input_end_}, stall.next_look_ms());
        } else {
            wait_real({&done, &stop_, &notice}, stall.next_look_ms());
        }
        if (!(cut && input_ended())) let_time_pass(done, stall);
    }
}

bool HeadlessDisplay::settle(bool cut) {
    const Event idle = request_idle_signal(ui_tid_);
    if (!idle) return false;
    // A handler that sleeps or waits with a time-out on the virtual clock
    // would never settle unless time moves on while it sleeps.
    wait_for_time(idle, cut);
    return idle.wait(0);
}

void HeadlessDisplay::settle_screen() {
    settle();
    // What the screen shows once every window's thread has painted.
    for (uint32_t tid : screen_window_threads()) {
        if (tid == ui_tid_) continue;
        const Event idle = request_idle_signal(tid);
        if (idle) wait_for_time(idle);
    }
}

void HeadlessDisplay::wait_ms(uint32_t ms) {
    if (!clock_) {
        wait_real({&stop_, &input_end_}, ms);
        return;
    }
    const uint64_t target = clock_->now() + ms;
    const Event& notice = detail::sleep_notice();
    while (!stopping() && !input_ended()) {
        // A UI thread asleep in a wait with no timer due has handled all it
        // was given (or waits for time itself): no need to ask it.
        uint64_t next = next_timer_due(ui_tid_);
        const bool timer_due = next != 0 && next <= clock_->now();
        if ((timer_due || !detail::thread_is_asleep(ui_tid_)) && !settle(true)) return;
        // Threads woken at this time set their next deadlines as they work:
        // the deadline time moves on to is looked up once they are done, or
        // time would jump past the ones they have just set.
        let_woken_threads_work();
        next = next_timer_due(ui_tid_);
        const uint64_t now = clock_->now();
        const uint64_t w = detail::earliest_deadline();
        if (w != 0 && (next == 0 || w < next)) next = w;
        if (next == 0 || next > target) break;
        if (next > now) {
            clock_->advance(next - now);
        } else {
            // Someone's time has come but it has not run yet: wake it and
            // wait until it sleeps again (or ends, or stalls).
            clock_->advance(0);
            wait_real({&stop_, &input_end_, &notice}, 1);
        }
    }
    if (input_ended()) return;
    const uint64_t now = clock_->now();
    // The last look found no deadline before the target, after the woken
    // threads had done their work.
    if (target > now) clock_->advance(target - now);
    settle(true);
}

void HeadlessDisplay::let_woken_threads_work() {
    // A thread woken at this time may still work on what woke it (a loaded
    // machine may not have run it yet), and bytes may be on their way to a
    // simulated device and back: time moves on once they are done, or once
    // they have stalled for long.
    const auto stall_end = Steady::now() + std::chrono::milliseconds(kStallMs);
    const Event& notice = detail::sleep_notice();
    uint32_t look_ms = kWokenLookMs;
    while (!stopping() && !input_ended()) {
        const auto now = Steady::now();
        // A waiter whose wait has ended but which has not run yet is looked
        // for before the threads at work: between the two looks it may go
        // from one to the other, never the other way.
        const bool wait =
            (detail::virtual_time_held() && now < stall_end) ||
            ((detail::any_waiter_waking() || thread_at_work()) && now < stall_end + kBusyStall);
        if (!wait) break;
        // A thread that goes to sleep in a kernel wait sets the notice.
        if (wait_real({&stop_, &input_end_, &notice}, look_ms) == WAIT_TIMEOUT)
            look_ms = std::min(look_ms * 2, kWokenLookMaxMs);
        else
            look_ms = kWokenLookMs;
    }
}

void HeadlessDisplay::run_script(const std::function<bool(std::string&)>& next_line) {
    // The program's start queues the switch to its first screen: input
    // queued before it would reach no screen and be lost without a word.
    // The first line waits until the start has ended and the program is
    // idle on its first screen (or in the dialog its start opened).
    settle();
    std::string line;
    int number = 0;
    while (!stopping() && !input_ended() && next_line(line)) {
        ++number;
        std::string error;
        const auto cmd = parse_script_line(line, &error);
        if (!cmd) {
            if (!error.empty()) {
                std::fprintf(stderr, "script line %d: %s\n", number, error.c_str());
                ++errors_;
            }
            continue;
        }
        using K = ScriptCommand::Kind;
        switch (cmd->kind) {
            case K::Key:
            case K::Down:
            case K::Up:
                if (cmd->shift) post_key_input(VK_SHIFT, true);
                if (cmd->kind != K::Up) post_key_input(cmd->vk, true);
                if (cmd->kind != K::Down) post_key_input(cmd->vk, false);
                if (cmd->shift) post_key_input(VK_SHIFT, false);
                settle();
                break;
            case K::Wheel:
                post_wheel_notches(cmd->x);
                settle();
                break;
            case K::Click:
                post_mouse_input(WM_LBUTTONDOWN, {cmd->x, cmd->y});
                post_mouse_input(WM_LBUTTONUP, {cmd->x, cmd->y});
                settle();
                break;
            case K::Wait:
                wait_ms(cmd->ms);
                break;
            case K::Shot:
                settle_screen();
                if (!write_png_file(cmd->file, screen_snapshot())) {
                    std::fprintf(stderr, "script line %d: cannot write %s\n", number,
                                 quote_script_text(cmd->file).c_str());
                    ++errors_;
                }
                break;
            case K::Power: {
                // The transition sleeps on the platform clock, which this
                // thread moves: it runs on its own thread meanwhile.
                const Event done(true, false);
                std::thread transition([&done, state = cmd->file] {
                    if (state == "sleep")
                        power::sleep();
                    else if (state == "wake")
                        power::wake();
                    else
                        power::off();
                    done.set();
                });
                wait_for_time(done);
                transition.join();
                settle();
                break;
            }
            case K::Quit:
                settle();
                return;
        }
    }
}

void HeadlessDisplay::run_on_after_script() {
    // Lets time run so that the program's own waits end.
    wait_for_time(stop_);
}

}  // namespace plat
