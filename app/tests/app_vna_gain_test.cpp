// The network analyzer's gain in the program itself, in this process on the
// simulated board: an amplifier behind a transmission path without error,
// measured by keys, reads its gain in dB; the calibration page, which shows
// no trace, leaves no reading of one behind, and the readings come back when
// the calibration ends.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/tests/product_run.h"
#include "app/tests/vna_in_process.h"
#include "platform/text/utf.h"
#include "screens/vna/vna_mode.h"
#include "widgets/readout_panel.h"
#include "widgets/text_widget.h"

namespace {

constexpr double kAmplifierDb = 18;
constexpr char kAmplifierScene[] = R"({"receiver": {"noise_variation": false},
  "error_terms": {"transmission_tracking_db": 0, "isolation_db": 200, "tracking_delay_ns": 0},
  "dut": {"gain_db": 18}})";

struct Cells {
    bool calibrating = false;
    std::string gain, marker;
};

TEST(VnaGainProgram, TheGainReadsInDbAndTheCalibrationPageLeavesNoReadingBehind) {
    product_test::ProductRun run{"celvane-gain", kAmplifierScene};
    ASSERT_TRUE(run.ImageOk());
    ASSERT_TRUE(run.Start(1));
    const auto read = [&] {
        Cells c;
        vna_in_process::OnVna(run, [&](CVnaMode& vna) {
            c.calibrating = vna.IsCalibrationPageActive();
            CReadoutPanel* panel = vna.readout_panel();
            if (CTextWidget* cell = panel ? panel->GetCell(2, 0) : nullptr)
                c.gain = plat::to_utf8(cell->GetValue());
            if (CTextWidget* cell = panel ? panel->GetCell(3, 2) : nullptr)
                c.marker = plat::to_utf8(cell->GetValue());
        });
        return c;
    };
    const auto blank = [](const std::string& text) {
        return text.find_first_not_of(' ') == std::string::npos;
    };
    // |S21| of the amplifier, in dB, as the cell gives it.
    char gain[16];
    std::snprintf(gain, sizeof gain, "%.1f dB", kAmplifierDb);
    const auto measuring = [&] {
        const Cells c = read();
        return !c.calibrating && c.gain == gain && !blank(c.marker);
    };
    // The start's calibration upload holds the keys until it ends.
    ASSERT_TRUE(
        product_test::Eventually([&] { return vna_in_process::OnVna(run, [](CVnaMode&) {}); }));
    // Measurement page: gain; then marker 1 on.
    run.Type("key shift+F4\nkey F1\nkey F4\n");
    run.Type("key shift+F5\nkey F2\n");
    Cells c;
    EXPECT_TRUE(product_test::Eventually([&] { return measuring(); }))
        << "gain \"" << read().gain << "\" marker \"" << read().marker << "\"";

    // The calibration page: the measurement stops and the graph has no
    // trace, so neither the gain nor a marker reads from one.
    run.Type("key shift+F2\n");
    EXPECT_TRUE(product_test::Eventually([&] {
        c = read();
        return c.calibrating;
    }));
    EXPECT_TRUE(blank(c.gain)) << c.gain;
    EXPECT_TRUE(blank(c.marker)) << c.marker;

    // The frequency menu key ends the calibration: the sweep runs again.
    run.Type("key shift+F1\n");
    EXPECT_TRUE(product_test::Eventually([&] { return measuring(); }))
        << "gain \"" << read().gain << "\" marker \"" << read().marker << "\"";
    EXPECT_EQ(run.Finish(), 0);
}

}  // namespace
