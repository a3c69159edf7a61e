// The network analyzer's sweep data set in the program itself, in this
// process on the simulated board: a shorted cable's return loss falls with
// the root of the frequency, so the set's highest value lies at the first
// point, its lowest at the last, and every point reads the loss both ways.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <sstream>
#include <string>

#include "app/tests/product_run.h"
#include "app/tests/vna_in_process.h"
#include "files/vna_meas_setup.h"
#include "screens/vna/vna_mode.h"

using product_test::ProductRun;

namespace {

// The wave crosses the shorted cable twice.
double ReturnLossAt(double hz) {
    return 2 * shorted_cable::OneWayLossAt(hz);
}

struct SetReading {
    std::optional<CVnaSweepSet::Extreme> high, low;
    std::optional<double> quarter, middle, outside;
    uint64_t start = 0, stop = 0, quarter_hz = 0, middle_hz = 0;
    int points = 0;
};

TEST(VnaDataSetProgram, TheSweepsDataSetAnswersTheCablesLoss) {
    ProductRun run{"celvane-vna-data-set", shorted_cable::kScene};
    ASSERT_TRUE(run.ImageOk());
    ASSERT_TRUE(run.Start());
    run.RecallSetup(1);  // the factory network analyzer setup: match
    auto read = [&] {
        SetReading r;
        vna_in_process::OnVna(run, [&](CVnaMode& vna) {
            CVNAMeasSetup* setup = vna.GetVnaSetup();
            r.start = setup->GetFrequencyRange()->GetStart();
            r.stop = setup->GetFrequencyRange()->GetStop();
            r.points = setup->GetDataPoints();
            if (r.points < 3) return;
            // Two points of the sweep, and one frequency above it.
            const double step = static_cast<double>(r.stop - r.start) / (r.points - 1);
            r.quarter_hz = r.start + static_cast<uint64_t>(step * ((r.points - 1) / 4));
            r.middle_hz = r.start + static_cast<uint64_t>(step * ((r.points - 1) / 2));
            r.high = vna.GetTraceMaximum();
            r.low = vna.GetTraceMinimum();
            r.quarter = vna.GetTraceValueAt(r.quarter_hz);
            r.middle = vna.GetTraceValueAt(r.middle_hz);
            r.outside = vna.GetTraceValueAt(r.stop + 1000 * static_cast<uint64_t>(step));
        });
        return r;
    };
    const auto near = [](const std::optional<double>& v, double want) {
        return v && std::abs(*v - want) < 0.05;
    };
    SetReading r;
    std::ostringstream last;
    const bool settled = product_test::Eventually([&] {
        r = read();
        last.str("");
        last << "points " << r.points << " high "
             << (r.high ? std::to_string(r.high->value) + " at " + std::to_string(r.high->frequency)
                        : "none")
             << " low "
             << (r.low ? std::to_string(r.low->value) + " at " + std::to_string(r.low->frequency)
                       : "none")
             << " middle " << (r.middle ? std::to_string(*r.middle) : "none");
        if (r.points < 3 || !r.high || !r.low) return false;
        const double step = static_cast<double>(r.stop - r.start) / (r.points - 1);
        const auto start = static_cast<double>(r.start), stop = static_cast<double>(r.stop);
        // The loss is least at the first point and greatest at the last.
        return near(r.high->value, ReturnLossAt(start)) &&
               std::abs(static_cast<double>(r.high->frequency) - start) < step &&
               near(r.low->value, ReturnLossAt(stop)) &&
               std::abs(static_cast<double>(r.low->frequency) - stop) < step &&
               near(r.quarter, ReturnLossAt(static_cast<double>(r.quarter_hz))) &&
               near(r.middle, ReturnLossAt(static_cast<double>(r.middle_hz)));
    });
    EXPECT_TRUE(settled) << last.str() << "; want high " << ReturnLossAt(r.start) << " low "
                         << ReturnLossAt(r.stop);
    // Nothing is measured above the sweep.
    EXPECT_FALSE(r.outside.has_value());
    // Amplitude page, automatic scale: the scale closes in around the
    // trace's extremes instead of showing the whole range.
    run.Type("key shift+F3\nkey F1\n");
    double top = 0, bottom = 0;
    const bool scaled = product_test::Eventually([&] {
        vna_in_process::OnVna(run, [&](CVnaMode& vna) {
            top = vna.GetVnaSetup()->GetAmplitudeTop();
            bottom = vna.GetVnaSetup()->GetAmplitudeBottom();
        });
        return top - bottom < 20;
    });
    EXPECT_TRUE(scaled) << top << " .. " << bottom;
    EXPECT_GE(top, ReturnLossAt(static_cast<double>(r.start)));
    EXPECT_LE(bottom, ReturnLossAt(static_cast<double>(r.stop)));
    EXPECT_EQ(run.Finish(), 0);
}

}  // namespace
