#include "platform/kernel/clock.h"

#include <charconv>
#include <chrono>
#include <ctime>
#include <mutex>

#include "platform/fs/atomic_save.h"
#include "platform/fs/whole_file.h"
#include "platform/kernel/clock_state.h"
#include "platform/kernel/debug_out.h"
#include "platform/kernel/device_root.h"
#include "platform/kernel/dispatcher.h"
#include "platform/kernel/errors.h"

namespace plat {

namespace detail {

namespace {
const auto g_process_start = std::chrono::steady_clock::now();
}

uint64_t ClockState::now() const {
    if (is_virtual()) return virtual_now();
    const auto elapsed = std::chrono::steady_clock::now() - g_process_start;
    // Start above zero so that a tick count of 0 never means "now".
    return 1000 + std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
}

void ClockState::release() {
    if (holds_.fetch_sub(1) == 1) announce_state_change();
}

void ClockState::enter_virtual(uint64_t start_ms) {
    virtual_now_.store(start_ms);
    virtual_.store(true);
}

void ClockState::leave_virtual() {
    virtual_.store(false);
}

ClockState& clock_state() {
    static ClockState state;
    return state;
}

}  // namespace detail

uint64_t now_ms() {
    return detail::clock_now_ms();
}
uint32_t tick_count() {
    return static_cast<uint32_t>(now_ms());
}

void sleep_ms(uint32_t ms) {
    // A wait on nothing: returns when its deadline passes on the platform clock.
    detail::wait_for_any({}, ms == INFINITE ? INFINITE - 1 : ms);
}

namespace {
// Only one party moves virtual time at once.
std::mutex& advance_lock() {
    static std::mutex lock;
    return lock;
}

// How long time waits for a thread still at work on what woke it before it
// moves on all the same: a thread that never waits again must not stop time
// for good, and a loaded machine may keep a woken thread off the processors
// for a while.
constexpr auto kAtWorkStall = std::chrono::seconds(2);
}  // namespace

VirtualClock::VirtualClock(bool auto_advance, uint64_t start_ms) {
    detail::clock_state().enter_virtual(start_ms);
    if (auto_advance) {
        ticker_ = std::thread([this] {
            // When a woken thread was first seen still at work (the epoch
            // while none is).
            std::chrono::steady_clock::time_point at_work_since{};
            while (!stop_.load()) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                std::lock_guard lock(advance_lock());
                // Time stands still until every woken thread has run and
                // no host work it waits for is on its way.
                if (detail::any_waiter_waking() || detail::virtual_time_held()) continue;
                // A woken thread that has begun its work but not finished it
                // (a loaded machine took the processor from it) would else
                // see time jump past the deadlines it is about to set.
                if (detail::any_woken_thread_at_work(0)) {
                    const auto now = std::chrono::steady_clock::now();
                    if (at_work_since == std::chrono::steady_clock::time_point{})
                        at_work_since = now;
                    if (now - at_work_since < kAtWorkStall) continue;
                }
                at_work_since = {};
                const uint64_t next = detail::earliest_deadline();
                if (next > detail::clock_state().virtual_now()) {
                    detail::clock_state().set_virtual_now(next);
                }
                detail::wake_due_waiters();
            }
        });
    }
}

VirtualClock::~VirtualClock() {
    stop_.store(true);
    if (ticker_.joinable()) ticker_.join();
    std::lock_guard lock(advance_lock());
    // Waiters with deadlines now measure real time again: they re-arm
    // against the host clock.
    detail::clock_state().leave_virtual();
    detail::wake_due_waiters(/*all=*/true);
}

void VirtualClock::advance(uint64_t ms) {
    std::lock_guard lock(advance_lock());
    auto& state = detail::clock_state();
    state.set_virtual_now(state.virtual_now() + ms);
    detail::wake_due_waiters();
}

uint64_t VirtualClock::now() const {
    return detail::clock_state().virtual_now();
}

size_t VirtualClock::timed_waiters() const {
    return detail::timed_waiter_count();
}

uint64_t VirtualClock::next_deadline() const {
    return detail::earliest_deadline();
}

// --- Calendar time ---------------------------------------------------------

namespace {

// The clock's offset from the host's, kept in the device root for every
// program of the system. It belongs to the root it was read from: read
// anew when the program's root is chosen after a first reading.
struct ClockOffset {
    std::mutex lock;
    std::filesystem::path root;  // under lock; empty until read
    bool chosen = false;         // under lock: read from the root the program chose
    int64_t ms = 0;              // under lock
};
ClockOffset& kept_offset() {
    static ClockOffset offset;
    return offset;
}

constexpr std::u16string_view kOffsetFile = u"\\run\\clock-offset";

int64_t clock_offset() {
    const std::filesystem::path root = device_root();
    // A reading before the program chose its root (its objects' time stamps
    // as they are made) is read again once it did, and says nothing.
    const bool chosen = device_root_chosen();
    std::string refused;
    int64_t ms = 0;
    {
        ClockOffset& kept = kept_offset();
        const std::lock_guard lock(kept.lock);
        if (kept.root == root && kept.chosen == chosen) return kept.ms;
        kept.root = root;
        kept.chosen = chosen;
        kept.ms = 0;
        // Read only as a file of a few bytes: a pipe or a device in its place
        // cannot hold the clock, nor a link lead it out of the root.
        const WholeFile file = read_whole_file(kOffsetFile, 64);
        if (file) {
            const char* end = file.data.data() + file.data.size();
            const char* begin = file.data.data();
            while (begin != end && (*begin == ' ' || *begin == '\n')) ++begin;
            int64_t value = 0;
            if (std::from_chars(begin, end, value).ec == std::errc{}) kept.ms = value;
        } else if (!file.missing() && chosen) {
            refused = (root / kRunFolder / "clock-offset").string() + " " + file.problem();
        }
        ms = kept.ms;
    }
    // Said after the offset is kept: the line's own time stamp reads it.
    if (!refused.empty()) debug_printf("Clock: %s; the host's time is used\n", refused.c_str());
    return ms;
}

int64_t host_epoch_ms() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

SystemTime from_epoch_ms(int64_t ms, bool local) {
    const time_t secs = static_cast<time_t>(ms / 1000);
    std::tm tm{};
    if (local) {
        localtime_r(&secs, &tm);
    } else {
        gmtime_r(&secs, &tm);
    }
    SystemTime t;
    t.year = static_cast<uint16_t>(tm.tm_year + 1900);
    t.month = static_cast<uint16_t>(tm.tm_mon + 1);
    t.day_of_week = static_cast<uint16_t>(tm.tm_wday);
    t.day = static_cast<uint16_t>(tm.tm_mday);
    t.hour = static_cast<uint16_t>(tm.tm_hour);
    t.minute = static_cast<uint16_t>(tm.tm_min);
    t.second = static_cast<uint16_t>(tm.tm_sec);
    t.milliseconds = static_cast<uint16_t>(ms % 1000);
    return t;
}

}  // namespace

SystemTime local_time() {
    return from_epoch_ms(host_epoch_ms() + clock_offset(), true);
}
SystemTime system_time() {
    return from_epoch_ms(host_epoch_ms() + clock_offset(), false);
}

int64_t local_epoch_seconds() {
    const int64_t ms = host_epoch_ms() + clock_offset();
    const time_t secs = static_cast<time_t>(ms / 1000);
    std::tm tm{};
    localtime_r(&secs, &tm);
    return static_cast<int64_t>(secs) + tm.tm_gmtoff;
}

namespace {

bool valid_calendar_time(const SystemTime& t) {
    return t.month >= 1 && t.month <= 12 && t.day >= 1 && t.day <= 31 && t.hour <= 23 &&
           t.minute <= 59 && t.second <= 59 && t.milliseconds <= 999 && t.year >= 1970;
}

std::tm to_tm(const SystemTime& t) {
    std::tm tm{};
    tm.tm_year = t.year - 1900;
    tm.tm_mon = t.month - 1;
    tm.tm_mday = t.day;
    tm.tm_hour = t.hour;
    tm.tm_min = t.minute;
    tm.tm_sec = t.second;
    tm.tm_isdst = -1;
    return tm;
}

// Makes the instrument's clock read `wanted` (seconds since 1970) now, and
// keeps the offset in the device root for every program of the system.
bool store_clock(time_t wanted, uint16_t milliseconds) {
    if (wanted == static_cast<time_t>(-1)) return false;
    const int64_t offset = static_cast<int64_t>(wanted) * 1000 + milliseconds - host_epoch_ms();
    {
        ClockOffset& kept = kept_offset();
        const std::lock_guard lock(kept.lock);
        kept.root = device_root();
        kept.chosen = device_root_chosen();
        kept.ms = offset;
    }
    std::error_code ec;
    std::filesystem::create_directories(device_root() / kRunFolder, ec);
    // Kept for this process at least when the file cannot be saved.
    if (!atomic_save(kOffsetFile, std::to_string(offset) + "\n"))
        debug_printf("Clock: %s cannot be saved\n",
                     (device_root() / kRunFolder / "clock-offset").string().c_str());
    return true;
}

}  // namespace

bool set_local_time(const SystemTime& t) {
    if (!valid_calendar_time(t)) return false;
    std::tm tm = to_tm(t);
    return store_clock(mktime(&tm), t.milliseconds);
}

bool set_system_time(const SystemTime& t) {
    if (!valid_calendar_time(t)) return false;
    std::tm tm = to_tm(t);
    return store_clock(timegm(&tm), t.milliseconds);
}

}  // namespace plat
