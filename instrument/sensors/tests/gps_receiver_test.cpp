// The GPS receiver against real receivers' logs (decoded independently by
// gpsd), hostile input, and the position helpers.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "files/formats/line_reader_file.h"
#include "instrument/sensors/gps_receiver.h"
#include "instrument/sensors/positions.h"
#include "instrument/tests/wait_for.h"
#include "nmea_log.h"
#include "platform/fs/tests/test_support.h"
#include "platform/kernel/clock.h"
#include "pty_pair.h"

extern char** environ;

namespace {

using instrument_test::WaitFor;
using namespace sensor_test;

// Sums every counter that a finished frame moves, whether good or rejected. A rise in the sum
// therefore shows that the framer closed one sentence, whatever its verdict. Bytes that never
// start a frame move none of these counters, as the garbage case below expects.
uint32_t Framed(const CGpsReceiver::Counters& c) {
    return c.good + c.checksum_mismatch + c.bad_checksum_digit + c.missing_cr + c.missing_lf +
           c.too_long;
}

// Splits at both ',' and '*', so the checksum digits become the last field, and the loop runs one
// past the end to emit that final field. For example, "$GPGGA,1,,*4E" gives "$GPGGA", "1", "" and
// "4E". The views point into s, so s must outlive the result.
std::vector<std::string_view> Fields(const std::string& s) {
    std::vector<std::string_view> out;
    size_t start = 0;
    for (size_t i = 0; i <= s.size(); ++i)
        if (i == s.size() || s[i] == ',' || s[i] == '*') {
            out.emplace_back(s.data() + start, i - start);
            start = i + 1;
        }
    return out;
}

// Follows GSV sets as they arrive: true when this message completes a set
// whose messages 1..n came in order.
class GsvTracker {
  public:
    // f[1] is the set's message total n and f[2] this message's number k. Message 1 always starts
    // a chain, and any later message must be the expected one with an unchanged total, or the
    // chain resets to 0. With n=2, message 1 sets next_ to 2, and message 2 sets it to 3 and
    // returns true. Message 3 of 3 after 1 of 2 resets it and returns false. A one-message set (1
    // of 1) completes at once.
    bool Completes(const std::vector<std::string_view>& f) {
        if (f[0] != "$GPGSV") return false;
        const int n = std::stoi(std::string(f[1])), k = std::stoi(std::string(f[2]));
        next_ = (k == 1 || (k == next_ && n == count_)) ? k + 1 : 0;
        count_ = n;
        return next_ != 0 && k == n;
    }

  private:
    // next_ is the message number expected next, with 0 meaning no set in progress; count_ is the
    // total from the previous message.
    int next_ = 0, count_ = 0;
};

// Checks the receiver's store against gpsd's records of one sentence.
void CheckStep(CGpsReceiver& gps, const NmeaStep& step, GsvTracker& sets) {
    SCOPED_TRACE(step.sentence);
    const auto f = Fields(step.sentence);
    const bool is_gga = f[0] == "$GPGGA", is_rmc = f[0] == "$GPRMC";
    // Called for every sentence, not only GSV ones, so a non-GSV sentence returns false without
    // touching the chain.
    const bool completes = sets.Completes(f);
    CGgaSentence gga;
    // Reads the store right after this one sentence was framed, so the check sees that sentence's
    // effect alone.
    const bool gga_valid = gps.GetGga(gga);
    CRmcSentence rmc;
    const bool rmc_valid = gps.GetRmc(rmc);
    if (is_gga) {
        // No fix in the sentence, no valid fix in the store.
        const int quality = f[6].empty() ? 0 : std::stoi(std::string(f[6]));
        EXPECT_EQ(gga_valid, quality > 0);
        EXPECT_EQ(gps.HasValidFix(), quality > 0);
    }
    // RMC field 9 is ddmmyy, and the store shows it as mm/dd/20yy. For example, "191194" must read
    // "11/19/2094". Dates of other lengths are not checked.
    if (is_rmc && f[9].size() == 6) {
        const std::string d(f[9]);
        EXPECT_EQ(rmc.GetDate(), d.substr(2, 2) + "/" + d.substr(0, 2) + "/20" + d.substr(4, 2));
    }
    for (const auto& r : step.records) {
        // Only gpsd position reports that carry a time and both coordinates are compared.
        if (r["class"] == "TPV" && r.contains("time") && r.contains("lat") && r.contains("lon")) {
            // Converts gpsd's timestamp to seconds of the day, the unit the stored GetTime values
            // use.
            const double tod = TimeOfDay(r["time"]);
            const double lat = r["lat"], lon = r["lon"];
            bool matched = false;
            // A report may stem from the GGA or the RMC record. Either stored record whose time
            // agrees within a microsecond is compared, and both may match.
            if (gga_valid && std::fabs(gga.GetTime() - tod) < 1e-6) {
                EXPECT_NEAR(gga.GetLatitude(), lat, 1e-6);
                EXPECT_NEAR(gga.GetLongitude(), lon, 1e-6);
                // Altitude is compared only on a GGA step, since the stored GGA may be older than
                // an RMC-based report.
                if (is_gga && r.contains("altMSL")) {
                    EXPECT_NEAR(gga.GetAltitude(), double(r["altMSL"]), 1e-3);
                }
                matched = true;
            }
            if (rmc_valid && std::fabs(rmc.GetTime() - tod) < 1e-6) {
                EXPECT_NEAR(rmc.GetLatitude(), lat, 1e-6);
                EXPECT_NEAR(rmc.GetLongitude(), lon, 1e-6);
                matched = true;
            }
            EXPECT_TRUE(matched) << "no stored fix at " << r["time"];
        }
        // A SKY report is compared only when this message completed an in-order set; otherwise the
        // store could still hold an earlier set.
        if (r["class"] == "SKY" && completes) {
            CGsvSentence set;
            ASSERT_TRUE(gps.GetGsv(set));
            std::vector<SatelliteRecord> want;
            // gpsd gives elevation, azimuth and signal as numbers that are cut to whole values
            // here; a report without satellites expects an empty set.
            for (const auto& s : r.value("satellites", nlohmann::json::array()))
                want.push_back({s["PRN"], uint32_t(double(s["el"])), uint32_t(double(s["az"])),
                                uint32_t(double(s["ss"]))});
            auto got = set.Satellites();
            // Both lists are sorted by PRN, so only their contents, not their order, must agree.
            auto by_prn = [](const auto& a, const auto& b) { return a.prn < b.prn; };
            std::sort(want.begin(), want.end(), by_prn);
            std::sort(got.begin(), got.end(), by_prn);
            EXPECT_EQ(got, want);
        }
    }
}

// Replays a log into the far end of "com1:" sentence by sentence and checks
// every step. `writer` writes one sentence's bytes.
template <typename Writer>
void ReplayLog(const std::string& log, CGpsReceiver& gps, Writer&& writer) {
    // Each step holds one sentence without its line end, plus gpsd's records for it.
    const auto steps = ReadNmeaCheck(log);
    // The .chk holds the log's own sentences in order.
    ASSERT_EQ(ReadNmeaLog(log).size(), steps.size());
    GsvTracker sets;
    for (const auto& step : steps) {
        // Taken before the write so that the wait below detects exactly this sentence being
        // framed.
        const uint32_t before = Framed(gps.GetCounters());
        // The CR LF is added back here, since the framer needs it to close the frame.
        writer(step.sentence + "\r\n");
        // Feeding one sentence at a time and waiting for its frame keeps the store from running
        // ahead of the step being checked. A failing ASSERT here returns from ReplayLog only.
        ASSERT_TRUE(WaitFor([&] { return Framed(gps.GetCounters()) > before; }))
            << "not framed: " << step.sentence;
        CheckStep(gps, step, sets);
    }
    // The real logs carry correct checksums, so any mismatch means bytes were lost or reordered on
    // the way.
    EXPECT_EQ(gps.GetCounters().checksum_mismatch, 0u);
}

class GpsOnCom1 : public ::testing::Test {
  protected:
    // The socat test places its pty links under this directory.
    celvane_test::TempRoot root_{"gps"};
};

// The parameter is the log's file name.
class GpsLogs : public GpsOnCom1, public ::testing::WithParamInterface<const char*> {};

TEST_P(GpsLogs, EveryFixAndSatelliteSetMatchesTheIndependentDecoding) {
    PtyPair pty;
    // Points port 1 at the pty's slave side, so the test writes the receiver's input at the
    // master.
    MapCom1(pty.slave_path());
    CSerialPort port(1);
    port.Start();
    CGpsReceiver gps(&port);
    // The receiver is built after the port has started and takes its bytes from it.
    ReplayLog(GetParam(), gps, [&](const std::string& bytes) { pty.Write(bytes); });
    if (std::string(GetParam()) == "garmin17n.log") {
        // Its satellite set lacks message 1: it never completes.
        CGsvSentence set;
        EXPECT_FALSE(gps.GetGsv(set));
    }
    // The reader is stopped while gps still exists; the receiver is destroyed before the port, in
    // reverse order of declaration.
    port.Stop();
}

INSTANTIATE_TEST_SUITE_P(RealReceivers, GpsLogs,
                         ::testing::Values("bt451.log", "garmin17n.log", "tn204.log"),
                         [](const auto& info) {
                             const std::string file = info.param;
                             // Test names may not hold '.', so "bt451.log" becomes "bt451".
                             return file.substr(0, file.find('.'));
                         });

// A socat pair between the receiver and the test, as a real null-modem link.
class SocatPair {
  public:
    // socat joins two raw, non-echoing ptys and names them by these links, one for the receiver
    // and one for the test.
    explicit SocatPair(const std::filesystem::path& dir) : a_(dir / "ttyA"), b_(dir / "ttyB") {
        const std::string left = "pty,raw,echo=0,link=" + a_.string();
        const std::string right = "pty,raw,echo=0,link=" + b_.string();
        const char* argv[] = {"socat", left.c_str(), right.c_str(), nullptr};
        // The child gets the test's environment, and "socat" is looked up on PATH. Whether it
        // started shows only through Ready.
        posix_spawnp(&pid_, "socat", nullptr, nullptr, const_cast<char**>(argv), environ);
    }
    // Closes the test's end before ending socat, and reaps the child so it does not linger.
    ~SocatPair() {
        if (fd_ >= 0) ::close(fd_);
        if (pid_ > 0) {
            ::kill(pid_, SIGTERM);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    // Polled by WaitFor: socat creates the links only once both ptys exist. The test's end is
    // opened once, with O_NOCTTY so the pty does not become the test's controlling terminal.
    bool Ready() {
        if (!std::filesystem::exists(a_) || !std::filesystem::exists(b_)) return false;
        if (fd_ < 0) fd_ = ::open(b_.c_str(), O_RDWR | O_NOCTTY);
        return fd_ >= 0;
    }
    // Keeps writing from where a partial write stopped until every byte is out; a write that puts
    // nothing is simply tried again.
    void Write(const std::string& bytes) const {
        size_t put = 0;
        while (put < bytes.size()) {
            const ssize_t n = ::write(fd_, bytes.data() + put, bytes.size() - put);
            if (n > 0) put += size_t(n);
        }
    }
    const std::filesystem::path& a() const { return a_; }

  private:
    std::filesystem::path a_, b_;
    pid_t pid_ = -1;
    int fd_ = -1;
};

TEST_F(GpsOnCom1, ALogThroughASocatPairDecodesTheSame) {
    SocatPair socat(root_.path());
    // Up to 10000 ms for socat to start and create its links.
    ASSERT_TRUE(WaitFor([&] { return socat.Ready(); }, 10000)) << "socat did not start";
    // The receiver reads side A while the test writes side B.
    MapCom1(socat.a().string());
    CSerialPort port(1);
    port.Start();
    CGpsReceiver gps(&port);
    ReplayLog("tn204.log", gps, [&](const std::string& bytes) { socat.Write(bytes); });
    port.Stop();
}

TEST_F(GpsOnCom1, ASentenceSplitOverPausesStillDecodes) {
    // Time moves on by itself once every thread waits: the pauses below pass
    // through the reader's own timed reads, which end without a byte.
    const plat::VirtualClock clock(/*auto_advance=*/true);
    PtyPair pty;
    MapCom1(pty.slave_path());
    CSerialPort port(1);
    port.Start();
    CGpsReceiver gps(&port);
    const std::string gga = "$GPGGA,230149,3348.605,N,11821.126,W,1,05,1.7,49.4,M,-32.4,M,,*4E\r\n";
    // The sentence goes out in three pieces: characters 0 to 19, 20 to 49, and the rest.
    pty.Write(gga.substr(0, 20));
    // Whatever the reader did meanwhile (a read that timed out, a new
    // pass), the framer keeps its place.
    plat::sleep_ms(1200);
    pty.Write(gga.substr(20, 30));
    plat::sleep_ms(300);
    pty.Write(gga.substr(50));
    // A good count of exactly 1 shows that the three pieces were framed as one sentence, not as
    // rejected fragments.
    ASSERT_TRUE(WaitFor([&] { return gps.GetCounters().good == 1; }));
    CGgaSentence fix;
    EXPECT_TRUE(gps.GetGga(fix));
    // 3348.605 is ddmm.mmm: 33 degrees plus 48.605 minutes, with N positive.
    EXPECT_NEAR(fix.GetLatitude(), 33 + 48.605 / 60, 1e-9);
    port.Stop();
}

// Takes what the port hands on in GPS mode, as the receiver does.
class RecordingLine : public ILineCallback {
  public:
    // Runs on the port's reader thread; the lock lets the test thread read the bytes and the call
    // count at the same time.
    void OnBytes(uint32_t count, const uint8_t* bytes) override {
        std::lock_guard lock(mutex_);
        bytes_.append(reinterpret_cast<const char*>(bytes), count);
        ++calls_;
    }
    std::string Bytes() const {
        std::lock_guard lock(mutex_);
        return bytes_;
    }
    int Calls() const {
        std::lock_guard lock(mutex_);
        return calls_;
    }

  private:
    // Mutable so that the const accessors can lock it.
    mutable std::mutex mutex_;
    std::string bytes_;  // guarded by mutex_
    int calls_ = 0;      // guarded by mutex_
};

TEST_F(GpsOnCom1, TheReaderHandsOnWhatHasComeInBlocks) {
    PtyPair pty;
    MapCom1(pty.slave_path());
    CSerialPort port(1);
    RecordingLine line;
    // The callback and GPS mode are set before Start, so the reader hands on bytes from the first
    // read.
    port.SetLineCallback(&line);
    port.SetPortMode(port_mode::kGps);
    port.Start();
    std::string sentences;
    for (int i = 0; i < 3; ++i)
        sentences += "$GPGGA,230149,3348.605,N,11821.126,W,1,05,1.7,49.4,M,-32.4,M,,*4E\r\n";
    pty.Write(sentences);
    // Waits for at least every byte, then stops the port so that no later call can change what is
    // compared.
    ASSERT_TRUE(WaitFor([&] { return line.Bytes().size() >= sentences.size(); }));
    port.Stop();
    EXPECT_EQ(line.Bytes(), sentences);
    // One write of 201 bytes comes in a few pieces at most, not byte by byte.
    EXPECT_LT(line.Calls(), 20);
}

// ------------------------------------------------------------- hostile input

const std::string kGoodGga =
    "$GPGGA,230149,3348.605,N,11821.126,W,1,05,1.7,49.4,M,-32.4,M,,*4E\r\n";

// XORs every character after the leading '$' and appends "*" and two upper-case hex digits; body
// must start with '$'.
std::string Sum(const std::string& body) {  // "$...*hh" for test input
    uint8_t x = 0;
    for (char c : body.substr(1)) x ^= uint8_t(c);
    char hex[8];
    std::snprintf(hex, sizeof hex, "*%02X", x);
    return body + hex;
}

struct HostileCase {
    const char* name;
    std::string bytes;
    uint32_t CGpsReceiver::Counters::*counter;  // the counter that moves (null: none)
};

TEST(GpsFramer, HostileInputGivesNoFalseFixAndNeighboursDecode) {
    // "$GPTXT," is 7 characters, plus 247 'A' and 3 for "*hh", gives 257, one over the bound.
    const std::string long_body = Sum("$GPTXT," + std::string(247, 'A'));
    ASSERT_EQ(long_body.size(), 257u);
    const std::vector<HostileCase> cases = {
        {"garbage", "\x01\xff garbage, no dollar\r\n", nullptr},
        {"wrong checksum", "$GPGGA,230149,3348.605,N,11821.126,W,1,05,1.7,49.4,M,-32.4,M,,*4F\r\n",
         &CGpsReceiver::Counters::checksum_mismatch},
        {"non-hex digit", "$GPGGA,230149,3348.605,N,11821.126,W,1,05,1.7,49.4,M,,M,,*4G\r\n",
         &CGpsReceiver::Counters::bad_checksum_digit},
        {"LF without CR", "$GPGGA,230149,3348.605,N,11821.126,W,1,05,1.7,49.4,M,-32.4,M,,*4E\n",
         &CGpsReceiver::Counters::missing_cr},
        {"CR without LF", "$GPGGA,230149,3348.605,N,11821.126,W,1,05,1.7,49.4,M,-32.4,M,,*4E\rX",
         &CGpsReceiver::Counters::missing_lf},
        {"dollar mid-sentence", "$GPGGA,230149,3348.6", nullptr},
        {"257 characters", long_body + "\r\n", &CGpsReceiver::Counters::too_long},
        {"GN talker",
         Sum("$GNGGA,230149,3348.605,N,11821.126,W,1,05,1.7,49.4,M,-32.4,M,,") + "\r\n",
         &CGpsReceiver::Counters::good},
        {"proprietary", "$PGRME,17.4,M,40.3,M,43.9,M*15\r\n", &CGpsReceiver::Counters::good},
        {"empty fields", Sum("$GPGGA,,,,,,0,,,,,,,,") + "\r\n", &CGpsReceiver::Counters::good},
    };
    // Each case gets a fresh receiver so that no counter or frame state carries over between
    // cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // With no port, bytes are fed straight in through OnChar.
        CGpsReceiver gps(nullptr);
        for (char ch : c.bytes) gps.OnChar(uint8_t(ch));
        const auto counters = gps.GetCounters();
        if (c.counter) {
            EXPECT_EQ(counters.*(c.counter), 1u);
        }
        // The total of the framed counters must equal the one expected move, so no other counter
        // may move as well.
        EXPECT_EQ(Framed(counters), c.counter ? 1u : 0u);
        CGgaSentence fix;
        // Even the cases counted good are expected to leave no GGA fix in the store.
        EXPECT_FALSE(gps.GetGga(fix));
        EXPECT_FALSE(gps.HasValidFix());
        char text[300];
        uint32_t length = 0, status = 0;
        EXPECT_FALSE(gps.GetFixText(text, sizeof text, &length, &status));
        // The next good sentence decodes.
        for (char ch : kGoodGga) gps.OnChar(uint8_t(ch));
        EXPECT_TRUE(gps.GetGga(fix));
        // 11821.126 W is 118 degrees plus 21.126 minutes, negative for west.
        EXPECT_NEAR(fix.GetLongitude(), -(118 + 21.126 / 60), 1e-9);
    }
    // A 256-character sentence is still within bounds.
    CGpsReceiver gps(nullptr);
    // 7 + 246 + 3 = 256 characters are accepted as good.
    for (char ch : Sum("$GPTXT," + std::string(246, 'A')) + "\r\n") gps.OnChar(uint8_t(ch));
    EXPECT_EQ(gps.GetCounters().good, 1u);
}

TEST(GpsFramer, FixTextIsTheSentenceWithoutItsLineEndAndAgesOut) {
    // Without auto-advance, time moves only through advance() below.
    plat::VirtualClock clock;
    CGpsReceiver gps(nullptr);
    for (char ch : kGoodGga) gps.OnChar(uint8_t(ch));
    char text[300] = {};
    uint32_t length = 0, status = 0;
    ASSERT_TRUE(gps.GetFixText(text, sizeof text, &length, &status));
    // The text is the sentence minus its final CR LF.
    EXPECT_EQ(std::string(text, length), kGoodGga.substr(0, kGoodGga.size() - 2));
    // Status 2 is a fresh fix; below, 0 follows ageing and 1 follows fresh data without a fix.
    EXPECT_EQ(status, 2u);
    // A small buffer gets the first characters, unterminated.
    char small[6] = {'x', 'x', 'x', 'x', 'x', 'x'};
    ASSERT_TRUE(gps.GetFixText(small, 6, &length, &status));
    EXPECT_EQ(std::string(small, 6), "$GPGGA");
    // Advancing by exactly kFreshMs is already stale.
    clock.advance(CGpsReceiver::kFreshMs);
    EXPECT_FALSE(gps.IsFresh());
    // The text stays readable after ageing; only its status changes.
    EXPECT_TRUE(gps.GetFixText(text, sizeof text, &length, &status));
    EXPECT_EQ(status, 0u);
    // A sentence without a fix makes the data fresh again but not the fix.
    for (char ch : Sum("$GPGGA,,,,,,0,,,,,,,,") + "\r\n") gps.OnChar(uint8_t(ch));
    gps.GetFixText(text, sizeof text, &length, &status);
    EXPECT_EQ(status, 1u);
}

// ------------------------------------------------------------------ fields

TEST(NmeaFields, CoordinatesTimesAndShortFields) {
    // 4807.038 is 48 plus 7.038/60, which is 48.1173, negative for S.
    const CGeoCoordinate south = ParseNmeaCoordinate("4807.038", "S", kMaxLatitude);
    EXPECT_NEAR(south.Signed(), -48.1173, 1e-4);
    // A lower-case hemisphere letter is accepted.
    EXPECT_NEAR(ParseNmeaCoordinate("01131.000", "w").Signed(), -(11 + 31.0 / 60), 1e-12);
    // Fields too short to hold degrees and minutes give zero degrees and no hemisphere.
    for (const char* shortField : {"", "7"}) {
        const CGeoCoordinate c = ParseNmeaCoordinate(shortField, "N");
        EXPECT_EQ(c.degrees, 0);
        EXPECT_EQ(c.hemisphere, 0);
    }
    // hhmmss.ss: 12*3600 + 35*60 + 19.25 = 45319.25 seconds.
    EXPECT_DOUBLE_EQ(ParseNmeaTime("123519.25"), 12 * 3600 + 35 * 60 + 19.25);
    // An empty time gives 0, unlike the out-of-range times below, which give NaN.
    EXPECT_EQ(ParseNmeaTime(""), 0);
    // A GLL sentence gives no record.
    EXPECT_EQ(ParseNmeaSentence("$GPGLL,4916.45,N,12311.12,W,225444,A*31"), nullptr);
    const auto rmc =
        ParseNmeaSentence("$GPRMC,225446.5,A,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E*68");
    ASSERT_NE(rmc, nullptr);
    // The century is always 20, so 191194 shows as 11/19/2094.
    EXPECT_EQ(static_cast<CRmcSentence&>(*rmc).FormatDateTime(), "11/19/2094 22:54:46.50");
}

// A field out of its range gives no value: no coordinate, no altitude, no
// clock reading and no date; a fix without a position is no fix.
TEST(NmeaFields, ValuesOutOfTheirRangeAreNone) {
    // 100 degrees exceeds the latitude bound.
    EXPECT_TRUE(std::isnan(ParseNmeaCoordinate("10000.000", "N", kMaxLatitude).Signed()));
    EXPECT_TRUE(std::isnan(ParseNmeaCoordinate("100000.000", "E", kMaxLongitude).Signed()));
    // A minutes part of 60 is out of range.
    EXPECT_TRUE(std::isnan(ParseNmeaCoordinate("4860.000", "N", kMaxLatitude).Signed()));
    // The bounds themselves, 90 and 180 degrees, are kept.
    EXPECT_DOUBLE_EQ(ParseNmeaCoordinate("9000.000", "S", kMaxLatitude).Signed(), -90.0);
    EXPECT_DOUBLE_EQ(ParseNmeaCoordinate("18000.000", "W", kMaxLongitude).Signed(), -180.0);
    // Hour 25, minute 60, second 61 and non-digits are rejected, yet a second value of 60.5 is
    // accepted.
    for (const char* time : {"250000", "236000", "235961", "ab0000"})
        EXPECT_TRUE(std::isnan(ParseNmeaTime(time))) << time;
    EXPECT_DOUBLE_EQ(ParseNmeaTime("235960.5"), 23 * 3600 + 59 * 60 + 60.5);

    // Built straight from fields, so the *00 checksums here are never checked.
    const auto gga = [](const char* text) { return CGgaSentence(SplitNmeaFields(text)); };
    // An out-of-range coordinate drops the fix quality to 0.
    EXPECT_EQ(
        gga("$GPGGA,123519,10000.000,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*00").GetFixQuality(),
        0);
    EXPECT_EQ(
        gga("$GPGGA,123519,4807.038,N,100000.000,E,1,08,0.9,545.4,M,46.9,M,,*00").GetFixQuality(),
        0);
    // An infinite altitude and a separation of 1e9 are marked invalid, but the position still
    // holds the fix.
    const CGgaSentence high = gga("$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,inf,M,1e9,M,,*00");
    EXPECT_EQ(high.GetFixQuality(), 1);
    EXPECT_FALSE(high.Altitude().valid);
    EXPECT_FALSE(high.GeoidSeparation().valid);

    const auto rmc = [](const char* text) { return CRmcSentence(SplitNmeaFields(text)); };
    struct Case {
        const char* sentence;
        const char* shown;
    };
    // Each case shows only the valid parts: hour 25 gives nothing, day 32 keeps the time, 29
    // February shows in 2024 but not in 2023, and month 13 keeps the time.
    const Case cases[] = {
        {"$GPRMC,250000,A,4807.038,N,01131.000,E,022.4,084.4,320199,003.1,W*00", ""},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,320199,003.1,W*00", "12:35:19.00"},
        {"$GPRMC,250000,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*00", "03/23/2094"},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,290223,003.1,W*00", "12:35:19.00"},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,290224,003.1,W*00",
         "02/29/2024 12:35:19.00"},
        {"$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,011399,003.1,W*00", "12:35:19.00"},
    };
    for (const Case& c : cases) EXPECT_EQ(rmc(c.sentence).FormatDateTime(), c.shown) << c.sentence;
}

// Every field is held to its range: a hemisphere letter not of its axis, a
// fix quality no receiver gives (or one not found by the receiver), and a
// satellite number, angle or signal out of range give no position, no fix
// or no satellite; the sentences' other records still count.
TEST(NmeaFields, HemispheresFixQualitiesAndSatelliteFieldsOutOfRangeAreNone) {
    struct GgaCase {
        const char* what;
        std::string body;  // without its checksum
        bool fix;
    };
    // Quality 6 counts as a fix, 7 and 8 do not, and 9 is out of range. 4294967297 is 2^32+1,
    // which must not be read as 1.
    const GgaCase ggas[] = {
        {"N and E", "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", true},
        {"s and w", "$GPGGA,123519,4807.038,s,01131.000,w,2,08,0.9,545.4,M,46.9,M,,", true},
        {"X and Q", "$GPGGA,123519,4807.038,X,01131.000,Q,1,08,0.9,545.4,M,46.9,M,,", false},
        {"E as a latitude's", "$GPGGA,123519,4807.038,E,01131.000,E,1,08,0.9,545.4,M,,M,,", false},
        {"N as a longitude's", "$GPGGA,123519,4807.038,N,01131.000,N,1,08,0.9,545.4,M,,M,,", false},
        {"no hemisphere", "$GPGGA,123519,4807.038,,01131.000,E,1,08,0.9,545.4,M,,M,,", false},
        {"two letters", "$GPGGA,123519,4807.038,NN,01131.000,E,1,08,0.9,545.4,M,,M,,", false},
        {"estimated", "$GPGGA,123519,4807.038,N,01131.000,E,6,08,0.9,545.4,M,46.9,M,,", true},
        {"entered by hand", "$GPGGA,123519,4807.038,N,01131.000,E,7,08,0.9,545.4,M,,M,,", false},
        {"simulated", "$GPGGA,123519,4807.038,N,01131.000,E,8,08,0.9,545.4,M,,M,,", false},
        {"quality 9", "$GPGGA,123519,4807.038,N,01131.000,E,9,08,0.9,545.4,M,,M,,", false},
        {"quality 4294967297", "$GPGGA,123519,4807.038,N,01131.000,E,4294967297,08,0.9,1,M,,M,,",
         false},
        {"quality 1.5", "$GPGGA,123519,4807.038,N,01131.000,E,1.5,08,0.9,545.4,M,,M,,", false},
    };
    for (const GgaCase& c : ggas) {
        SCOPED_TRACE(c.what);
        CGpsReceiver gps(nullptr);
        for (char ch : Sum(c.body) + "\r\n") gps.OnChar(uint8_t(ch));
        // Sum gives every body a correct checksum, so each case is framed as good and only its
        // fields decide.
        ASSERT_EQ(gps.GetCounters().good, 1u);
        CGgaSentence fix;
        EXPECT_EQ(gps.GetGga(fix), c.fix);
        EXPECT_EQ(gps.HasValidFix(), c.fix);
        // Even a rejected quality must not leave a stored value above 8.
        EXPECT_LE(fix.GetFixQuality(), 8);
        if (c.fix) {
            // The magnitude is compared because the "s and w" case is negative.
            EXPECT_NEAR(std::fabs(fix.GetLatitude()), 48 + 7.038 / 60, 1e-9);
        }
    }
    // A position with a foreign hemisphere is none, in an RMC record too.
    const CRmcSentence rmc(
        SplitNmeaFields("$GPRMC,123519,A,4807.038,X,01131.000,Q,022.4,084.4,230394,003.1,W*00"));
    EXPECT_TRUE(std::isnan(rmc.GetLatitude()));
    EXPECT_TRUE(std::isnan(rmc.GetLongitude()));

    // One message of four records: only the records within range stay.
    struct SatelliteCase {
        const char* record;  // PRN, elevation, azimuth, SNR
        bool kept;
    };
    // PRN must be 1 to 255, elevation 0 to 90, azimuth 0 to 359 and SNR 0 to 99, all whole
    // numbers; empty angle and SNR fields keep the record.
    const SatelliteCase satellites[] = {
        {"01,40,083,46", true},  {"32,90,359,99", true},    {"07,,,", true},
        {"00,40,083,46", false}, {"05,999,999,46", false},  {"05,91,083,46", false},
        {"05,40,360,46", false}, {"05,40,083,100", false},  {"05,40,083,4294967295", false},
        {"05,-5,083,46", false}, {"05,40.5,083,46", false}, {"256,40,083,46", false},
        {"X1,40,083,46", false},
    };
    for (const SatelliteCase& c : satellites) {
        SCOPED_TRACE(c.record);
        // A single message of one with a fixed second record, so every case completes a set.
        const std::string body = std::string("$GPGSV,1,1,02,") + c.record + ",12,10,200,30";
        CGpsReceiver gps(nullptr);
        for (char ch : Sum(body) + "\r\n") gps.OnChar(uint8_t(ch));
        CGsvSentence set;
        ASSERT_TRUE(gps.GetGsv(set));
        ASSERT_EQ(set.GetSatelliteCount(), c.kept ? 2 : 1);
        const SatelliteRecord& last = set.Satellites().back();
        // The fixed record is always last, whether or not the case's record was kept.
        EXPECT_EQ(last, (SatelliteRecord{12, 10, 200, 30}));
        for (const SatelliteRecord& s : set.Satellites()) {
            EXPECT_GE(s.prn, 1u);
            EXPECT_LE(s.elevation, 90u);
            EXPECT_LE(s.azimuth, 359u);
            EXPECT_LE(s.snr, 99u);
        }
    }
}

TEST(GsvSets, ASetCompletesOnlyInOrderFromMessageOne) {
    auto gsv = [](const char* text) { return CGsvSentence(SplitNmeaFields(text)); };
    const auto m1 = gsv("$GPGSV,2,1,05,01,10,100,30,02,20,200,,03,30,300,33,04,40,045,44*00");
    const auto m2 = gsv("$GPGSV,2,2,05,05,50,050,*00");
    CGsvSentence set;
    // Message 2 without message 1 is not accepted.
    EXPECT_FALSE(set.Merge(m2));  // no message 1
    EXPECT_FALSE(set.Merge(m1));
    // A repeated message 1 restarts the set rather than completing it.
    EXPECT_FALSE(set.Merge(m1));  // a repeat of message 1 starts over
    ASSERT_TRUE(set.Merge(m2));
    ASSERT_EQ(set.Satellites().size(), 5u);
    // An empty SNR is held as 0.
    EXPECT_EQ(set.Satellites()[1], (SatelliteRecord{2, 20, 200, 0}));
    EXPECT_EQ(set.Satellites()[4], (SatelliteRecord{5, 50, 50, 0}));
    CGsvSentence gap;
    gap.Merge(m1);
    // Message 3 of 3 after message 1 of 2 breaks the chain.
    EXPECT_FALSE(gap.Merge(gsv("$GPGSV,3,3,05,05,50,050,*00")));
    EXPECT_FALSE(gap.IsComplete());
}

// --------------------------------------------------------------- positions

double Haversine(double lat1, double lon1, double lat2, double lon2) {
    // The haversine formula on a sphere of radius 6371000 m, with r converting degrees to radians.
    const double r = M_PI / 180, dlat = (lat2 - lat1) * r, dlon = (lon2 - lon1) * r;
    const double a = std::pow(std::sin(dlat / 2), 2) +
                     std::cos(lat1 * r) * std::cos(lat2 * r) * std::pow(std::sin(dlon / 2), 2);
    return 2 * 6371000.0 * std::asin(std::sqrt(a));
}

TEST(Positions, DistanceAgreesWithHaversineAndIsZeroForOnePosition) {
    const GeoPosition paris{48.8566, 2.3522}, london{51.5074, -0.1278};
    EXPECT_NEAR(GreatCircleDistance(paris, london), Haversine(48.8566, 2.3522, 51.5074, -0.1278),
                0.01);
    // The distance from a point to itself must be exactly 0, never NaN, including for a
    // default-built position.
    for (const GeoPosition& p : {paris, GeoPosition{33.810083333, -118.3521}, GeoPosition{}}) {
        const double d = GreatCircleDistance(p, p);
        EXPECT_FALSE(std::isnan(d));
        EXPECT_EQ(d, 0);
    }
}

TEST(Positions, LocationListSkipsBadRowsAndFindsTheFirstCircle) {
    celvane_test::TempRoot root("locations");
    std::filesystem::create_directories(root.path() / "FlashFX Disk" / "My Lists");
    // The rows test a blank line, a missing name, a non-numeric latitude, a negative radius, and a
    // quoted name with a comma followed by trailing text.
    std::ofstream(root.path() / "FlashFX Disk" / "My Lists" / "Locations.csv")
        << "Latitude,Longitude,Radius,Name\r\n"
           "\r\n"
           "33.81,-118.352,\r\n"
           "abc,-118.352,500,Bad\r\n"
           "33.81,-118.352,-5,Point only\r\n"
           "33.8101,-118.3521,100,\"Harbor, Site 1\" trailing\r\n"
           "33.81,-118.35,5000,Wide\r\n";
    // The quoted name keeps its comma, and the text after the closing quote is dropped.
    EXPECT_EQ(FindLocationName(33.810083333, -118.3521), u"Harbor, Site 1");
    // The negative-radius row comes earlier and matches its own exact point, though not the first
    // query some metres away.
    EXPECT_EQ(FindLocationName(33.81, -118.352), u"Point only");
    // About 2 km from the Wide row's centre, and outside every smaller circle.
    EXPECT_EQ(FindLocationName(33.83, -118.35), u"Wide");
    EXPECT_EQ(FindLocationName(10, 10), u"");
    // A line beyond the reader's bound ends the reading: what follows it is
    // never reached, and the line is never held whole.
    std::ofstream(root.path() / "FlashFX Disk" / "My Lists" / "Locations.csv")
        << "10,10,1000," << std::string(CLineReaderFile::kMaxLineBytes + 1, 'x')
        << "\n33.81,-118.35,5000,Wide\n";
    EXPECT_EQ(FindLocationName(33.83, -118.35), u"");
    // A row with out-of-range coordinates is kept, but its centre is left at 0,0.
    const auto rows = ParseLocationList("95,200,10,Out of range\n");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].centre.latitude, 0);
    EXPECT_EQ(rows[0].centre.longitude, 0);
}

}  // namespace
