// The sweep cell of a busy program, on either clock: a single sweep shows
// the time the board took for it, however late the program comes to its
// blocks. The user-interface thread holds the screen through each sweep, as
// a long redraw on a loaded machine does, so the sweep's blocks wait for the
// screen's intake until the board is long done.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>

#include "app/tests/product_run.h"
#include "app/tests/sweep_cell_text.h"
#include "instrument/measurement.h"
#include "platform/kernel/clock.h"

namespace sweep_cell_clock {

using product_test::ParseSweepCell;
using product_test::ProductRun;

// Every sweep of the scene's board takes this long, whatever the span and
// the resolution bandwidth: its shortest and longest sweep are the same.
constexpr double kBoardSweepMs = 300.0;
const std::string kScene = R"({"receiver": {"min_sweep_ms": 300, "max_sweep_ms": 300}})";
// How long the user-interface thread holds the screen after a trigger (on
// the program's clock): past the board's sweep and the link's wait between
// two messages (500 ms).
constexpr uint32_t kHeldForMs = 1500;

// A clock and how near the shown time stands to the board's on it: on the
// virtual clock the board sends on a millisecond grid, and the last of the
// 12 packets of a 705-point sweep brings one point, which the first share
// of the sweep measures a little long; on the real clock the board's and
// the driver's threads may also be late by what a loaded machine makes them
// wait, but the screen's lateness is no part of it.
struct CellClock {
    const char* name;
    const char* clock;
    double tolerance;
};

void PrintTo(const CellClock& c, std::ostream* out) {
    *out << c.name;
}

class BusySweepCell : public ::testing::TestWithParam<CellClock> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(run.ImageOk());
        // As a trigger's keys are taken, the user-interface thread holds the
        // screen, and with it the intake of the sweep's blocks.
        run.at_keys_taken = [this] {
            if (!std::exchange(hold_screen_, false)) return;
            CMeasurementBase* screen = run.Measurement();
            if (!screen) return;
            screen->Lock();
            plat::sleep_ms(kHeldForMs);
            screen->Unlock();
        };
        ASSERT_TRUE(run.Start());
    }
    void TearDown() override { EXPECT_EQ(run.Finish(), 0); }

    std::string SweepCellText() { return product_test::SweepCellText(run); }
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

    ProductRun run{"celvane-sweep-cell-clock", kScene, GetParam().clock};
    bool hold_screen_ = false;  // user-interface thread
};

TEST_P(BusySweepCell, ASingleSweepShowsTheBoardsTimeThoughItsBlocksComeLate) {
    run.Type("key shift+F2\nkey F8\nkey F1\n");
    for (int trigger = 0; trigger < 3; ++trigger) {
        SCOPED_TRACE(trigger);
        ASSERT_TRUE(run.Await([&] { return SingleSweepStopped(); }))
            << "waited for the single sweep to stop";
        run.OnUi([&] {
            run.Spectrum()->readout_panel()->SetCellValue(u"", 1, 2);
            hold_screen_ = true;
        });
        run.Type("key shift+F2\nkey F8\nkey F3\n");
        ASSERT_TRUE(run.KeysTaken()) << "waited for the trigger keys to be taken";
        char letter = 0;
        double ms = 0;
        std::string text;
        ASSERT_TRUE(run.Await([&] { return ParseSweepCell(text = SweepCellText(), letter, ms); }))
            << "waited for the sweep cell to show a time; it reads \"" << text << "\"";
        EXPECT_EQ(letter, 'S') << text;
        // The board's packets leave on its own schedule and the driver reads
        // each as it comes: what a loaded machine adds is the lateness of
        // those two threads, not the screen's.
        EXPECT_NEAR(ms, kBoardSweepMs, GetParam().tolerance * kBoardSweepMs) << text;
    }
}

INSTANTIATE_TEST_SUITE_P(Clocks, BusySweepCell,
                         ::testing::Values(CellClock{"Real", "real", 0.1},
                                           CellClock{"Virtual", "virtual", 0.02}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace sweep_cell_clock
