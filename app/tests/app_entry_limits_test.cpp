// The value entries of the instruments' menus at their limits, in the
// program of this process by keys: for each entry a value above its maximum,
// below its minimum, exactly at each limit and at a limit as the entry's
// display rounds it. A refused value is replaced by the exact limit, a second
// Enter takes it, the message the screen names for it shows, and the setting
// holds the limit. The limits are the instruments' stated ones: the
// frequency range 0 to 3.6 GHz with its minimum span, the reference level
// 140 dB below and 30 dB above the offset, the distance reach of a sweep
// (N - 1) Vp c / (2 span), and so on; one program run per instrument.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "app/tests/entry_limits_table.h"
#include "app/tests/power_run.h"
#include "app/tests/product_run.h"
#include "app/tests/vna_in_process.h"
#include "core/frequency_range.h"
#include "core/params.h"
#include "files/sa_meas_setup.h"
#include "files/vna_meas_setup.h"
#include "screens/power/power_meter_mode.h"
#include "screens/vna/vna_mode.h"
#include "widgets/graph_panel.h"
#include "widgets/readout_panel.h"

using entry_limits::AtDecimals;
using entry_limits::Cell;
using entry_limits::Digits;
using entry_limits::Program;
using product_test::ProductRun;

namespace {

entry_limits::Program ProgramOf(ProductRun& run) {
    Program p;
    p.type = [&run](const std::string& keys) {
        std::string lines;
        std::istringstream in(keys);
        for (std::string k; in >> k;) lines += "key " + k + "\n";
        run.Type(lines);
    };
    p.await = [&run](const std::function<bool()>& ok) { return run.Await(ok); };
    p.on_ui = [&run](const std::function<void()>& fn) { return run.OnUi(fn); };
    p.frame = [&run]() -> plat::Window* {
        CModeBase* screen = run.app().GetCurrentMode();
        return screen ? screen->main_frame() : nullptr;
    };
    return p;
}

// ------------------------------------------------------------ spectrum analyzer

constexpr double kTopHz = 3'600'000'000.0, kMinSpanHz = 1000.0;

// The frequency page (start F1, stop F2, centre F3, span F4), the amplitude
// page (reference level F2, scale F3, offset F6), the bandwidth page, the
// averaging count, the volume and the peak threshold offset. A frequency entry opens in
// the unit of the value it edits: a number typed above 3.6 GHz in any unit
// is out of range; exact values are taken with a unit key. No frequency
// entry goes below 0 Hz, the sign key does nothing there.
TEST(EntryLimitsTable, SpectrumAnalyzerFrequencyBandwidthAmplitudeAndMarkerEntries) {
    ProductRun run{"celvane-entry-limits-sa", R"({"receiver": {"noise_variation": false}})"};
    ASSERT_TRUE(run.ImageOk());
    ASSERT_TRUE(run.Start());
    Program p = ProgramOf(run);
    const auto range = [&run](uint64_t (CFrequencyRange::*get)() const) {
        return [&run, get] {
            return static_cast<double>((run.Spectrum()->GetSASetup()->GetFrequencyRange()->*get)());
        };
    };
    const auto start = range(&CFrequencyRange::GetStart), stop = range(&CFrequencyRange::GetStop),
               centre = range(&CFrequencyRange::GetCentre), span = range(&CFrequencyRange::GetSpan);
    const auto reference = [&run] { return run.Spectrum()->GetSASetup()->GetReferenceLevelDbm(); };
    const auto scale = [&run] { return run.Spectrum()->GetSASetup()->GetReferenceStepping(); };
    const auto offset = [&run] { return run.Spectrum()->GetSASetup()->GetAmplitudeOffset(); };
    const auto bandwidth = [&run](uint32_t (CChoiceBlock::*get)() const) {
        return [&run, get] {
            return static_cast<double>(
                (run.Spectrum()->GetSASetup()->GetBandwidthSettings()->*get)());
        };
    };
    const auto span_rbw = bandwidth(&CChoiceBlock::GetSpanRatio);
    const auto rbw = [&run] {
        return static_cast<double>(
            run.Spectrum()->GetSASetup()->GetBandwidthSettings()->GetRbwIndex());
    };
    const auto vbw = [&run] {
        return static_cast<double>(
            run.Spectrum()->GetSASetup()->GetBandwidthSettings()->GetVbwIndex());
    };
    const auto threshold = [&run] { return run.Spectrum()->GetSASetup()->GetLevel(); };
    const auto volume = [&run] {
        return static_cast<double>(run.Spectrum()->GetSASetup()->GetVolumeType());
    };
    const auto averages = [&run] {
        return static_cast<double>(run.Spectrum()->GetSASetup()->GetAveragingCount());
    };
    const std::string kAbove = "4 0 0 0 0 0 0 0 0 0 0", kHalfKilohertz = "0 POINT 0 0 0 0 0 0 5";
    // 5 Hz in MHz, or less in a smaller unit.
    const std::string kFiveHertz = "0 POINT 0 0 0 0 0 5";
    constexpr double kHz = 1, kDb = 1e-9;
    // The setup's range holds start and stop a minimum span apart and the
    // centre half of one inside the range.
    const std::vector<Cell> cells = {
        {"stop above 3.6 GHz", "shift+F1 F2 " + kAbove, kTopHz, kHz, kTopHz, 0, 0, stop},
        {"start above 3.6 GHz", "shift+F1 F1 " + kAbove, kTopHz, kHz, kTopHz - kMinSpanHz, 0, 0,
         start},
        {"start exactly 0 Hz", "shift+F1 F1 0", NAN, kHz, 0, 0, 0, start, "F1"},
        {"stop exactly 0 Hz", "shift+F1 F2 0", NAN, kHz, kMinSpanHz, 0, 0, stop, "F1"},
        {"span above 3.6 GHz", "shift+F1 F4 " + kAbove, kTopHz, kHz, kTopHz, 0, 0, span},
        // The span entry runs down to 0 (zero span, the time domain): a
        // span between 0 and the least one is taken and raised to it.
        {"span of 500 Hz", "shift+F1 F4 " + kHalfKilohertz, NAN, kHz, kMinSpanHz, 0, 0, span},
        {"span exactly 3.6 GHz", "shift+F1 F4 3 POINT 6", NAN, kHz, kTopHz, 0, 0, span, "F4"},
        {"span exactly 1 kHz", "shift+F1 F4 1", NAN, kHz, kMinSpanHz, 0, 0, span, "F2"},
        {"centre above 3.6 GHz", "shift+F1 F3 " + kAbove, kTopHz, kHz, kTopHz - kMinSpanHz / 2, 0,
         0, centre},
        {"centre exactly 0 Hz", "shift+F1 F3 0", NAN, kHz, kMinSpanHz / 2, 0, 0, centre, "F1"},
        {"stop exactly 3.6 GHz", "shift+F1 F2 3 POINT 6", NAN, kHz, kTopHz, 0, 0, stop, "F4"},
        // Offset 0 dB: the reference level runs from -140 to +30 dBm.
        {"reference above +30 dBm", "shift+F3 F2 5 0", 30, 0.001, 30, kDb, 0, reference},
        {"reference below -140 dBm", "shift+F3 F2 " + Digits("-200"), -140, 0.001, -140, kDb, 0,
         reference},
        {"reference exactly +30 dBm", "shift+F3 F2 3 0", NAN, 0.001, 30, kDb, 0, reference},
        {"reference exactly -140 dBm", "shift+F3 F2 " + Digits("-140"), NAN, 0.001, -140, kDb, 0,
         reference},
        {"scale above 15 dB", "shift+F3 F3 2 0", 15, 1, 15, 0, 0, scale},
        {"scale below 1 dB", "shift+F3 F3 0", 1, 1, 1, 0, 0, scale},
        {"scale exactly 15 dB", "shift+F3 F3 1 5", NAN, 1, 15, 0, 0, scale},
        {"scale exactly 1 dB", "shift+F3 F3 1", NAN, 1, 1, 0, 0, scale},
        {"offset above 100 dB", "shift+F3 F6 1 5 0", 100, 0.1, 100, kDb, 0, offset},
        {"offset below -100 dB", "shift+F3 F6 " + Digits("-150"), -100, 0.1, -100, kDb, 0, offset},
        {"offset exactly 100 dB", "shift+F3 F6 1 0 0", NAN, 0.1, 100, kDb, 0, offset},
        {"offset exactly -100 dB", "shift+F3 F6 " + Digits("-100"), NAN, 0.1, -100, kDb, 0, offset},
        // The bandwidth page (RBW F2, VBW F4, Span/RBW F5): the bandwidths
        // are list positions, RBW 100 Hz (0) to 1 MHz (8), VBW 10 Hz (0) to
        // the menu's end, 300 kHz (9); Span/RBW runs 10 to 3600.
        {"RBW above 1 MHz", "shift+F2 F2 " + kAbove, 1e6, kHz, 8, 0, 0, rbw},
        {"RBW below 100 Hz", "shift+F2 F2 " + kFiveHertz, 100, kHz, 0, 0, 0, rbw},
        {"RBW exactly 1 MHz", "shift+F2 F2 1", NAN, kHz, 8, 0, 0, rbw, "F3"},
        {"RBW exactly 100 Hz", "shift+F2 F2 1 0 0", NAN, kHz, 0, 0, 0, rbw, "F1"},
        {"VBW above 1 MHz", "shift+F2 F4 " + kAbove, 1e6, kHz, 9, 0, 0, vbw},
        {"VBW below 10 Hz", "shift+F2 F4 " + kFiveHertz, 10, kHz, 0, 0, 0, vbw},
        {"VBW exactly 300 kHz", "shift+F2 F4 3 0 0", NAN, kHz, 9, 0, 0, vbw, "F2"},
        {"VBW exactly 10 Hz", "shift+F2 F4 1 0", NAN, kHz, 0, 0, 0, vbw, "F1"},
        {"Span/RBW above 3600", "shift+F2 F5 5 0 0 0", 3600, 1, 3600, 0, 0, span_rbw},
        {"Span/RBW below 10", "shift+F2 F5 5", 10, 1, 10, 0, 0, span_rbw},
        {"Span/RBW exactly 3600", "shift+F2 F5 3 6 0 0", NAN, 1, 3600, 0, 0, span_rbw},
        {"Span/RBW exactly 10", "shift+F2 F5 1 0", NAN, 1, 10, 0, 0, span_rbw},
        // The trace page's averaging count (amplitude F8, then F5): 2 to 1024.
        {"averages above 1024", "shift+F3 F8 F5 2 0 0 0", 1024, 1, 1024, 0, 0, averages},
        {"averages below 2", "shift+F3 F8 F5 1", 2, 1, 2, 0, 0, averages},
        {"averages exactly 1024", "shift+F3 F8 F5 1 0 2 4", NAN, 1, 1024, 0, 0, averages},
        {"averages exactly 2", "shift+F3 F8 F5 2", NAN, 1, 2, 0, 0, averages},
        // The signal tools' volume (marker F7, then F2): 0 to 100 %.
        {"volume above 100 %", "shift+F5 F7 F2 1 5 0", 100, 0.1, 100, 0, 0, volume},
        {"volume exactly 0 %", "F2 0", NAN, 0.1, 0, 0, 0, volume},
        {"volume exactly 100 %", "F2 1 0 0", NAN, 0.1, 100, 0, 0, volume},
        // The marker search page's peak threshold offset (back to the
        // marker page, F4, then F2): -50 to 300 dB.
        {"threshold offset above 300 dB", "ESCAPE F4 F2 4 0 0", 300, 0.1, 300, 0, 0, threshold},
        {"threshold offset below -50 dB", "F2 " + Digits("-100"), -50, 0.1, -50, 0, 0, threshold},
        {"threshold offset exactly 300 dB", "F2 3 0 0", NAN, 0.1, 300, 0, 0, threshold},
        {"threshold offset exactly -50 dB", "F2 " + Digits("-50"), NAN, 0.1, -50, 0, 0, threshold},
    };
    entry_limits::RunAll(p, cells);
    EXPECT_EQ(run.Finish(), 0);
}

// The threshold page's lines (marker page F8: select F1, on/off F2): a line
// runs over the current scale, from its top (the reference level) down ten
// divisions, and stops at the other line while that one is on. Then the
// gate delay of the external and video trigger menus (bandwidth page F8,
// trigger source F2, F3 external or F5 video, F7 the delay): 0 to 1000 ms,
// kept in tenths of a millisecond and at least one; the video trigger is
// offered while the time domain is on. The occupied
// bandwidth page (measure F1): percent (F3) 0 to 100, kept in tenths, and
// the level below the peak (F4) -70 to 0 dBc. The time domain's sweep time
// (measure F4, F2): 1 ms to 100 s.
TEST(EntryLimitsTable, SpectrumAnalyzerThresholdTriggerAndFunctionEntries) {
    ProductRun run{"celvane-entry-limits-sa-more", R"({"receiver": {"noise_variation": false}})"};
    ASSERT_TRUE(run.ImageOk());
    ASSERT_TRUE(run.Start());
    Program p = ProgramOf(run);
    const auto sa = [&run] { return run.Spectrum()->GetSASetup(); };
    double top = 0, bottom = 0;
    ASSERT_TRUE(p.on_ui([&] {
        top = sa()->GetReferenceLevelDbm() + sa()->GetAmplitudeOffset();
        bottom = top - 10.0 * sa()->GetReferenceStepping();
    }));
    ASSERT_EQ(0, sa()->GetMeasureUnit()) << "the scale is not in dBm";
    // Onto the threshold page with the upper line selected and on.
    run.Type("key shift+F5\nkey F8\n");
    int type = 0;
    bool upper_on = false;
    ASSERT_TRUE(p.on_ui([&] {
        type = sa()->GetLimitType();
        upper_on = sa()->GetUpperLimitState();
    }));
    if (type != 1) p.type("F1");
    if (!upper_on) p.type("F2");
    ASSERT_TRUE(run.Await([&] {
        bool on = false;
        p.on_ui([&] { on = sa()->GetLimitType() == 1 && sa()->GetUpperLimitState(); });
        return on;
    }));
    const auto upper = [&] { return sa()->GetUpperLimitValue(); };
    const auto lower = [&] { return sa()->GetLowerLimitValue(); };
    const auto text = [](double v) { return Digits(AtDecimals(v, 1)); };
    const double kept = top - 20;  // the upper line where the lower one meets it
    const auto trigger = [&] { return sa()->GetTriggerSettings(); };
    const auto delay = [&] { return static_cast<double>(trigger()->GetDelay()); };
    const auto percent = [&] { return sa()->GetThresholdPercent() * 0.1; };
    const auto dbc = [&] { return sa()->GetThreshold() * 0.1; };
    const auto sweep = [&] { return static_cast<double>(sa()->GetZeroSpanTime()); };
    constexpr double kTenth = 1e-9;
    const std::vector<Cell> cells = {
        {"upper line above the scale top", text(top + 10), top, 0.1, top, kTenth, 0, upper},
        {"upper line below the scale bottom", text(bottom - 10), bottom, 0.1, bottom, kTenth, 0,
         upper},
        {"upper line exactly the scale top", text(top), NAN, 0.1, top, kTenth, 0, upper},
        {"upper line exactly the scale bottom", text(bottom), NAN, 0.1, bottom, kTenth, 0, upper},
        {"upper line inside the scale", text(kept), NAN, 0.1, kept, kTenth, 0, upper},
        // The lower line, switched on at the scale bottom, stops at the upper.
        {"lower line above the upper line", "F1 F2 " + text(top), kept, 0.1, kept, kTenth, 0,
         lower},
        {"lower line below the scale bottom", text(bottom - 10), bottom, 0.1, bottom, kTenth, 0,
         lower},
        {"lower line exactly the upper line", text(kept), NAN, 0.1, kept, kTenth, 0, lower},
        {"lower line exactly the scale bottom", text(bottom), NAN, 0.1, bottom, kTenth, 0, lower},
        {"gate delay exactly 1000 ms", "shift+F2 F8 F2 F3 F7 1 0 0 0", NAN, 0.1, 10'000, 0, 0,
         delay},
        {"gate delay exactly 0 ms", "0", NAN, 0.1, 1, 0, 0, delay},
        {"gate delay above 1000 ms", "2 0 0 0", 1000, 0.1, 10'000, 0, 0, delay},
        {"gate delay of 0.04 ms", "0 POINT 0 4", NAN, 0.1, 1, 0, 0, delay},
        {"percent exactly 0 %", "shift+F4 F1 F3 0", NAN, 0.1, 0, kTenth, 0, percent},
        {"percent above 100 %", "1 5 0", 100, 0.1, 100, kTenth, 0, percent},
        {"percent exactly 100 %", "1 0 0", NAN, 0.1, 100, kTenth, 0, percent},
        {"level below -70 dBc", "F4 " + Digits("-100"), -70, 0.1, -70, kTenth, 0, dbc},
        {"level above 0 dBc", "5", 0, 0.1, 0, kTenth, 0, dbc},
        {"level exactly -70 dBc", Digits("-70"), NAN, 0.1, -70, kTenth, 0, dbc},
        {"level exactly 0 dBc", "0", NAN, 0.1, 0, kTenth, 0, dbc},
        // The sweep time is typed in seconds, to the millisecond.
        {"sweep time above 100 s", "shift+F4 F4 F2 2 0 0", 100'000, 1, 100'000, 0, 0, sweep},
        {"sweep time below 1 ms", "0", 1, 1, 1, 0, 0, sweep},
        {"sweep time exactly 100 s", "1 0 0", NAN, 1, 100'000, 0, 0, sweep},
        {"sweep time exactly 1 ms", "0 POINT 0 0 1", NAN, 1, 1, 0, 0, sweep},
        // Time domain on (measure F4, F1): the video trigger is offered with it.
        {"video gate delay above 1000 ms", "shift+F4 F4 F1 shift+F2 F8 F2 F5 F7 5 0 0 0", 1000, 0.1,
         10'000, 0, 0, delay},
    };
    entry_limits::RunAll(p, cells);

    EXPECT_EQ(run.Finish(), 0);
}

// The marker frequency (marker page F2 on, then digits) over a sweep of 100
// to 200 MHz: the marker stays within the sweep, start to stop; the entry
// opens in the unit of the marker's frequency (MHz) and a unit key takes an
// exact value. Then, with the time domain on, the video trigger's power level
// (trigger source F5 video, F6 the level): a number entry showing the level
// wholly selected, so the first digit typed replaces it; -200 to +30 dBm,
// kept in hundredths.
TEST(EntryLimitsTable, SpectrumAnalyzerMarkerFrequencyAndVideoTriggerLevel) {
    ProductRun run{"celvane-entry-limits-sa-marker", R"({"receiver": {"noise_variation": false}})"};
    ASSERT_TRUE(run.ImageOk());
    ASSERT_TRUE(run.Start());
    Program p = ProgramOf(run);
    const auto sa = [&run] { return run.Spectrum()->GetSASetup(); };
    const auto start = [&] { return static_cast<double>(sa()->GetFrequencyRange()->GetStart()); };
    const auto stop = [&] { return static_cast<double>(sa()->GetFrequencyRange()->GetStop()); };
    constexpr double kLow = 100e6, kHigh = 200e6;
    entry_limits::RunAll(p,
                         {{"start 100 MHz", "shift+F1 F1 1 0 0", NAN, 1, kLow, 0, 0, start, "F3"},
                          {"stop 200 MHz", "shift+F1 F2 2 0 0", NAN, 1, kHigh, 0, 0, stop, "F3"}});
    // The selected marker's frequency as the graph places it.
    const auto marker = [&run]() -> double {
        CGraphPanel* graph = run.Spectrum()->GetGraphPanel();
        int i = 0;
        double level = 0;
        uint64_t hz = 0;
        if (!graph || !graph->GetCurrentMarker(i) || !graph->GetPendingMarkerValues(i, level, hz))
            return NAN;
        return static_cast<double>(hz);
    };
    // Marker page, marker on: it starts in the middle of the new sweep, and
    // the entry opens only for a marker within the sweep.
    run.Type("key shift+F5\nkey F2\n");
    ASSERT_TRUE(run.Await([&] {
        double hz = NAN;
        p.on_ui([&] { hz = run.Spectrum()->IsMarkerOn() ? marker() : NAN; });
        return hz > kLow && hz < kHigh;
    }));
    const auto trigger = [&] { return sa()->GetTriggerSettings(); };
    const auto level = [&] { return trigger()->GetLevel() * 0.01; };
    constexpr double kHz = 1, kMicro = 1e-6, kHundredth = 1e-9;
    const std::string kLevelKey = "F6 ";
    const std::vector<Cell> cells = {
        {"marker above the stop", "9 9 9", kHigh, kHz, kHigh, 0, 0, marker},
        {"marker exactly the start", "1 0 0", NAN, kHz, kLow, 0, 0, marker, "F3"},
        {"marker exactly the stop", "2 0 0", NAN, kHz, kHigh, 0, 0, marker, "F3"},
        {"marker below the start", "5 0", kLow, kHz, kLow, 0, 0, marker},
        {"marker above the stop in GHz", "1", kHigh, kHz, kHigh, 0, 0, marker, "F4"},
    };
    entry_limits::RunAll(p, cells);

    // Time domain on (measure F4, F1), video trigger (bandwidth F8, F2, F5):
    // the help row says what the key chose.
    run.Type("key shift+F4\nkey F4\nkey F1\nkey shift+F2\nkey F8\nkey F2\nkey F5\n");
    ASSERT_TRUE(run.KeysTaken());
    std::string help;
    ASSERT_TRUE(
        p.on_ui([&] { help = plat::to_utf8(run.Spectrum()->readout_panel()->GetRowCaption(5)); }));
    EXPECT_EQ(help, "Trigger on the video level, continuously.");
    const std::vector<Cell> levels = {
        {"level -20 dBm", kLevelKey + Digits("-20"), NAN, kMicro, -20, kHundredth, 0, level},
        {"level above +30 dBm", kLevelKey + "5 0", 30, kMicro, 30, kHundredth, 0, level},
        {"level below -200 dBm", kLevelKey + Digits("-250"), -200, kMicro, -200, kHundredth, 0,
         level},
        {"level exactly +30 dBm", kLevelKey + "3 0", NAN, kMicro, 30, kHundredth, 0, level},
        {"level exactly -200 dBm", kLevelKey + Digits("-200"), NAN, kMicro, -200, kHundredth, 0,
         level},
        {"level 12.34 dBm", kLevelKey + Digits("12.34"), NAN, kMicro, 12.34, kHundredth, 0, level},
        {"level -0.7 dBm", kLevelKey + Digits("-0.7"), NAN, kMicro, -0.7, kHundredth, 0, level},
    };
    entry_limits::RunAll(p, levels);
    EXPECT_EQ(run.Finish(), 0);
}

// ------------------------------------------------------------ network analyzer

constexpr double kMetresPerFoot = 0.3048;
// Half the speed of light, m/s.
constexpr double kHalfC = 149'896'224.0;

// The distance-to-fault page (start F2, stop F3, unit F4, cable page F5 with
// Vp F2 and loss F3). Distances reach (N - 1) Vp c / (2 span), at least a
// tenth of a metre from 0 and from each other; in feet each limit is the
// metre limit converted with half a thousandth of a foot added. A distance
// above the reach shows the message that says so. Vp runs 10 to 100 %, the
// cable loss 0 to 20 dB/m (6.096 dB/ft). Then the amplitude page and the
// frequency page.
TEST(EntryLimitsTable, NetworkAnalyzerDistancesCableAmplitudeAndFrequencies) {
    ProductRun run{"celvane-entry-limits-vna", shorted_cable::kScene};
    ASSERT_TRUE(run.ImageOk());
    ASSERT_TRUE(run.Start());
    run.RecallSetup(1);  // the factory network analyzer setup
    const auto type = [&run] {
        int t = 0;
        vna_in_process::OnVna(run, [&](CVnaMode& vna) { t = vna.CurrentType(); });
        return t;
    };
    ASSERT_TRUE(run.Await([&] { return type() == 1; }));
    run.Type("key shift+F4\nkey F1\nkey F2\n");  // Measure: distance to fault
    ASSERT_TRUE(run.Await([&] { return type() == 2; }));
    Program p = ProgramOf(run);
    const auto setup = [&run] {
        return dynamic_cast<CVnaMode*>(run.app().GetCurrentMode())->GetVnaSetup();
    };
    const auto start = [&] { return static_cast<double>(setup()->GetDtfStart()); };
    const auto stop = [&] { return static_cast<double>(setup()->GetDtfStop()); };
    const auto vp = [&] { return static_cast<double>(setup()->GetDtfVp()); };
    const auto loss = [&] { return static_cast<double>(setup()->GetDtfLoss()); };
    const auto power = [&] { return setup()->GetPowerOutput(); };
    const auto offset = [&] { return setup()->GetAmplitudeOffset(); };

    // Vp 85 %: a reach whose shown tenth lies above it.
    entry_limits::Run(p, {"Vp 85 %", "shift+F4 F5 F2 8 5", NAN, 0.1, 0.85, 1e-6, 0, vp});
    double reach = 0;
    ASSERT_TRUE(p.on_ui([&] {
        CVNAMeasSetup* s = setup();
        const double hz = static_cast<double>(s->GetFrequencyRange()->GetSpan());
        reach = std::min((s->GetDataPoints() - 1) * s->GetDtfVp() * kHalfC / hz, 10'000.0);
    }));
    const std::string reach_tenth = AtDecimals(reach, 1);
    ASSERT_GT(std::stod(reach_tenth), reach) << "the reach " << reach << " shows rounded up";
    constexpr uint32_t kAboveReach = 64188;
    constexpr double kM = 1e-4;  // distances are kept in single precision
    const double feet = reach / kMetresPerFoot, top_ft = feet + 0.0005;
    const double start_low_ft = 0.1 / kMetresPerFoot + 0.0005;
    const double stop_low_ft = 0.2 / kMetresPerFoot + 0.0005;
    // The feet shown are the metres kept, converted: within the half
    // thousandth added.
    constexpr double kFt = 6e-4;
    const std::string top_ft_tenth = AtDecimals(top_ft, 1);
    ASSERT_GT(std::stod(top_ft_tenth), top_ft);
    // A start above the reach is kept a tenth of a metre below it.
    const std::vector<Cell> cells = {
        {"stop above the reach", "shift+F4 F3 9 9 9 9", reach, 0.1, reach, kM, kAboveReach, stop},
        {"stop below 0.2 m", "shift+F4 F3 0 POINT 1", 0.2, 0.1, 0.2, kM, 0, stop},
        {"stop at the reach shown (" + reach_tenth + ")", "shift+F4 F3 " + Digits(reach_tenth),
         reach, 0.1, reach, kM, kAboveReach, stop},
        {"stop exactly 0.2 m", "shift+F4 F3 0 POINT 2", NAN, 0.1, 0.2, kM, 0, stop},
        {"start above the reach", "shift+F4 F2 9 9 9 9", reach, 0.1, reach - 0.1, kM, kAboveReach,
         start},
        {"start below 0.1 m", "shift+F4 F2 0 POINT 0 5", 0.1, 0.1, 0.1, kM, 0, start},
        {"start at the reach shown (" + reach_tenth + ")", "shift+F4 F2 " + Digits(reach_tenth),
         reach, 0.1, reach - 0.1, kM, kAboveReach, start},
        {"start exactly 0.1 m", "shift+F4 F2 0 POINT 1", NAN, 0.1, 0.1, kM, 0, start},
        {"feet: stop above the reach", "shift+F4 F4 F3 9 9 9 9", top_ft, 0.1, feet, kFt,
         kAboveReach, stop},
        {"feet: stop below its least", "shift+F4 F3 0 POINT 5", stop_low_ft, 0.1, stop_low_ft, kFt,
         0, stop},
        {"feet: stop at the reach shown (" + top_ft_tenth + ")",
         "shift+F4 F3 " + Digits(top_ft_tenth), top_ft, 0.1, feet, kFt, kAboveReach, stop},
        {"feet: start below its least", "shift+F4 F2 0 POINT 2", start_low_ft, 0.1, start_low_ft,
         kFt, 0, start},
        // The loss is kept in dB/m; the entry shows it per foot.
        {"dB/ft: loss above 6.096", "shift+F4 F5 F3 3 0", 20 * kMetresPerFoot, 0.1, 20, 1e-4, 0,
         loss},
        {"dB/ft: loss below 0", "shift+F4 F5 F3 PLUS 5", 0, 0.1, 0, 0, 0, loss},
        {"dB/ft: loss exactly 6.096", "shift+F4 F5 F3 6 POINT 0 9 6", NAN, 0.1, 20, 1e-4, 0, loss},
        {"dB/ft: loss exactly 0", "shift+F4 F5 F3 0", NAN, 0.1, 0, 0, 0, loss},
        {"dB/ft: loss at the maximum shown (6.1)", "shift+F4 F5 F3 6 POINT 1", 20 * kMetresPerFoot,
         0.1, 20, 1e-4, 0, loss},
        {"dB/m: loss below 0", "shift+F4 F4 F5 F3 PLUS 5", 0, 0.1, 0, 0, 0, loss},
        {"dB/m: loss above 20", "shift+F4 F5 F3 3 0", 20, 0.1, 20, 1e-6, 0, loss},
        {"dB/m: loss exactly 0", "shift+F4 F5 F3 0", NAN, 0.1, 0, 0, 0, loss},
        {"dB/m: loss exactly 20", "shift+F4 F5 F3 2 0", NAN, 0.1, 20, 1e-6, 0, loss},
        {"Vp above 100 %", "shift+F4 F5 F2 1 5 0", 100, 0.1, 1.0, 1e-6, 0, vp},
        {"Vp below 10 %", "shift+F4 F5 F2 5", 10, 0.1, 0.1, 1e-6, 0, vp},
        {"Vp exactly 100 %", "shift+F4 F5 F2 1 0 0", NAN, 0.1, 1.0, 1e-6, 0, vp},
        {"Vp exactly 10 %", "shift+F4 F5 F2 1 0", NAN, 0.1, 0.1, 1e-6, 0, vp},
        // The amplitude page: output power (F6) -20 to 10 dBm; the offset (F4,
        // not on distance to fault: on match) -100 to 100 dB.
        {"output power above 10 dBm", "shift+F3 F6 2 0", 10, 0.1, 10, 0, 0, power},
        {"output power below -20 dBm", "shift+F3 F6 " + Digits("-50"), -20, 0.1, -20, 0, 0, power},
        {"output power exactly 10 dBm", "shift+F3 F6 1 0", NAN, 0.1, 10, 0, 0, power},
        {"output power exactly -20 dBm", "shift+F3 F6 " + Digits("-20"), NAN, 0.1, -20, 0, 0,
         power},
        {"match: offset above 100 dB", "shift+F4 F1 F1 shift+F3 F4 1 5 0", 100, 0.1, 100, 0, 0,
         offset},
        {"offset below -100 dB", "shift+F3 F4 " + Digits("-150"), -100, 0.1, -100, 0, 0, offset},
        {"offset exactly 100 dB", "shift+F3 F4 1 0 0", NAN, 0.1, 100, 0, 0, offset},
        {"offset exactly -100 dB", "shift+F3 F4 " + Digits("-100"), NAN, 0.1, -100, 0, 0, offset},
    };
    entry_limits::RunAll(p, cells);

    // The frequency page (start F1, stop F2, span F4): from the board's
    // lowest frequency (1.6 MHz with its low-frequency option, else 325 MHz)
    // to 3.6 GHz, the span from 100 kHz to 3.275 GHz; the range keeps start
    // and stop 100 kHz apart.
    bool low_option = false;
    ASSERT_TRUE(p.on_ui([&] {
        ISetupEnvironment* environment = setup()->GetEnvironment();
        low_option = environment && environment->HasOption();
    }));
    const double lowest = low_option ? 1'600'000.0 : 325'000'000.0;
    const std::string lowest_mhz = low_option ? "1 POINT 6" : "3 2 5";
    constexpr double kTop = 3'600'000'000.0, kWidest = 3'275'000'000.0, kNarrowest = 100'000.0;
    const std::string above = "4 0 0 0 0 0 0 0 0 0 0";
    const auto range = [&](uint64_t (CFrequencyRange::*get)() const) {
        return [&, get] { return static_cast<double>((setup()->GetFrequencyRange()->*get)()); };
    };
    const auto start_hz = range(&CFrequencyRange::GetStart),
               stop_hz = range(&CFrequencyRange::GetStop),
               span_hz = range(&CFrequencyRange::GetSpan);
    const std::vector<Cell> frequencies = {
        {"span above 3.275 GHz", "shift+F1 F4 " + above, kWidest, 1, kWidest, 0, 0, span_hz},
        {"span below 100 kHz", "shift+F1 F4 0 POINT 0 0 0 0 5", kNarrowest, 1, kNarrowest, 0, 0,
         span_hz},
        {"span exactly 3.275 GHz", "shift+F1 F4 3 POINT 2 7 5", NAN, 1, kWidest, 0, 0, span_hz,
         "F4"},
        {"span exactly 100 kHz", "shift+F1 F4 1 0 0", NAN, 1, kNarrowest, 0, 0, span_hz, "F2"},
        {"start above 3.6 GHz", "shift+F1 F1 " + above, kTop, 1, kTop - kNarrowest, 0, 0, start_hz},
        {"start below the lowest", "shift+F1 F1 1", lowest, 1, lowest, 0, 0, start_hz, "F1"},
        {"stop below the lowest", "shift+F1 F2 1", lowest, 1, lowest + kNarrowest, 0, 0, stop_hz,
         "F1"},
        {"stop above 3.6 GHz", "shift+F1 F2 " + above, kTop, 1, kTop, 0, 0, stop_hz},
        {"start exactly 3.6 GHz", "shift+F1 F1 3 POINT 6", NAN, 1, kTop - kNarrowest, 0, 0,
         start_hz, "F4"},
        {"start exactly the lowest", "shift+F1 F1 " + lowest_mhz, NAN, 1, lowest, 0, 0, start_hz,
         "F3"},
    };
    entry_limits::RunAll(p, frequencies);

    // The scale of the match measurement (amplitude page: top F2, bottom F3;
    // units page F5 with VSWR F1 and dB F2): the top runs from ten of the
    // unit's least steps above the bottom up to the unit's top limit, the
    // bottom from its bottom limit up to ten least steps below the top.
    // Return loss in dB: 0 to -100, least step 0.01; VSWR: 200 to 1, least
    // step 0.001.
    const auto top = [&] { return setup()->GetAmplitudeTop(); };
    const auto bottom = [&] { return setup()->GetAmplitudeBottom(); };
    constexpr double kScale = 1e-9, kShown = 0.01;
    const std::vector<Cell> scales = {
        {"dB: top above 0", "shift+F3 F5 F2 shift+F3 F2 5", 0, kShown, 0, kScale, 0, top},
        {"dB: bottom below -100", "shift+F3 F3 " + Digits("-150"), -100, kShown, -100, kScale, 0,
         bottom},
        {"dB: top below the bottom's ten steps", "shift+F3 F2 " + Digits("-150"), -99.9, kShown,
         -99.9, kScale, 0, top},
        {"dB: top exactly 0", "shift+F3 F2 0", NAN, kShown, 0, kScale, 0, top},
        {"dB: bottom above the top's ten steps", "shift+F3 F3 5", -0.1, kShown, -0.1, kScale, 0,
         bottom},
        {"dB: bottom exactly -100", "shift+F3 F3 " + Digits("-100"), NAN, kShown, -100, kScale, 0,
         bottom},
        {"dB: top exactly ten steps above the bottom", "shift+F3 F2 " + Digits("-99.9"), NAN,
         kShown, -99.9, kScale, 0, top},
        {"VSWR: top above 200", "shift+F3 F5 F1 shift+F3 F2 3 0 0", 200, kShown, 200, kScale, 0,
         top},
        {"VSWR: bottom below 1", "shift+F3 F3 0 POINT 5", 1, kShown, 1, kScale, 0, bottom},
        {"VSWR: top below the bottom's ten steps", "shift+F3 F2 1", 1.01, kShown, 1.01, kScale, 0,
         top},
        {"VSWR: top exactly 200", "shift+F3 F2 2 0 0", NAN, kShown, 200, kScale, 0, top},
        {"VSWR: bottom above the top's ten steps", "shift+F3 F3 2 5 0", 199.99, kShown, 199.99,
         kScale, 0, bottom},
        {"VSWR: bottom exactly 1", "shift+F3 F3 1", NAN, kShown, 1, kScale, 0, bottom},
        {"VSWR: top exactly ten steps above the bottom", "shift+F3 F2 1 POINT 0 1", NAN, kShown,
         1.01, kScale, 0, top},
    };
    entry_limits::RunAll(p, scales);
    EXPECT_EQ(run.Finish(), 0);
}

// ------------------------------------------------------------ power meter

// A peak sensor's page 57: input offset (F1) -100 to 100 dB, match offset
// (F2) 0 to 100 dB, manual duty cycle (F5) 0 to 100 %, CCDF limit (F6) 1 to
// 450 W; the entries show one decimal.
TEST(EntryLimitsTable, PowerMeterOffsetDutyCycleAndCcdfLimit) {
    using power_test::PowerRun;
    PowerRun run("entry-limits-power", power_test::Scene("none", "K640", 10), "virtual");
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(run.Attached(18));
    run.Type("F15");
    ASSERT_TRUE(run.Await([&] { return run.Page() == 57; }));
    Program p;
    p.type = [&run](const std::string& keys) { run.Type(keys); };
    p.await = [&run](const std::function<bool()>& ok) { return run.Await(ok); };
    p.on_ui = [&run](const std::function<void()>& fn) { return run.OnUi(fn); };
    p.frame = [&run]() -> plat::Window* {
        CPowerMeterMode* screen = run.Screen();
        return screen ? screen->main_frame() : nullptr;
    };
    // The readout's values, read on the user-interface thread.
    const auto value = [&run](float CPowerMeterReadout::Values::*field) {
        return [&run, field] {
            CPowerMeterMode* screen = run.Screen();
            return screen && screen->GetReadout()
                       ? static_cast<double>(screen->GetReadout()->GetValues().*field)
                       : NAN;
        };
    };
    const auto offset = value(&CPowerMeterReadout::Values::input_offset);
    const auto duty = value(&CPowerMeterReadout::Values::manual_duty_cycle);
    const auto ccdf = value(&CPowerMeterReadout::Values::ccdf_limit);
    const auto match = value(&CPowerMeterReadout::Values::coupling_offset);
    const std::vector<Cell> cells = {
        {"input offset above 100 dB", "F1 1 5 0", 100, 0.1, 100, 0, 0, offset},
        {"input offset below -100 dB", "F1 " + Digits("-150", "MINUS"), -100, 0.1, -100, 0, 0,
         offset},
        {"input offset exactly 100 dB", "F1 1 0 0", NAN, 0.1, 100, 0, 0, offset},
        {"input offset exactly -100 dB", "F1 " + Digits("-100", "MINUS"), NAN, 0.1, -100, 0, 0,
         offset},
        {"duty cycle above 100 %", "F5 1 5 0", 100, 0.1, 100, 0, 0, duty},
        {"duty cycle exactly 0 %", "F5 0", NAN, 0.1, 0, 0, 0, duty},
        {"duty cycle exactly 100 %", "F5 1 0 0", NAN, 0.1, 100, 0, 0, duty},
        {"CCDF limit above 450 W", "F6 5 0 0", 450, 0.1, 450, 0, 0, ccdf},
        {"CCDF limit below 1 W", "F6 0 POINT 5", 1, 0.1, 1, 0, 0, ccdf},
        {"CCDF limit exactly 450 W", "F6 4 5 0", NAN, 0.1, 450, 0, 0, ccdf},
        {"CCDF limit exactly 1 W", "F6 1", NAN, 0.1, 1, 0, 0, ccdf},
        // The match offset (F2) is typed as the loss it stands for, 0 to
        // 100 dB, and kept negated.
        {"match offset above 100 dB", "F2 1 5 0", 100, 0.1, -100, 0, 0, match},
        {"match offset exactly 0 dB", "F2 0", NAN, 0.1, 0, 0, 0, match},
        {"match offset exactly 100 dB", "F2 1 0 0", NAN, 0.1, -100, 0, 0, match},
        {"match offset of 3 dB", "F2 3", NAN, 0.1, -3, 0, 0, match},
    };
    entry_limits::RunAll(p, cells);
}

}  // namespace
