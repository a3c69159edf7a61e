// Serial lines: host ttys named by the registry, pseudo-terminal peers, the
// read time-outs on the platform clock, and plugged devices going away.
#include "platform/serial/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/fs/tests/test_support.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/clock_state.h"
#include "platform/kernel/dispatcher.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/last_error.h"
#include "platform/kernel/sync.h"
#include "platform/registry/registry.h"
#include "platform/text/utf.h"

namespace {

using namespace plat;
using namespace plat::serial;

// A peer that answers every byte it gets with that byte plus one, once
// `go` is ready, and keeps its account of the bytes.
class EchoPlusOne : public IPeer {
  public:
    EchoPlusOne(int fd, std::shared_future<void> go)
        : fd_(fd), go_(std::move(go)), thread_([this] { Run(); }) {
        peer_keeps_account(fd_);
    }
    ~EchoPlusOne() override {
        stop_ = true;
        thread_.join();
    }

  private:
    void Run() {
        while (!stop_) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
            unsigned char c;
            if (::read(fd_, &c, 1) != 1) continue;
            while (!stop_ &&
                   go_.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
            }
            ++c;
            peer_sent(fd_, 1);
            if (::write(fd_, &c, 1) != 1) peer_withdrawn(fd_, 1);
            peer_answered(fd_, 1);
        }
    }
    int fd_;
    std::shared_future<void> go_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

PeerFactory Echo() {
    std::promise<void> now;
    now.set_value();
    std::shared_future<void> ready = now.get_future().share();
    return [ready](int fd) { return std::make_unique<EchoPlusOne>(fd, ready); };
}

CommTimeouts FirstByte(uint32_t ms) {
    return {MAXDWORD, MAXDWORD, ms, 0, 0};
}

// The echoing peer answers "A" with "B" on the line.
void ExpectEchoPlusOne(CommFile& line) {
    ASSERT_TRUE(line.set_timeouts(FirstByte(5000)));
    uint32_t n = 0;
    ASSERT_TRUE(line.write("A", 1, &n));
    char c = 0;
    ASSERT_TRUE(line.read(&c, 1, &n));
    EXPECT_EQ(n, 1u);
    EXPECT_EQ(c, 'B');
}

class SerialLines : public ::testing::Test {
  protected:
    // A thread that read a peer's bytes holds virtual time until it next
    // waits: the reads of an earlier test in this process leave this thread
    // holding it, which would keep a virtual clock of this test standing.
    void SetUp() override { detail::end_thread_hold(); }
    // A plugged device that never says a word (its answer waits on a
    // promise nobody keeps).
    PeerFactory SilentPeer() {
        return [silent = silent_](int fd) { return std::make_unique<EchoPlusOne>(fd, silent); };
    }
    // Opens `line` on com1 to a silent peer, empty of anything an earlier
    // test left on it (the line lives as long as the process), its reads
    // waiting `ms` for a first byte.
    void OpenSilentLine(CommFile& line, uint32_t ms) {
        set_port_peer(u"com1", SilentPeer());
        line = CommFile::open(u"com1:");
        ASSERT_TRUE(line);
        ASSERT_TRUE(line.purge(PURGE_RXCLEAR));
        ASSERT_TRUE(line.set_timeouts(FirstByte(ms)));
    }
    celvane_test::TempRoot root_{"serial"};

  private:
    std::promise<void> never_;
    std::shared_future<void> silent_ = never_.get_future().share();
};

TEST_F(SerialLines, APortWithoutHostDeviceRunsItsPeerOnAPseudoTerminal) {
    set_port_peer(u"com1", Echo());
    CommFile line = CommFile::open(u"COM1:");
    ASSERT_TRUE(line);
    // Not shared.
    EXPECT_FALSE(CommFile::open(u"com1:"));
    EXPECT_EQ(get_last_error(), ERROR_ACCESS_DENIED);
    CommState state;
    ASSERT_TRUE(line.get_state(state));
    state.baud_rate = 9600;
    state.byte_size = 8;
    EXPECT_TRUE(line.set_state(state));
    state.baud_rate = 12345;
    EXPECT_FALSE(line.set_state(state));
    EXPECT_EQ(get_last_error(), ERROR_INVALID_PARAMETER);
    ExpectEchoPlusOne(line);
    uint32_t modem = 99;
    EXPECT_TRUE(line.get_modem_status(&modem));
    EXPECT_EQ(modem, 0u);  // a pseudo-terminal has no modem lines
    // Silence: the read gives up after its time-out with no byte.
    set_port_peer(u"com1", nullptr);
    ASSERT_TRUE(line.set_timeouts(FirstByte(50)));
    uint32_t n = 0;
    char c = 0;
    ASSERT_TRUE(line.read(&c, 1, &n));
    EXPECT_EQ(n, 0u);
    CommTimeouts none{MAXDWORD, 0, 0, 0, 0};
    ASSERT_TRUE(line.set_timeouts(none));
    ASSERT_TRUE(line.read(&c, 1, &n));
    EXPECT_EQ(n, 0u);
    line.close();
    EXPECT_TRUE(CommFile::open(u"com1:"));
    EXPECT_FALSE(CommFile::open(u"com7:"));
    EXPECT_EQ(get_last_error(), ERROR_FILE_NOT_FOUND);
}

TEST_F(SerialLines, TheRegistryNamesTheHostTty) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ::grantpt(master);
    ::unlockpt(master);
    char name[128];
    ::ptsname_r(master, name, sizeof name);
    RegKey key;
    hkey_local_machine().create(u"Drivers\\Ports\\com2", key);
    key.set_string(kHostDeviceValue, from_utf8(name));
    CommFile line = CommFile::open(u"com2:");
    ASSERT_TRUE(line);
    ASSERT_TRUE(line.set_timeouts(FirstByte(5000)));
    ASSERT_EQ(::write(master, "xyz", 3), 3);
    char buf[8] = {};
    uint32_t n = 0;
    ASSERT_TRUE(line.read(buf, sizeof buf, &n));
    EXPECT_GE(n, 1u);  // returns as soon as bytes are there
    EXPECT_EQ(buf[0], 'x');
    key.set_string(kHostDeviceValue, u"/nonexistent/tty");
    line.close();
    EXPECT_FALSE(CommFile::open(u"com2:"));
    ::close(master);
}

TEST_F(SerialLines, APluggedDeviceFailsWithNotConnectedOnceUnplugged) {
    unplug(u"UPM1");
    EXPECT_FALSE(CommFile::open(u"UPM1:"));
    EXPECT_EQ(get_last_error(), ERROR_DEVICE_NOT_CONNECTED);
    ASSERT_TRUE(plug(u"UPM1", Echo()));
    EXPECT_FALSE(plug(u"UPM1", Echo()));
    CommFile line = CommFile::open(u"upm1:");
    ASSERT_TRUE(line);
    ASSERT_TRUE(line.set_timeouts(FirstByte(5000)));
    uint32_t n = 0;
    char c = 0;
    ASSERT_TRUE(line.write("1", 1, &n));
    ASSERT_TRUE(line.read(&c, 1, &n));
    EXPECT_EQ(c, '2');
    unplug(u"UPM1");
    EXPECT_FALSE(line.read(&c, 1, &n));
    EXPECT_EQ(get_last_error(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_FALSE(line.write("1", 1, &n));
    EXPECT_EQ(get_last_error(), ERROR_DEVICE_NOT_CONNECTED);
    EXPECT_FALSE(CommFile::open(u"UPM1:"));
    EXPECT_EQ(get_last_error(), ERROR_DEVICE_NOT_CONNECTED);
    ASSERT_TRUE(plug(u"UPM1", Echo()));
    EXPECT_TRUE(CommFile::open(u"UPM1:"));
    unplug(u"UPM1");
}

// A read waiting a day for a plugged device that says nothing ends at once,
// failing with "not connected", when the device is unplugged: the read
// sleeps until its time-out and needs no look of its own at the line, on the
// host clock and on a virtual one that never moves.
TEST_F(SerialLines, AnUnplugEndsAReadInProgressAtOnce) {
    const PeerFactory quiet = SilentPeer();
    for (const bool on_virtual : {false, true}) {
        SCOPED_TRACE(on_virtual ? "virtual clock" : "host clock");
        auto clock = on_virtual ? std::make_unique<VirtualClock>(/*auto_advance=*/false) : nullptr;
        unplug(u"UPM1");
        ASSERT_TRUE(plug(u"UPM1", quiet));
        CommFile line = CommFile::open(u"UPM1:");
        ASSERT_TRUE(line);
        ASSERT_TRUE(line.set_timeouts(FirstByte(24u * 3600 * 1000)));
        std::promise<uint32_t> ended;
        const Event reading(true, false);
        std::thread reader([&] {
            char c = 0;
            uint32_t got = 0;
            reading.set();
            const bool ok = line.read(&c, 1, &got);
            ended.set_value(ok ? 0 : get_last_error());
        });
        reading.wait(INFINITE);
        unplug(u"UPM1");
        auto error = ended.get_future();
        // Real time bounds only the failure: an unplug that the read never
        // sees would otherwise hang the test.
        const bool done = error.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        EXPECT_TRUE(done) << "the unplug did not end the read";
        if (!done) line.purge(PURGE_RXABORT);
        reader.join();
        if (done) {
            EXPECT_EQ(error.get(), ERROR_DEVICE_NOT_CONNECTED);
        }
    }
}

// On a virtual clock that moves by itself, a thread waiting for a device's
// answer with a time-out gets the answer however long the simulated device
// takes in real time: virtual time waits for the bytes on their way.
// Bytes the line has taken from the host ahead of the reads hand on in
// order, none lost or given twice, whether a read takes them from there
// alone or together with more from the host, a byte at a time or many.
TEST_F(SerialLines, ReadsOfAnySizeTakeTheBytesInOrder) {
    set_port_peer(u"com1", Echo());
    CommFile line = CommFile::open(u"com1:");
    ASSERT_TRUE(line);
    const CommTimeouts whole{0, 0, 5000, 0, 0};  // a read waits for all it asks
    const struct {
        CommTimeouts timeouts;
        uint32_t size;
        std::string expected;
    } reads[] = {
        {FirstByte(5000), 1, "B"}, {whole, 1, "C"},    {whole, 3, "DEF"},
        {FirstByte(5000), 1, "G"}, {whole, 4, "HIJK"}, {FirstByte(5000), 1, "L"},
        {whole, 2, "MN"},
    };
    uint32_t n = 0;
    ASSERT_TRUE(line.write("ABCDEFGHIJKL", 12, &n));
    std::string all;
    for (const auto& r : reads) {
        ASSERT_TRUE(line.set_timeouts(r.timeouts));
        // The last read asks for one byte more than the peer has answered
        // so far: it takes the one there and waits for the answer to a
        // further write.
        if (r.expected == "MN") {
            ASSERT_TRUE(line.write("M", 1, &n));
        }
        std::string got(r.size, '\0');
        ASSERT_TRUE(line.read(got.data(), r.size, &n));
        got.resize(n);
        EXPECT_EQ(got, r.expected);
        all += got;
    }
    EXPECT_EQ(all, "BCDEFGHIJKLMN");
    set_port_peer(u"com1", nullptr);
}

// A line kept from an earlier open gets its new peer at the next open, not
// when the peer is set: a simulated world powered on before the program
// moves to a virtual clock would otherwise start a device on the host clock,
// which then waits for host times the virtual clock reaches much later.
TEST_F(SerialLines, APeerSetWhileTheLineIsClosedStartsAtTheNextOpen) {
    set_port_peer(u"com1", Echo());
    CommFile(CommFile::open(u"com1:")).close();
    auto started = std::make_shared<std::vector<uint64_t>>();  // the clock at each start
    const PeerFactory echo = Echo();
    set_port_peer(u"com1", [started, echo](int fd) {
        started->push_back(now_ms());
        return echo(fd);
    });
    EXPECT_TRUE(started->empty()) << "started on a closed line";
    {
        VirtualClock clock(/*auto_advance=*/false, /*start_ms=*/7);
        CommFile line = CommFile::open(u"com1:");
        ASSERT_TRUE(line);
        ASSERT_EQ(started->size(), 1u);
        EXPECT_EQ(started->front(), 7u) << "started on the host clock";
        // The peer answers on this line (time stands still meanwhile).
        ExpectEchoPlusOne(line);
    }
    EXPECT_EQ(started->size(), 1u);
    set_port_peer(u"com1", nullptr);
}

TEST_F(SerialLines, VirtualTimeWaitsForThePeersAnswer) {
    std::promise<void> go;
    std::shared_future<void> released = go.get_future().share();
    set_port_peer(u"com1",
                  [released](int fd) { return std::make_unique<EchoPlusOne>(fd, released); });
    CommFile line = CommFile::open(u"com1:");
    ASSERT_TRUE(line);
    ASSERT_TRUE(line.set_timeouts(FirstByte(5000)));
    {
        VirtualClock clock(/*auto_advance=*/true);
        const uint64_t start = clock.now();
        uint32_t n = 0;
        ASSERT_TRUE(line.write("A", 1, &n));
        char c = 0;
        uint32_t got = 0;
        std::thread reader([&] { EXPECT_TRUE(line.read(&c, 1, &got)); });
        // The device takes its time in real time, as a loaded machine may
        // keep its thread from running: long enough for the clock to jump
        // to the reader's deadline many times over meanwhile.
        std::thread device([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(400));
            go.set_value();
        });
        reader.join();
        device.join();
        EXPECT_EQ(got, 1u) << "virtual time ran out before the answer";
        EXPECT_EQ(c, 'B');
        EXPECT_LT(clock.now() - start, 500u);
    }
    set_port_peer(u"com1", nullptr);
}

// On a virtual clock that moves by itself, a wait on host descriptors with a
// deadline counts like a timed waiter: with no other thread due, time moves
// on to the deadline and the wait ends there, whether it is a read from a
// device that never answers or a plain wait for a descriptor.
TEST_F(SerialLines, AHostWaitsDeadlineIsOneVirtualTimeMovesTo) {
    CommFile line;
    ASSERT_NO_FATAL_FAILURE(OpenSilentLine(line, 300));
    int quiet[2];
    ASSERT_EQ(::pipe(quiet), 0);
    auto clock = std::make_unique<VirtualClock>(/*auto_advance=*/true);
    const uint64_t start = clock->now();
    struct Case {
        const char* what;
        std::function<void()> wait;
        uint64_t ends_at;
    };
    const Case cases[] = {
        {"a read from a device that says nothing",
         [&] {
             char c = 0;
             uint32_t got = 1;
             EXPECT_TRUE(line.read(&c, 1, &got));
             EXPECT_EQ(got, 0u);
         },
         start + 300},
        {"a wait for an empty pipe",
         [&] {
             pollfd p{quiet[0], POLLIN, 0};
             EXPECT_EQ(wait_for_fds({&p, 1}, start + 1000), 0);
         },
         start + 1000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::promise<uint64_t> ended;
        std::thread waiter([&] {
            c.wait();
            ended.set_value(now_ms());
        });
        auto at = ended.get_future();
        // Real time bounds only the failure: a wait that virtual time never
        // reaches would otherwise hang the test.
        const bool done = at.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
        EXPECT_TRUE(done) << "virtual time never reached the wait's deadline";
        if (!done) clock.reset();  // back on the host clock the wait ends
        waiter.join();
        if (done) {
            EXPECT_EQ(at.get(), c.ends_at);
        }
    }
    clock.reset();
    ::close(quiet[0]);
    ::close(quiet[1]);
    set_port_peer(u"com1", nullptr);
}

// A read from a peer that keeps the line's account, asleep beside its clock
// alarm, says so to whoever moves virtual time (the sleep notice), and does
// not count as a thread at work: the clock need not ask the host about it.
// Time moved to its deadline then ends the read with no byte.
TEST_F(SerialLines, AReaderAsleepOnAnAccountedLineTellsTheClock) {
    CommFile line;
    ASSERT_NO_FATAL_FAILURE(OpenSilentLine(line, 300));
    {
        VirtualClock clock(/*auto_advance=*/false);
        const Event& notice = detail::sleep_notice();
        (void)notice.wait(0);  // what came before this test
        std::atomic<uint32_t> reader_tid{0};
        uint32_t got = 1;
        std::thread reader([&] {
            reader_tid = detail::current_tid();
            char c = 0;
            EXPECT_TRUE(line.read(&c, 1, &got));
        });
        // Real time bounds only the failure.
        EXPECT_EQ(wait_any_real({&notice}, 60'000), WAIT_OBJECT_0)
            << "the reader's sleep went unannounced";
        EXPECT_FALSE(detail::woken_thread_at_work(reader_tid.load()));
        clock.advance(300);
        reader.join();
        EXPECT_EQ(got, 0u);
    }
    set_port_peer(u"com1", nullptr);
}

// A read waiting for a device that says nothing, on another thread, ends at
// once with no byte when the line's owner aborts it (as a program that stops
// its reader does), on the host clock and on a virtual one that never moves.
TEST_F(SerialLines, AnAbortEndsAReadInProgressAtOnce) {
    set_port_peer(u"com1", SilentPeer());
    for (const bool on_virtual : {false, true}) {
        SCOPED_TRACE(on_virtual ? "virtual clock" : "host clock");
        auto clock = on_virtual ? std::make_unique<VirtualClock>(/*auto_advance=*/false) : nullptr;
        CommFile line = CommFile::open(u"com1:");
        ASSERT_TRUE(line);
        // A day for its first byte: only the abort ends the read.
        ASSERT_TRUE(line.set_timeouts(FirstByte(24u * 3600 * 1000)));
        std::promise<uint32_t> ended;
        std::thread reader([&] {
            char c = 0;
            uint32_t got = 1;
            EXPECT_TRUE(line.read(&c, 1, &got));
            ended.set_value(got);
        });
        EXPECT_TRUE(line.purge(PURGE_RXABORT));
        auto got = ended.get_future();
        // Real time bounds only the failure: an abort that the read never
        // sees would otherwise hang the test.
        const bool done = got.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
        EXPECT_TRUE(done) << "the abort did not end the read";
        if (!done) line.close();
        reader.join();
        if (done) {
            EXPECT_EQ(got.get(), 0u);
        }
    }
    set_port_peer(u"com1", nullptr);
}

}  // namespace
