// What the simulated board reports, reaching the user of the program in this
// process: the time a single sweep takes, in the sweep cell, and a supply
// voltage above the board's rating, as the voltage alarm's box.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <string>

#include "app/alert_handler.h"
#include "app/tests/product_run.h"
#include "core/settings/system_settings.h"
#include "instrument/dsp_interface.h"
#include "instrument/measurement.h"
#include "platform/text/utf.h"
#include "widgets/readout_panel.h"
#include "widgets/text_widget.h"

using product_test::ProductRun;

namespace {

// The sweep cell's text (user-interface thread).
std::string SweepCellText(ProductRun& run) {
    std::string text;
    run.OnUi([&] {
        CSpecAnMode* s = run.Spectrum();
        const CTextWidget* cell =
            s && s->readout_panel() ? s->readout_panel()->GetCell(1, 2) : nullptr;
        if (cell) text = plat::to_utf8(cell->GetValue());
    });
    return text;
}

// "S,55.6ms" as its letter and milliseconds; false for any other text.
bool ParseSweepCell(const std::string& text, char& letter, double& ms) {
    static const std::regex form(R"(^([SC]),([0-9]+\.[0-9])(ms|s)$)");
    std::smatch m;
    if (!std::regex_match(text, m, form)) return false;
    letter = m[1].str()[0];
    ms = std::stod(m[2]) * (m[3] == "s" ? 1000.0 : 1.0);
    return true;
}

// The board's sweep time, closed form: 2.5 x span / RBW^2.
constexpr double kSpanHz = 20e6, kRbwHz = 30e3;
const double kBoardSweepMs = 2.5 * kSpanHz / (kRbwHz * kRbwHz) * 1000.0;

// The program on its own clock, its span 20 MHz (the automatic RBW 30 kHz).
class SweepTime : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(run.ImageOk());
        ASSERT_TRUE(run.Start());
        run.Type("key shift+F1\nkey F4\nkey 2\nkey 0\nkey F3\n");
        std::string rbw;
        ASSERT_TRUE(run.Await([&] {
            run.OnUi([&] {
                CSpecAnMode* s = run.Spectrum();
                rbw = plat::to_utf8(s->GetSASetup()->GetBandwidthSettings()->GetRbwLabel());
            });
            return rbw == "30 kHz";
        })) << rbw;
    }
    void TearDown() override { EXPECT_EQ(run.Finish(), 0); }

    // Blanks the sweep cell, types `keys`, and expects the sweep time the
    // cell then shows to be the board's, with `letter` before it.
    void ExpectBoardsSweepTime(const std::string& keys, char letter) {
        run.OnUi([&] { run.Spectrum()->readout_panel()->SetCellValue(u"", 1, 2); });
        run.Type(keys);
        char shown = 0;
        double ms = 0;
        std::string text;
        ASSERT_TRUE(run.Await([&] { return ParseSweepCell(text = SweepCellText(run), shown, ms); }))
            << "the sweep cell reads \"" << text << "\"";
        EXPECT_EQ(shown, letter) << text;
        EXPECT_NEAR(ms, kBoardSweepMs, 0.1 * kBoardSweepMs) << text;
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

    ProductRun run{"celvane-sweep-time", "{}", "virtual"};
};

// A single sweep, triggered by hand twice a few seconds apart, shows the
// time the board took for it, not the time between the triggers.
TEST_F(SweepTime, ASingleSweepShowsItsOwnDuration) {
    run.Type("key shift+F2\nkey F8\nkey F1\n");
    for (int trigger = 0; trigger < 2; ++trigger) {
        SCOPED_TRACE(trigger);
        ASSERT_TRUE(run.Await([&] { return SingleSweepStopped(); }));
        ExpectBoardsSweepTime("key F3\nwait 3000\n", 'S');
    }
}

// Demodulation sweeps once, then plays its audio for seconds, then sweeps
// again: each sweep shows the time the board took for it, as it completes.
TEST_F(SweepTime, EachSweepBetweenTheDemodulatedAudioShowsItsOwnDuration) {
    ExpectBoardsSweepTime("key shift+F4\nkey F6\nkey F1\n", 'C');
    uint32_t id = 0;
    run.OnUi([&] { id = run.Spectrum()->GetCurrentMeasurement()->GetId(); });
    ASSERT_EQ(id, 26u) << "demodulation";
    // The audio's 5 s over, the next sweep.
    ExpectBoardsSweepTime("wait 6000\n", 'C');
}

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

}  // namespace
