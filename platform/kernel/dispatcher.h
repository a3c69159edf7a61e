#pragma once
// The kernel's dispatcher. Every waitable object keeps its state under its
// own lock, with the list of threads waiting on it; a waiting thread sleeps
// on a futex word of its own. Signalling an object hands it to the waiters it
// can satisfy right there, under the object's lock, so independent objects
// never meet on a shared lock and a wait on several objects takes exactly
// one of them; the sleepers among them are woken once that lock is
// released. Deadlines are measured on the platform clock, which tests
// replace with a virtual clock.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <utility>
#include <vector>

namespace plat::detail {

struct Waiter;

// Threads whose waits a signaller ended while it held an object's lock,
// woken when this ends: declared before the lock, so that a woken thread
// does not run into the lock its signaller still holds. A wake is only ever
// early, never lost: one that finds its thread waiting again only makes
// it look at its word again.
class PendingWakes {
  public:
    PendingWakes() = default;
    PendingWakes(const PendingWakes&) = delete;
    PendingWakes& operator=(const PendingWakes&) = delete;
    ~PendingWakes();
    // Wakes `w` at the end, or at once when this holds as many as it can.
    void add(Waiter& w);

  private:
    std::array<Waiter*, 8> waiters_{};
    size_t count_ = 0;
};

enum class Kind { Event, Mutex, Semaphore, Thread, Queue, Mapping };

// Each on a cache line of its own, like the waiters.
class alignas(64) KObject {
  public:
    explicit KObject(Kind kind) : kind_(kind) {}
    virtual ~KObject() = default;
    KObject(const KObject&) = delete;
    KObject& operator=(const KObject&) = delete;

    Kind kind() const { return kind_; }

    // The lock that guards the object's state and its waiters.
    std::mutex& lock() const { return lock_; }

    // Both run with the object's lock held.
    virtual bool ready(uint32_t tid) const = 0;
    virtual void consume(uint32_t /*tid*/) {}
    // Without the lock: false only when the object is not ready for anyone
    // at this moment, so that a wait need not lock it to find that out.
    virtual bool may_be_ready() const { return true; }

    // Hands the object to each waiter it can satisfy now (consuming it for
    // that waiter), in the order they began to wait; object lock held. The
    // sleepers among them are woken by `wakes`.
    void grant_waiters(PendingWakes& wakes);

  private:
    friend uint32_t wait_for_any(std::span<KObject* const>, uint32_t, bool);
    Kind kind_;
    mutable std::mutex lock_;
    std::vector<std::pair<Waiter*, uint32_t>> waiters_;  // waiter, its index for us
};

// At most this many objects in one wait.
inline constexpr size_t kMaxWaitObjects = 64;

// Waits until one of `objects` is ready (consuming it) and returns its index,
// or returns WAIT_TIMEOUT once `timeout_ms` have passed on the platform
// clock, or on the host clock with `host_clock` (such a wait is never one a
// virtual clock moves time for).
uint32_t wait_for_any(std::span<KObject* const> objects, uint32_t timeout_ms,
                      bool host_clock = false);

// Current time on the platform clock.
uint64_t clock_now_ms();

// For the virtual clock and whoever drives it. Each looks at every thread's
// wait record under the registry's own lock.
// Wakes the timed waiters whose deadline has come (all of them with `all`).
void wake_due_waiters(bool all = false);
// The earliest deadline a blocked thread waits for; 0 for none.
uint64_t earliest_deadline();
size_t timed_waiter_count();
// True while thread `tid` sleeps in a kernel wait that nothing has ended yet
// (no object handed to it, deadline not reached).
bool thread_is_asleep(uint32_t tid);
// True while some thread's wait has ended but the thread has not run yet.
bool any_waiter_waking();
// Whether thread `tid` is on a processor or waiting for one (or for the
// disk), as the host's scheduler sees it; false once it sleeps outside the
// kernel's waits or has ended.
bool thread_runs(uint32_t tid);
// True while thread `tid`, woken from a platform-clock wait on a virtual
// clock, still runs (or waits for a processor) without having entered a
// kernel wait again. Once it sleeps outside the kernel's waits it no longer
// counts: it may be waiting for something that itself waits for virtual time.
bool woken_thread_at_work(uint32_t tid);
// A thread being created counts as at work from before its creation
// (`thread_starting`, undone by `thread_not_started` if the host refuses it)
// until it has begun (`begin_thread_at_work`, on the new thread); from then
// on it counts as woken until it first waits or sleeps. Virtual time that
// ran out under a thread that has not had its turn yet would end the
// time-out its creator waits for it with.
void thread_starting();
void thread_not_started();
void begin_thread_at_work();
// True while a thread is starting or some thread other than `except` is
// woken_thread_at_work: time moved on under a thread still at work on what
// woke it lets that thread miss deadlines it was about to set.
bool any_woken_thread_at_work(uint32_t except);

// The deadline of work outside the kernel's waits, by its owner (a simulated
// device's next output; 0 clears it): virtual time stops there as at a
// waiter's deadline, and stands still once it has come until the owner has
// moved it on.
void set_host_deadline(const void* owner, uint64_t ms);
// True while virtual time must stand still: host work on its way (the clock
// state's holds) or a host deadline that has come.
bool virtual_time_held();

// A descriptor for a host poll loop that becomes readable once the platform
// clock reaches the deadline it is armed with: on a virtual clock whoever
// moves time past the deadline writes it, so a thread that waits for a host
// descriptor and for a platform-clock deadline at once wakes at the deadline
// without polling in real time. An armed alarm is a deadline like a timed
// waiter's: virtual time moves on to it when everything else waits. Once it
// has come, time stands still, as for a woken waiter, until the owner arms
// it again or disarms it (which it does when its wait ends). One thread arms
// and polls it.
class ClockAlarm {
  public:
    ClockAlarm();
    ~ClockAlarm();
    ClockAlarm(const ClockAlarm&) = delete;
    ClockAlarm& operator=(const ClockAlarm&) = delete;

    // -1 when the host gave no descriptor (then poll loops keep polling).
    int fd() const { return fd_; }
    // Arms the alarm for `deadline_ms` on the platform clock (0 disarms it)
    // and empties the descriptor. Look at the clock after arming: a clock
    // that moved before the alarm was armed has not written it.
    void arm(uint64_t deadline_ms);
    void disarm() { arm(0); }

  private:
    friend void wake_due_waiters(bool);
    friend uint64_t earliest_deadline();
    friend bool any_waiter_waking();
    int fd_ = -1;
    std::atomic<uint64_t> deadline_{0};  // written by the owning thread and the clock
    // The deadline came and the owner has not looked since; written by the
    // clock, cleared by the owner.
    std::atomic<bool> fired_{false};
    // The clock wrote the descriptor and the owner has not emptied it since;
    // set by the clock after its write, cleared by the owner.
    std::atomic<bool> written_{false};
};

// Disarms the alarm when the wait that armed it ends, however it ends.
class AlarmDisarm {
  public:
    explicit AlarmDisarm(ClockAlarm& alarm) : alarm_(alarm) {}
    ~AlarmDisarm() { alarm_.disarm(); }
    AlarmDisarm(const AlarmDisarm&) = delete;
    AlarmDisarm& operator=(const AlarmDisarm&) = delete;

  private:
    ClockAlarm& alarm_;
};

// On a virtual clock, counts the calling thread as asleep while this lives,
// as in a kernel wait: it polls host descriptors beside its armed clock
// alarm, and whatever wakes it holds virtual time until it runs (the alarm
// that came, or bytes of a peer that keeps the line's account). Whoever
// moves virtual time then need not ask the host whether the thread runs,
// and learns of the sleep at once. At its end the thread counts as at work
// again if it did before.
class AlarmSleep {
  public:
    AlarmSleep();
    ~AlarmSleep();
    AlarmSleep(const AlarmSleep&) = delete;
    AlarmSleep& operator=(const AlarmSleep&) = delete;

  private:
    bool on_ = false;
    bool was_woken_ = false;
};

// Holds virtual time until the calling thread next enters a kernel wait or
// ends: a thread that took input from outside the kernel's objects (a serial
// line) hands it on through them before time may move. One hold per thread.
void hold_until_next_wait();
// Ends the calling thread's hold, if it has one.
void end_thread_hold();

// On a virtual clock, a thread that begins to sleep in a platform-clock wait
// sets the auto-reset event `sleep_notice()` (sync.h), so that whoever drives
// virtual time learns without polling when to look again. Defined with the
// events; the dispatcher calls it.
void announce_sleep(std::span<KObject* const> objects);
// Sets `sleep_notice()` on a virtual clock: a thread ended, or the last
// thread woken from a wait runs again, so that every thread may now wait.
void announce_state_change();

}  // namespace plat::detail
