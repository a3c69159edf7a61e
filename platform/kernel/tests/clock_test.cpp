#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <future>
#include <regex>

#include "platform/kernel/dispatcher.h"
#include "platform/kernel/kernel.h"

namespace {

using Steady = std::chrono::steady_clock;

TEST(Clock, TimedWaitOfTwentyVirtualSecondsCostsNoRealTime) {
    plat::VirtualClock clock(/*auto_advance=*/true);
    plat::Event never(false, false);
    const uint32_t before = plat::tick_count();
    const auto real_start = Steady::now();
    EXPECT_FALSE(never.wait(20000));
    const auto real = Steady::now() - real_start;
    EXPECT_GE(plat::tick_count() - before, 20000u);
    EXPECT_LT(real, std::chrono::milliseconds(500));
}

// A thread woken by the moving clock that is still at work on what woke it
// (here for 100 ms of real time, as a loaded machine may keep it off the
// processors) sees no virtual time pass, though another thread sleeps in
// steps of a millisecond all the while: time waits for it.
TEST(Clock, AutoAdvanceWaitsForAWokenThreadStillAtWork) {
    plat::VirtualClock clock(/*auto_advance=*/true);
    std::atomic<bool> done{false};
    plat::Thread ticker = plat::Thread::start([&] {
        while (!done.load()) plat::sleep_ms(1);
        return 0u;
    });
    uint64_t woke = 0, after_work = 0;
    plat::Thread worker = plat::Thread::start([&] {
        plat::sleep_ms(50);
        woke = plat::now_ms();
        const auto end = Steady::now() + std::chrono::milliseconds(100);
        while (Steady::now() < end) {
        }
        after_work = plat::now_ms();
        return 0u;
    });
    EXPECT_TRUE(worker.join(10000));
    done.store(true);
    EXPECT_TRUE(ticker.join(10000));
    EXPECT_EQ(after_work, woke);
}

TEST(Clock, ManualVirtualClockWakesWaitersOnlyWhenAdvanced) {
    plat::VirtualClock clock;
    plat::Event started(true, false);
    plat::Thread sleeper = plat::Thread::start([&] {
        started.set();
        plat::sleep_ms(6000);
        return 0u;
    });
    started.wait();
    while (clock.timed_waiters() == 0) std::this_thread::yield();
    clock.advance(5999);
    EXPECT_FALSE(sleeper.join(0));
    // A real pause: the sleeper must still not wake without virtual time.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(sleeper.join(0));
    clock.advance(1);
    Steady::time_point deadline = Steady::now() + std::chrono::seconds(5);
    while (!sleeper.join(0) && Steady::now() < deadline) std::this_thread::yield();
    EXPECT_TRUE(sleeper.join(0));
}

// Whether the sleep notice comes; the test's own wait is on the host clock,
// which announces nothing. The bound only ends a failing test.
bool Noticed() {
    plat::detail::KObject* notice[] = {plat::detail::sleep_notice().object()};
    return plat::detail::wait_for_any(notice, 10000, /*host_clock=*/true) == 0;
}

void DrainNotice() {
    (void)plat::detail::sleep_notice().wait(0);
}

// On a virtual clock, whoever moves time learns at once that every thread
// may now wait: from a thread that ends, and from the last thread woken from
// a wait once it runs again (it may block outside the kernel next), as from
// a thread that begins to sleep.
TEST(Clock, AThreadThatEndsOrRunsAgainAfterItsWaitAnnouncesIt) {
    plat::VirtualClock clock;
    {
        plat::ThreadOptions options;
        options.suspended = true;
        plat::Thread quick = plat::Thread::start([] { return 0u; }, options);
        DrainNotice();
        quick.resume();
        EXPECT_TRUE(Noticed()) << "a thread that ended";
        plat::detail::KObject* ended[] = {quick.object()};
        EXPECT_EQ(plat::detail::wait_for_any(ended, 10000, true), 0u);
    }
    plat::Event go(false, false);
    std::promise<void> release;
    std::atomic<uint32_t> tid{0};
    plat::Thread waiter = plat::Thread::start([&] {
        tid = plat::current_thread_id();
        go.wait();
        // Blocks outside the kernel until the test lets it go.
        release.get_future().wait();
        return 0u;
    });
    while (tid == 0 || !plat::detail::thread_is_asleep(tid)) std::this_thread::yield();
    DrainNotice();
    go.set();
    EXPECT_TRUE(Noticed()) << "the woken thread runs again";
    release.set_value();
    plat::detail::KObject* ended[] = {waiter.object()};
    EXPECT_EQ(plat::detail::wait_for_any(ended, 10000, true), 0u);
}

// A host poll loop waiting for a platform-clock deadline is woken by the
// move of virtual time that reaches it, once per deadline, and by the end of
// the virtual clock.
TEST(Clock, AnAlarmDescriptorBecomesReadableWhenVirtualTimeReachesItsDeadline) {
    auto readable = [](const plat::detail::ClockAlarm& a) {
        pollfd p{a.fd(), POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    };
    plat::detail::ClockAlarm alarm;
    ASSERT_GE(alarm.fd(), 0);
    {
        plat::VirtualClock clock;
        alarm.arm(clock.now() + 100);
        clock.advance(99);
        EXPECT_FALSE(readable(alarm));
        clock.advance(1);
        EXPECT_TRUE(readable(alarm));
        alarm.arm(clock.now() + 50);
        EXPECT_FALSE(readable(alarm)) << "arming empties it";
        clock.advance(200);
        EXPECT_TRUE(readable(alarm));
        alarm.arm(0);
        clock.advance(1000);
        EXPECT_FALSE(readable(alarm)) << "a disarmed alarm stays quiet";
        alarm.arm(clock.now() + 1'000'000);
    }
    EXPECT_TRUE(readable(alarm)) << "the end of virtual time ends every alarm's wait";
}

TEST(Clock, SettingTheLocalTimeMovesOnlyTheInstrumentClock) {
    const auto root =
        std::filesystem::temp_directory_path() / ("clock-test-" + std::to_string(getpid()));
    plat::set_device_root(root);
    plat::SystemTime wanted{
        .year = 2031, .month = 3, .day = 4, .hour = 5, .minute = 6, .second = 7};
    ASSERT_TRUE(plat::set_local_time(wanted));
    const plat::SystemTime now = plat::local_time();
    EXPECT_EQ(now.year, 2031);
    EXPECT_EQ(now.month, 3);
    EXPECT_EQ(now.day, 4);
    EXPECT_EQ(now.hour, 5);
    EXPECT_EQ(now.minute, 6);
    EXPECT_TRUE(std::filesystem::exists(root / "run" / "clock-offset"));
    plat::SystemTime bad = wanted;
    bad.month = 13;
    EXPECT_FALSE(plat::set_local_time(bad));
    std::filesystem::remove_all(root);
}

// The clock's offset belongs to the device root: read after a root is
// chosen, it is that root's, also when another root's was read before; a
// named pipe in its place leaves the host's time without holding the reader.
TEST(Clock, TheOffsetIsTheChosenRootsOwn) {
    const auto base =
        std::filesystem::temp_directory_path() / ("clock-roots-" + std::to_string(getpid()));
    const auto first = base / "first";
    const auto second = base / "second";
    const auto piped = base / "piped";
    for (const auto& root : {first, second, piped})
        std::filesystem::create_directories(root / "run");
    // Ten years ahead of the host in the second root.
    constexpr int64_t kTenYearsMs = int64_t{3652} * 24 * 3600 * 1000;
    std::ofstream(second / "run" / "clock-offset") << kTenYearsMs << "\n";
    ASSERT_EQ(::mkfifo((piped / "run" / "clock-offset").c_str(), 0644), 0);
    const auto year_in = [](const std::filesystem::path& root) {
        plat::set_device_root(root);
        return int(plat::local_time().year);
    };
    const std::time_t host = std::time(nullptr);
    std::tm host_tm{};
    localtime_r(&host, &host_tm);
    const int host_year = host_tm.tm_year + 1900;
    EXPECT_NEAR(year_in(first), host_year, 1);
    EXPECT_NEAR(year_in(second), host_year + 10, 1);
    EXPECT_NEAR(year_in(first), host_year, 1);
    EXPECT_NEAR(year_in(piped), host_year, 1);
    // A clock set in one root is read back there, and only there.
    plat::set_device_root(first);
    plat::SystemTime wanted{.year = 2041, .month = 3, .day = 4, .hour = 5};
    ASSERT_TRUE(plat::set_local_time(wanted));
    EXPECT_NEAR(year_in(second), host_year + 10, 1);
    EXPECT_EQ(year_in(first), 2041);
    std::filesystem::remove_all(base);
}

TEST(DebugOutput, LinesCarryTheTimeAndThreadPrefix) {
    plat::set_debug_to_stderr(false);
    plat::DebugCapture capture;
    plat::debug_printf("CPrintIO::PrintingWorkThread, begin!\n");
    const auto lines = capture.lines();
    ASSERT_EQ(lines.size(), 1u);
    char tid[16];
    std::snprintf(tid, sizeof tid, "%08x", plat::current_thread_id());
    EXPECT_TRUE(std::regex_match(
        lines[0],
        std::regex(
            R"(<\d\d/\d\d \d\d:\d\d:\d\d> [0-9a-f]{8} CPrintIO::PrintingWorkThread, begin!\n)")))
        << lines[0];
    EXPECT_NE(lines[0].find(tid), std::string::npos);
    plat::set_debug_to_stderr(true);
}

}  // namespace
