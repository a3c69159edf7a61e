// The network analyzer's cable loss in the program itself, in this process on
// the simulated board: a cable shorted at its far end, measured by keys,
// reads its loss one way on the trace, at a marker and in its average.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "app/tests/product_run.h"
#include "app/tests/vna_in_process.h"
#include "files/vna_meas_setup.h"
#include "platform/text/utf.h"
#include "screens/vna/vna_mode.h"
#include "widgets/graph_panel.h"
#include "widgets/readout_panel.h"
#include "widgets/text_widget.h"

using product_test::ProductRun;

namespace {

using shorted_cable::kDbAt1GHz;
using shorted_cable::kScene;
using shorted_cable::OneWayLossAt;

struct Reading {
    std::vector<double> trace;
    double marker = 0;
    uint64_t marker_hz = 0;
    bool marker_on = false;
    std::string average;
    uint64_t start = 0, stop = 0;
};

TEST(VnaCableLossProgram, TheTraceTheMarkerAndTheAverageReadTheLossOneWay) {
    ProductRun run{"celvane-cable-loss", kScene};
    ASSERT_TRUE(run.ImageOk());
    ASSERT_TRUE(run.Start());
    run.RecallSetup(1);  // the factory network analyzer setup
    auto read = [&] {
        Reading r;
        vna_in_process::OnVna(run, [&](CVnaMode& vna) {
            r.trace = vna.GetShownTrace();
            CVNAMeasSetup* setup = vna.GetVnaSetup();
            r.start = setup->GetFrequencyRange()->GetStart();
            r.stop = setup->GetFrequencyRange()->GetStop();
            if (CGraphPanel* graph = vna.GetGraphPanel())
                r.marker_on = graph->GetMarkerValues(0, r.marker, r.marker_hz) != 0 &&
                              graph->GetMarkerState(0) != 0;
            CReadoutPanel* panel = vna.readout_panel();
            if (CTextWidget* cell = panel ? panel->GetCell(2, 0) : nullptr)
                r.average = plat::to_utf8(cell->GetValue());
        });
        return r;
    };
    ASSERT_TRUE(product_test::Eventually([&] { return read().start != 0; }));
    // Measurement page: cable loss; then marker 1 on.
    run.Type("key shift+F4\nkey F1\nkey F3\n");
    run.Type("key shift+F5\nkey F2\n");
    Reading r;
    // Every point of a whole sweep reads the loss one way at its frequency.
    const bool settled = product_test::Eventually([&] {
        r = read();
        const size_t n = r.trace.size();
        if (n < 2 || !r.marker_on || r.average.find("dB") == std::string::npos) return false;
        for (size_t i = 0; i < n; ++i) {
            const double hz = static_cast<double>(r.start) + static_cast<double>(r.stop - r.start) *
                                                                 static_cast<double>(i) /
                                                                 static_cast<double>(n - 1);
            if (!(std::abs(r.trace[i] - OneWayLossAt(hz)) < 0.05)) return false;
        }
        return true;
    });
    ASSERT_TRUE(settled) << "first point " << (r.trace.empty() ? 0.0 : r.trace[0]) << " want "
                         << OneWayLossAt(static_cast<double>(r.start));
    // The marker reads the loss one way where it stands.
    EXPECT_NEAR(r.marker, OneWayLossAt(static_cast<double>(r.marker_hz)), 0.05) << r.marker_hz;
    // The average: the mean of the loss one way over the sweep,
    // (2/3)(b^1.5 - a^1.5)/(b - a) of the root over [a, b] GHz.
    const double a = static_cast<double>(r.start) / 1e9, b = static_cast<double>(r.stop) / 1e9;
    const double mean = -kDbAt1GHz * (2.0 / 3.0) * (std::pow(b, 1.5) - std::pow(a, 1.5)) / (b - a);
    const double shown =
        std::accumulate(r.trace.begin(), r.trace.end(), 0.0) / static_cast<double>(r.trace.size());
    EXPECT_NEAR(shown, mean, 0.02);
    char want[16];
    std::snprintf(want, sizeof want, "%3.1f dB", mean);
    EXPECT_EQ(r.average.rfind(want, 0), 0u) << r.average << " want " << want;
    EXPECT_EQ(run.Finish(), 0);
}

}  // namespace
