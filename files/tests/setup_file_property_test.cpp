// Random setups written, read into fresh setups and written again give the
// same bytes; texts outside ASCII come back too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "core/units.h"
#include "files/formats/line_reader_file.h"
#include "files_test_support.h"

using namespace files_test;

namespace {

class Random {
  public:
    explicit Random(uint32_t seed) : engine_(seed) {}
    int32_t Int(int32_t lo, int32_t hi) {
        return std::uniform_int_distribution<int32_t>(lo, hi)(engine_);
    }
    uint64_t U64(uint64_t lo, uint64_t hi) {
        return std::uniform_int_distribution<uint64_t>(lo, hi)(engine_);
    }
    double Real(double lo, double hi) {
        return std::uniform_real_distribution<double>(lo, hi)(engine_);
    }
    bool Flip() { return Int(0, 1) == 1; }
    // Printable characters from ASCII, Latin-1, Greek, CJK and a pair of
    // surrogates; no line break and no ">" at the end.
    core::Text Text() {
        static const char16_t kPool[] = u"aZ09 <>=;_\u00e9\u00df\u00b5\u03a9\u5317\u4eac\U0001F600";
        core::Text t;
        int n = Int(0, 12);
        for (int i = 0; i < n; ++i) {
            // The index stops at size minus two because the pool's length counts its closing null.
            // A surrogate half is always appended with its partner, the high one with the next
            // unit and the low one with the previous, so every text holds whole pairs.
            size_t k = static_cast<size_t>(Int(0, static_cast<int32_t>(std::size(kPool)) - 2));
            if (kPool[k] >= 0xD800 && kPool[k] <= 0xDBFF) {
                t += kPool[k];
                t += kPool[k + 1];
            } else if (kPool[k] >= 0xDC00 && kPool[k] <= 0xDFFF) {
                t += kPool[k - 1];
                t += kPool[k];
            } else {
                t += kPool[k];
            }
        }
        while (!t.empty() && t.back() == u'>') t.pop_back();
        return t;
    }

  private:
    std::mt19937 engine_;
};

// Fills the fields that spectrum and network setups share. Each caller then adds the fields of its
// own class. The start lies in 10,000,000..3,000,000,000 and the stop at least 1,000,000 above it,
// so the stop always exceeds the start. For example, a start of 3,000,000,000 allows stops from
// 3,001,000,000 to 3,600,000,000.
void Randomize(CMeasSetup& s, Random& r) {
    s.SetSetupLabel(r.Text());
    s.SetTitle(r.Text());
    s.SetSubtitle(r.Text());
    s.SetNotes(r.Text());
    // Half the setups get an empty date text, so both an empty and a set date are written and
    // read.
    if (r.Flip()) s.SetDateText(u"");
    s.SetStartMe(r.Flip());
    s.SetFavorite(r.Flip());
    uint64_t start = r.U64(10000000, 3000000000);
    uint64_t stop = r.U64(start + 1000000, 3600000000);
    CFrequencyRange* range = s.GetFrequencyRange();
    range->SetStart(start, false);
    range->SetStop(stop, false);
    s.SetMeasureUnit(r.Int(0, 6));
    s.SetAmplitudeOffset(r.Real(-100, 100));
    // A reference level inside its range around the offset (a value at the
    // edge of the range moves by the last written digit on reading).
    double dbm = s.GetAmplitudeOffset() + r.Real(-130, 20);
    // Converts dBm to watts as 10^((dBm−30)/10). For example, 0 dBm gives 0.001 and 30 dBm gives
    // 1.
    s.SetReferenceLevel(std::pow(10.0, (dbm - 30.0) / 10.0));
    s.SetAveragingMode(r.Int(0, 1));
    s.SetAveragingCount(r.Int(2, 1024));
    s.SetPeakHold(r.Int(1, 50));
    s.SetPeakHoldMode(r.Int(0, 2));
    s.SetVolumeType(r.Int(0, 100));
    s.SetWaterfallMode(r.Int(0, 3));
    s.SetFSBeepMode(r.Flip());
    s.SetUpperLimitState(r.Flip());
    s.SetUpperLimitValue(r.Real(-150, 50));
    s.SetLowerLimitState(r.Flip());
    s.SetLowerLimitValue(r.Real(-150, 50));
    s.SetLimitAlarm(r.Flip());
    // Every marker gets a state of 0 to 3, so all of them are written.
    for (int i = 0; i < CMeasSetup::kMarkerCount; ++i) {
        CValueRecord* m = s.GetMarker(i);
        // A marker of state -1 is not written; a fresh setup's markers are 0.
        m->SetState(r.Int(0, 3));
        m->SetType(r.Int(0, 3));
        m->SetCurrent(r.Flip());
        m->SetLabel(r.Text());
        m->SetDelta(r.Int(0, 5));
        m->SetDeltaIndex(r.Int(0, 5));
        m->SetFrequency(r.U64(0, 4294967295u));
        m->SetAmplitude(r.Real(-150, 30));
        m->SetPixelIndex(r.Int(0, 704));
        m->SetFcFrequency(r.U64(0, 4294967295u));
        m->SetFcAmplitude(r.Real(-150, 30));
    }
}

// Writes the setup, reads the text into a fresh setup on the same environment, and writes that
// again. Both texts must match byte for byte. A few fields are also compared directly, so a loss
// that both writes share would still be caught.
template <typename Setup, typename File>
void CheckRoundTrips(Setup& setup, ISetupEnvironment* env) {
    File first(&setup);
    std::string text = first.FormatInMemory();
    Setup fresh(env);
    File reader(&fresh);
    ASSERT_TRUE(reader.ReadBytes(text, u"random", false)) << text;
    File again(&fresh);
    std::string rewritten = again.FormatInMemory();
    // The four-iterator mismatch handles texts of unequal length. `at` is the offset of the first
    // differing byte, or the shorter text's length when one text is a prefix of the other.
    size_t at = std::mismatch(text.begin(), text.end(), rewritten.begin(), rewritten.end()).first -
                text.begin();
    // If no newline lies before `at`, rfind gives npos and npos + 1 wraps to 0, the start of the
    // text.
    size_t from = text.rfind('\n', at) + 1;
    // When no newline follows, the length is huge and substr stops at the end of the string.
    ASSERT_EQ(rewritten, text) << "first difference in: "
                               << text.substr(from, text.find('\n', at) - from) << " / "
                               << rewritten.substr(from, rewritten.find('\n', at) - from);
    EXPECT_EQ(fresh.GetSetupLabel(), setup.GetSetupLabel());
    EXPECT_EQ(fresh.GetNotes(), setup.GetNotes());
    // A marker of state -1 is not written, so its label would read back empty.
    EXPECT_EQ(fresh.GetMarker(3)->GetLabel(),
              setup.GetMarker(3)->GetState() == -1 ? core::Text() : setup.GetMarker(3)->GetLabel());
}

}  // namespace

TEST(SetupFileProperty, RandomSpectrumSetupsRoundTrip) {
    TestServices services;
    ListEnvironment env;
    // The fixed seed makes the 200 cases the same on every run.
    Random r(20261208);
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        CSAMeasSetup s(&env);
        Randomize(s, r);
        // Half the setups take id 20; the rest take 21 to 23.
        s.SetMeasurementId(r.Flip() ? 20 : r.Int(21, 23));
        s.SetThreshold(r.Int(-700, 0));
        s.SetThresholdPercent(r.Int(0, 1000));
        s.SetThresholdMode(r.Int(0, 1));
        s.ResetChannelWidths();  // widths that fit the span
        s.SetModulationType(r.Int(1, 3));
        s.SetAttenuationMode(r.Int(0, 1));
        // Attenuation levels are 0, 10, 20 or 30.
        s.SetAttenuationLevel(r.Int(0, 3) * 10.0);
        s.SetDetectionMode(r.Int(0, 3));
        s.SetFreqCounter(r.Flip());
        s.SetZeroSpanTime(r.Int(1, 100000));
        s.SetPlayTime(r.Int(1000, 500000));
        s.SetCableType(r.Flip() ? Cable() : nullptr);
        s.SetAntenna(r.Flip() ? Antenna() : nullptr);
        s.GetTriggerSettings()->SetDelay(static_cast<uint32_t>(r.Int(1, 10000)));
        s.GetTriggerSettings()->SetEdge(r.Int(0, 2));
        s.GetBandwidthSettings()->SetRbwIndex(static_cast<uint32_t>(r.Int(0, 8)), false);
        s.GetBandwidthSettings()->SetVbwIndex(static_cast<uint32_t>(r.Int(0, 10)), false);
        s.GetBandwidthSettings()->SetVbwMode(static_cast<uint32_t>(r.Int(0, 1)), false);
        CheckRoundTrips<CSAMeasSetup, CSASetupFile>(s, &env);
        // Stops after the first failed ASSERT, so one fault is not reported 200 times.
        if (HasFatalFailure()) return;
    }
    // Any message the services collected during reading counts as a failure.
    EXPECT_TRUE(services.messages.empty());
}

TEST(SetupFileProperty, RandomNetworkSetupsRoundTrip) {
    TestServices services;
    ListEnvironment env;
    Random r(1409);
    for (int i = 0; i < 200; ++i) {
        SCOPED_TRACE(i);
        CVNAMeasSetup s(&env);
        Randomize(s, r);
        s.SetMeasurementId(r.Int(0, 7));
        // The point count comes from the step table, index 0 to 10.
        s.SetDataPoints(CVNAMeasSetup::GetStepValue(static_cast<uint32_t>(r.Int(0, 10))));
        s.SetOnePortMeasureUnit(r.Int(20, 25));
        s.SetPowerOutput(r.Real(-20, 10));
        s.SetIfImmunity(r.Flip());
        s.SetCableLossInterferenceImmunity(r.Flip());
        s.SetMaximumLevel(static_cast<float>(r.Real(-50, 50)));
        // The real draws are half-open, so the minimum lies below -50 and the maximum at or above
        // it; the minimum is always the lower.
        s.SetMinimumLevel(static_cast<float>(r.Real(-150, -50)));
        s.SetDcBiasType(r.Int(0, 1));
        s.SetDistanceUnit(r.Flip());
        s.SetDtfVp(static_cast<float>(r.Real(0.1, 1.0)));
        s.SetDtfSmoothing(r.Int(0, 3));
        s.SetDtfLoss(static_cast<float>(r.Real(0, 2)));
        // Distances inside the reach of the sweep (one at its edge moves by
        // the last written digit on reading).
        s.SetDtfStart(0.0f);
        // The stop is 20% to 80% of the reach the sweep allows.
        s.SetDtfStop(s.GetMaxDistance() * static_cast<float>(r.Real(0.2, 0.8)));
        CheckRoundTrips<CVNAMeasSetup, CVNASetupFile>(s, &env);
        if (HasFatalFailure()) return;
    }
    EXPECT_TRUE(services.messages.empty());
}

// A stop distance the sweep's reach sets (an arrow or an entry above it)
// reads the same after the setup file is read again: at every point count,
// over frequency ranges, in metres and in feet.
TEST(SetupFileProperty, AStopAtTheSweepsReachReadsTheSameAfterReading) {
    TestServices services;
    ListEnvironment env;
    Random r(28677);
    int differed = 0, cases = 0;
    // Each step count is tried with 40 random frequency ranges.
    for (uint32_t step = 0; step < CVNAMeasSetup::kStepCount; ++step) {
        for (int i = 0; i < 40; ++i) {
            CVNAMeasSetup s(&env);
            s.SetDataPoints(CVNAMeasSetup::GetStepValue(step));
            const uint64_t start = r.U64(325000000, 1000000000);
            const uint64_t stop = start + r.U64(5000000, 2500000000);
            // Passes start, midpoint, stop and span. For example, 400,000,000 to 500,000,000 gives
            // a midpoint of 450,000,000 and a span of 100,000,000.
            s.GetFrequencyRange()->Set(start, start + (stop - start) / 2, stop, stop - start, 0);
            const bool metres = r.Flip();
            s.SetDistanceUnit(metres);
            s.SetDtfStop(100000.0f);  // held at the reach
            // The text made from the raw stop times 1000 and the setup's distance unit, compared
            // before and after reading.
            const auto shown = [](const CVNAMeasSetup& v) {
                return FormatDistance(v.GetDtfStopRaw() * 1000.0, v.IsDistanceInMeters(), false,
                                      true);
            };
            CVNASetupFile file(&s);
            const std::string text = file.FormatInMemory();
            CVNAMeasSetup fresh(&env);
            CVNASetupFile reader(&fresh);
            ASSERT_TRUE(reader.ReadBytes(text, u"reach", false));
            ++cases;
            // The shown text and the file's line, written again, are those
            // of before.
            const auto line = [](const std::string& file_text) {
                const size_t at = file_text.find("<dtf stop");
                return at == std::string::npos ? std::string()
                                               : file_text.substr(at, file_text.find('>', at) - at);
            };
            const std::string again = CVNASetupFile(&fresh).FormatInMemory();
            // Counts differences instead of stopping, so every step count is checked and reported.
            if (shown(fresh) != shown(s) || line(again) != line(text)) {
                ++differed;
                ADD_FAILURE() << plat::to_utf8(shown(s)) << " read back as "
                              << plat::to_utf8(shown(fresh)) << " (" << line(text) << ", "
                              << line(again) << ", " << CVNAMeasSetup::GetStepValue(step)
                              << " points)";
            }
        }
    }
    // The case total shows how many comparisons the zero covers.
    EXPECT_EQ(differed, 0) << "of " << cases;
    EXPECT_TRUE(services.messages.empty());
}

// Stop distances in metres on a half of the shown resolution, as a
// computed reach gives them, read the same after the file is read again.
TEST(SetupFileProperty, AStopOnAHalfReadsTheSameAfterReading) {
    TestServices services;
    ListEnvironment env;
    int differed = 0, cases = 0;
    {
        // n runs from 1000 to 29993 in steps of 7. At n = 1000, the value is 1.0005.
        for (int n = 1000; n < 30000; n += 7) {
            // n thousandths and a half of a metre, and the floats about it.
            const double half = (n + 0.5) / 1000.0;
            float at = static_cast<float>(half);
            // After six steps down, the loop visits the twelve floats from six below the nearest
            // float to five above it.
            for (int k = 0; k < 6; ++k) at = std::nextafter(at, 0.0f);
            for (int k = 0; k < 12; ++k, at = std::nextafter(at, 100.0f)) {
                CVNAMeasSetup s(&env);
                s.SetDtfStop(at);
                // Skips values the setter lowered by more than 1e-3, since these lie past the
                // reach.
                if (s.GetDtfStopRaw() + 1e-3f < at) continue;  // beyond the reach
                const auto shown = [](const CVNAMeasSetup& v) {
                    return FormatDistance(v.GetDtfStopRaw() * 1000.0, v.IsDistanceInMeters(), false,
                                          true);
                };
                CVNAMeasSetup fresh(&env);
                ASSERT_TRUE(CVNASetupFile(&fresh).ReadBytes(CVNASetupFile(&s).FormatInMemory(),
                                                            u"h", false));
                ++cases;
                // Only the first five differences are printed; the count still covers all of them.
                if (shown(fresh) != shown(s) && ++differed <= 5)
                    ADD_FAILURE() << plat::to_utf8(shown(s)) << " read back as "
                                  << plat::to_utf8(shown(fresh));
            }
        }
    }
    EXPECT_EQ(differed, 0) << "of " << cases;
    // Guards against the skip above leaving too few cases for the test to mean anything.
    EXPECT_GT(cases, 1000);
    EXPECT_TRUE(services.messages.empty());
}

// A revision-3 file takes its amplitude top and bottom from the clamped 0 and -60. Its maximum
// level stays at a fresh setup's value, while a revision-4 file reads the levels as written.
TEST(SetupFileProperty, RevisionThreeMapsTheLevelsToTheReturnLossDisplay) {
    TestServices services;
    ListEnvironment env;
    std::string text = Golden("vna_rev4.tws");
    // "revision = 4" is 12 characters long, so exactly that text is replaced.
    text.replace(text.find("revision = 4"), 12, "revision = 3");
    CVNAMeasSetup old(&env);
    CVNASetupFile file(&old);
    ASSERT_TRUE(file.ReadBytes(text, u"old", false));
    EXPECT_EQ(file.GetRevision(), 3);
    EXPECT_EQ(old.GetAmplitudeTop(), old.ClampAmplitudeTop(0.0));
    EXPECT_EQ(old.GetAmplitudeBottom(), old.ClampAmplitudeBottom(-60.0));
    CVNAMeasSetup current(&env);
    EXPECT_EQ(old.GetMaximumLevel(), current.GetMaximumLevel());  // untouched

    CVNAMeasSetup now(&env);
    CVNASetupFile reader(&now);
    ASSERT_TRUE(reader.ReadBytes(Golden("vna_rev4.tws"), u"new", false));
    EXPECT_EQ(now.GetMaximumLevel(), 0.0);
    EXPECT_EQ(now.GetMinimumLevel(), -60.0);
}

// Shows how the line reader splits its input. CRLF, LF and lone CR bytes end or vanish from lines:
// "a\rb" reads as "ab". Empty lines are skipped, and a last line without a newline is still
// returned.
TEST(LineReaderFile, SplitsLinesSkipsEmptyOnesAndCapsTheirLength) {
    DeviceRoot root;
    root.Write("FlashFX Disk/My Lists/Locations.csv",
               "a\r\nb\n\n\r\na\rb\n\xe5\x8c\x97,\xff\nlast");
    CLineReaderFile reader;
    ASSERT_TRUE(reader.Open(u"\\FlashFX Disk\\My Lists\\Locations.csv"));
    core::Text line;
    std::vector<core::Text> lines;
    while (reader.ReadString(line)) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<core::Text>{u"a", u"b", u"ab", u"\u5317,\u00ff", u"last"}));
    EXPECT_FALSE(reader.Failed());

    root.Write("FlashFX Disk/My Lists/Long.csv",
               "first\n" + std::string(CLineReaderFile::kMaxLineBytes + 1, 'x') + "\nnext\n");
    ASSERT_TRUE(reader.Open(u"\\FlashFX Disk\\My Lists\\Long.csv"));
    ASSERT_TRUE(reader.ReadString(line));
    EXPECT_FALSE(reader.ReadString(line));
    EXPECT_TRUE(reader.Failed());
    // Opening a file that is not there returns false.
    EXPECT_FALSE(reader.Open(u"\\FlashFX Disk\\My Lists\\Absent.csv"));
}
