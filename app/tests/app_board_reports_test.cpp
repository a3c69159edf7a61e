// What the simulated board reports, reaching the user of the program in this
// process: the time a single sweep takes, in the sweep cell, and a supply
// voltage above the board's rating, as the voltage alarm's box.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/alert_handler.h"
#include "app/tests/product_run.h"
#include "app/tests/sweep_cell_text.h"
#include "core/settings/system_settings.h"
#include "files/sa_meas_setup.h"
#include "instrument/dsp_interface.h"
#include "instrument/measurement.h"
#include "platform/gfx/bitmap.h"
#include "platform/kernel/dispatcher.h"
#include "platform/text/utf.h"
#include "platform/window/paint.h"
#include "widgets/readout_panel.h"
#include "widgets/text_widget.h"

using product_test::ParseSweepCell;
using product_test::ProductRun;
using product_test::SweepCellText;

namespace {

// The board's sweep time, closed form: 2.5 x span / RBW^2, in ms.
double BoardSweepMs(double span_hz, double rbw_hz) {
    return 2.5 * span_hz / (rbw_hz * rbw_hz) * 1000.0;
}

// A clock, the spans typed (in MHz) one after the other, and how near the
// shown time stands to the board's on that clock: the real clock's blocks
// arrive as a loaded machine lets them, so its sweeps are long beside that.
// On the virtual clock the cell counts whole milliseconds from a sweep's
// first block to its last, scaled by the first block's share, and the board
// sends its packets on a millisecond grid, now and then one or two
// milliseconds late: the shown time may stand three milliseconds over the
// board's, which the virtual row's sweeps, of 55 ms and more, hold within a
// tenth (a 28 ms sweep did not, on two loaded cores).
struct SweepClock {
    const char* name;
    const char* clock;
    std::vector<std::string> spans_mhz;
    double tolerance;
};

void PrintTo(const SweepClock& c, std::ostream* out) {
    *out << c.name;
}

// The program on a clock of the row's.
class SweepTime : public ::testing::TestWithParam<SweepClock> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(run.ImageOk());
        ASSERT_TRUE(run.Start());
    }
    void TearDown() override { EXPECT_EQ(run.Finish(), 0); }

    // The span typed in MHz on the frequency page; waits for the automatic
    // RBW that follows it and keeps the board's sweep time for both.
    void TypeSpan(const std::string& mhz) {
        std::string keys = "key shift+F1\nkey F4\n";
        for (char c : mhz) keys += std::string("key ") + c + "\n";
        run.Type(keys + "key F3\n");
        const double span_hz = std::stod(mhz) * 1e6;
        double rbw_hz = 0;
        ASSERT_TRUE(run.Await([&] {
            run.OnUi([&] {
                CSAMeasSetup* s = run.Spectrum()->GetSASetup();
                const std::string label = plat::to_utf8(s->GetBandwidthSettings()->GetRbwLabel());
                rbw_hz = std::stod(label) * (label.find("MHz") != std::string::npos   ? 1e6
                                             : label.find("kHz") != std::string::npos ? 1e3
                                                                                      : 1.0);
                if (s->GetFrequencyRange()->GetSpan() != static_cast<uint64_t>(span_hz)) rbw_hz = 0;
            });
            return rbw_hz > 0;
        }));
        board_ms_ = BoardSweepMs(span_hz, rbw_hz);
    }

    // Blanks the sweep cell, types `keys`, and expects the sweep time the
    // cell then shows to be the board's, with `letter` before it.
    void ExpectBoardsSweepTime(const std::string& keys, char letter) {
        run.OnUi([&] { run.Spectrum()->readout_panel()->SetCellValue(u"", 1, 2); });
        const auto typed = std::chrono::steady_clock::now();
        run.Type(keys);
        char shown = 0;
        double ms = 0;
        std::string text;
        ASSERT_TRUE(run.Await([&] { return ParseSweepCell(text = SweepCellText(run), shown, ms); }))
            << "the sweep cell reads \"" << text << "\"";
        const double seen_ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - typed)
                .count();
        EXPECT_EQ(shown, letter) << text;
        if (std::string(GetParam().clock) == "virtual") {
            EXPECT_NEAR(ms, board_ms_, GetParam().tolerance * board_ms_) << text;
        } else {
            // On the real clock a loaded machine delivers the board's blocks
            // late, and the sweep takes as long as they took to come: never
            // less than the board's own time, and a single sweep the keys
            // triggered never more than the test saw pass between the keys
            // and the cell (the shown tenth rounded).
            EXPECT_GE(ms, (1.0 - GetParam().tolerance) * board_ms_) << text;
            if (letter == 'S') {
                EXPECT_LE(ms, seen_ms + 0.05) << text;
            }
        }
    }
    // Whether the measurement has stopped after its single sweep.
    bool SingleSweepStopped() {
        bool single = false, active = true;
        run.OnUi([&] {
            CSpecAnMode* s = run.Spectrum();
            const CMeasurement* m = s->GetCurrentMeasurement();
            single = s->IsSingleSweep();
            active = m && m->IsActive();
        });
        return single && !active;
    }

    ProductRun run{"celvane-sweep-time", "{}", GetParam().clock};
    double board_ms_ = 0;
};

// Single sweeps, each triggered by hand as soon as the one before has
// stopped, and a span changed between them: each shows the time the board
// took for it, not the time between the triggers nor that of the sweep
// before the change.
TEST_P(SweepTime, ASingleSweepShowsItsOwnDuration) {
    ASSERT_NO_FATAL_FAILURE(TypeSpan(GetParam().spans_mhz.front()));
    run.Type("key shift+F2\nkey F8\nkey F1\n");
    for (const std::string& span : GetParam().spans_mhz) {
        SCOPED_TRACE(span + " MHz");
        ASSERT_TRUE(run.Await([&] { return SingleSweepStopped(); }));
        run.OnUi([&] { run.Spectrum()->readout_panel()->SetCellValue(u"", 1, 2); });
        ASSERT_NO_FATAL_FAILURE(TypeSpan(span));
        for (int trigger = 0; trigger < 3; ++trigger) {
            SCOPED_TRACE(trigger);
            ASSERT_TRUE(run.Await([&] { return SingleSweepStopped(); }));
            ExpectBoardsSweepTime("key shift+F2\nkey F8\nkey F3\n", 'S');
        }
    }
}

// Each function other than the general spectrum in single sweep, triggered
// by hand again and again: each sweep shows its own duration, demodulation's
// too, whose sweep is followed by its audio before the sweep stops.
TEST_P(SweepTime, EveryFunctionsSingleSweepShowsItsOwnDuration) {
    ASSERT_NO_FATAL_FAILURE(TypeSpan(GetParam().spans_mhz.back()));
    for (const char* function :
         {"key shift+F4\nkey F6\nkey F1\n", "key shift+F4\nkey F2\nkey F1\n"}) {
        SCOPED_TRACE(function);
        run.Type(function);
        run.Type("key shift+F2\nkey F8\nkey F1\n");
        for (int trigger = 0; trigger < 3; ++trigger) {
            SCOPED_TRACE(trigger);
            ASSERT_TRUE(run.Await([&] { return SingleSweepStopped(); }));
            ExpectBoardsSweepTime("key shift+F2\nkey F8\nkey F3\n", 'S');
        }
        // Sweeping continuously again for the next function.
        run.Type("key shift+F2\nkey F8\nkey F1\n");
    }
}

// Demodulation sweeps once, then plays its audio for seconds, then sweeps
// again: each sweep shows the time the board took for it, as it completes.
TEST_P(SweepTime, EachSweepBetweenTheDemodulatedAudioShowsItsOwnDuration) {
    ASSERT_NO_FATAL_FAILURE(TypeSpan(GetParam().spans_mhz.front()));
    ExpectBoardsSweepTime("key shift+F4\nkey F6\nkey F1\n", 'C');
    uint32_t id = 0;
    run.OnUi([&] { id = run.Spectrum()->GetCurrentMeasurement()->GetId(); });
    ASSERT_EQ(id, 26u) << "demodulation";
    // The audio's 5 s over, the next sweep.
    ExpectBoardsSweepTime("", 'C');
}

INSTANTIATE_TEST_SUITE_P(Clocks, SweepTime,
                         ::testing::Values(SweepClock{"Virtual", "virtual", {"25", "20"}, 0.1},
                                           SweepClock{"Real", "real", {"2", "1"}, 0.25}),
                         [](const auto& info) { return std::string(info.param.name); });

// A board whose supply stands at 16 V, above its 15 V rating, raises the
// voltage alarm: its box shows and the settings count it once.
TEST(BoardReports, ABoardAboveItsSupplyRatingRaisesTheVoltageAlarm) {
    constexpr uint32_t kVoltageAlarmCaption = 782, kVoltageHighText = 783;
    ProductRun run{"celvane-supply-alarm", R"({"board": {"supply_v": 16}})"};
    ASSERT_TRUE(run.ImageOk());
    ASSERT_TRUE(run.Start());
    CSystemAlertHandler2::Shown shown;
    ASSERT_TRUE(product_test::Eventually([&] {
        shown = run.app().GetAlertThread()->GetShown();
        return shown.count > 0;
    }));
    EXPECT_EQ(shown.caption, kVoltageAlarmCaption);
    EXPECT_EQ(shown.message, kVoltageHighText);
    uint32_t counted = 0;
    ASSERT_TRUE(product_test::Eventually([&] {
        run.OnUi([&] { counted = run.app().GetSettings()->OverVolts; });
        return counted > 0;
    }));
    EXPECT_EQ(counted, 1u);
    bool alarm = false;
    run.OnUi([&] { alarm = run.app().GetDspInterface()->GetAlarm(); });
    EXPECT_TRUE(alarm) << "the flag the fan check passes on";
    EXPECT_EQ(run.Finish(), 0);
}

// Sets how long the program's alert boxes stand, in the settings the
// program starts from in `run`'s root.
void SetAlertTimeout(ProductRun& run, uint32_t ms) {
    std::string text = run.root().Read("registry.factory");
    const std::string key = "[HKEY_CURRENT_USER\\Vorn Electronic\\Tarnwick]\n";
    const size_t at = text.find(key);
    ASSERT_NE(at, std::string::npos) << "the settings' key in registry.factory";
    char value[64];
    std::snprintf(value, sizeof value, "\"AlertTimeout\"=dword:%08x\n", ms);
    text.insert(at + key.size(), value);
    run.root().Write("registry.factory", text);
}

// The message of the voltage alarm's box as the screen shows it, the program
// started in `language` on the screen `mode` (none: the mode selection)
// with its supply at 16 V: the pixels of the box's message field, row by
// row; empty when no box showed.
std::vector<COLORREF> VoltageMessagePixels(int language, std::optional<int> mode,
                                           const std::string& tag) {
    constexpr uint32_t kVoltageAlarmCaption = 782;
    ProductRun run{tag, R"({"board": {"supply_v": 16}})"};
    if (!run.ImageOk()) return {};
    // The box stands until the test has read it however slow the build.
    SetAlertTimeout(run, 600000);
    std::ofstream(run.root().system() / "language.txt") << language;
    run.Launch(mode);
    CSystemAlertHandler2* alerts = nullptr;
    const bool shown = product_test::Eventually([&] {
        bool up = false;
        run.OnUi([&] {
            alerts = run.app().GetAlertThread();
            CModeBase* screen = run.app().GetCurrentMode();
            up = screen && (!mode || screen->GetModeId() == *mode);
        });
        return up && alerts && alerts->GetShown().count > 0;
    });
    EXPECT_TRUE(shown) << tag << ": waited for the start screen and the voltage alarm's box";
    if (!shown) return {};
    EXPECT_EQ(alerts->GetShown().caption, kVoltageAlarmCaption);
    // Both threads have drawn all they were given: the screen's, then the
    // box's (the screen's windows raise the box over them), twice over.
    const uint32_t ui = plat::input_thread(), box = alerts->thread_id();
    for (int round = 0; round < 2; ++round)
        for (uint32_t tid : {ui, box}) {
            const plat::Event idle = plat::request_idle_signal(tid);
            EXPECT_TRUE(product_test::Eventually([&] {
                return idle.is_set() && plat::detail::thread_is_asleep(tid);
            })) << tag
                << ": waited for thread " << tid << " to draw";
        }
    plat::Rect field;
    for (plat::Window* w : plat::top_level_windows())
        if (plat::is_window(w) && w->is_visible() && w->screen_rect() == alerts->GetShown().rect)
            for (plat::Window* child : w->children()) field = child->screen_rect();
    EXPECT_FALSE(field.empty()) << tag << ": the box's message field";
    const plat::Bitmap screen = plat::screen_snapshot();
    std::vector<COLORREF> pixels;
    for (int y = field.top; y < field.bottom; ++y)
        for (int x = field.left; x < field.right; ++x) pixels.push_back(screen.pixel(x, y));
    EXPECT_EQ(run.Finish(), 0);
    return pixels;
}

// The voltage alarm's box reads its message over the mode selection as over
// the spectrum analyzer, in both languages: the same pixels, with the ink
// of a text among them.
TEST(BoardReports, TheVoltageAlarmsMessageReadsOverTheModeSelection) {
    for (int language : {9, 4}) {
        const std::string name = "celvane-alarm-message-" + std::to_string(language);
        const std::vector<COLORREF> analyzer = VoltageMessagePixels(language, 2, name + "-sa");
        const std::vector<COLORREF> selection =
            VoltageMessagePixels(language, std::nullopt, name + "-ms");
        ASSERT_FALSE(analyzer.empty()) << "language " << language;
        // The field's own background is its most common colour; the text is
        // what differs from it.
        std::map<COLORREF, int> counts;
        for (COLORREF c : analyzer) ++counts[c];
        const COLORREF background =
            std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                return a.second < b.second;
            })->first;
        const long ink = std::count_if(analyzer.begin(), analyzer.end(),
                                       [&](COLORREF c) { return c != background; });
        EXPECT_GT(ink, 100) << "language " << language << ": the message's text over the analyzer";
        ASSERT_EQ(selection.size(), analyzer.size()) << "language " << language;
        long differing = 0;
        for (size_t i = 0; i < analyzer.size(); ++i) differing += selection[i] != analyzer[i];
        EXPECT_EQ(differing, 0) << "language " << language
                                << ": message pixels over the mode selection unlike the analyzer's";
    }
}

// A board too warm and above its supply rating raises both alarms at once:
// each box stands for the whole alert time-out, one after the other, and
// each alarm is counted once.
TEST(BoardReports, TwoAlarmsAtOnceAreEachShownForTheirTime) {
    constexpr uint32_t kTemperatureCaption = 780, kVoltageCaption = 782;
    ProductRun run{"celvane-two-alarms", R"({"board": {"supply_v": 16, "temperature_c": 55}})",
                   "virtual"};
    ASSERT_TRUE(run.ImageOk());
    // Short boxes: the program's time moves on only as fast as it draws.
    SetAlertTimeout(run, 1000);
    ASSERT_TRUE(run.Start());
    uint32_t timeout_ms = 0;
    run.OnUi([&] { timeout_ms = run.app().GetSettings()->AlertTimeout; });
    ASSERT_EQ(timeout_ms, 1000u) << "the alert time-out the root's settings give";
    const uint64_t whole_ms = timeout_ms;
    CSystemAlertHandler2::Shown shown;
    auto stood = [&](uint32_t caption) {
        for (const auto& box : shown.boxes)
            if (box.caption == caption && box.stood_ms >= whole_ms) return true;
        return false;
    };
    const bool both = run.Await([&] {
        shown = run.app().GetAlertThread()->GetShown();
        return stood(kTemperatureCaption) && stood(kVoltageCaption);
    });
    std::string boxes;
    for (const auto& box : shown.boxes)
        boxes += " " + std::to_string(box.caption) + ":" + std::to_string(box.stood_ms) + "ms";
    EXPECT_TRUE(both) << "waited for a temperature box and a voltage box of " << whole_ms
                      << " ms each; boxes:" << boxes;
    uint32_t over_temps = 0, over_volts = 0;
    run.OnUi([&] {
        over_temps = run.app().GetSettings()->OverTemps;
        over_volts = run.app().GetSettings()->OverVolts;
    });
    EXPECT_EQ(over_temps, 1u);
    EXPECT_EQ(over_volts, 1u);
    EXPECT_EQ(run.Finish(), 0);
}

}  // namespace
