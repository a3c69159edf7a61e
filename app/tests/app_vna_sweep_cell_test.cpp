// The network analyzer's sweep cell in the program itself, in this process
// on the simulated board: the cell alternates between the sweep mode's name
// and the sweep time, and a text shorter than the one before leaves nothing
// of the older text in the cell's box. Read from the headless display's
// screenshots.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/tests/product_run.h"
#include "app/tests/vna_in_process.h"
#include "files/vna_meas_setup.h"
#include "instrument/measurement.h"
#include "platform/text/utf.h"
#include "screens/vna/vna_mode.h"
#include "widgets/readout_panel.h"
#include "widgets/text_fit.h"

using product_test::ProductRun;
namespace fs = std::filesystem;

namespace {

constexpr int kSweepRow = 1, kSweepColumn = 2;

// The sweep cell's value as drawn: its text, its box and how wide the text
// is in its font.
struct Cell {
    std::string text;
    plat::Rect box;
    int width = 0;
    bool single = false;
};

TEST(VnaSweepCellProgram, AShorterTextLeavesNothingOfTheLongerOne) {
    ProductRun run{"celvane-vna-sweep-cell", shorted_cable::kScene};
    ASSERT_TRUE(run.ImageOk());
    ASSERT_TRUE(run.Start());
    run.RecallSetup(1);  // the factory network analyzer setup
    auto read = [&] {
        Cell c;
        vna_in_process::OnVna(run, [&](CVnaMode& vna) {
            c.single = vna.GetVnaSetup()->GetTriggerMode() == 0;
            CReadoutPanel* panel = vna.readout_panel();
            CTextWidget* cell = panel ? panel->GetCell(kSweepRow, kSweepColumn) : nullptr;
            if (!cell) return;
            DrawnTexts texts;
            cell->CollectTexts(texts);
            for (const DrawnText& t : texts)
                if (t.where == "value") {
                    c.text = plat::to_utf8(t.text);
                    c.box = t.box;
                    c.width = t.font.text_extent(t.text).cx;
                }
        });
        return c;
    };
    // Continuous sweeps: their letter and time.
    const auto is_time = [](const Cell& c) { return c.text.rfind("C,", 0) == 0; };
    ASSERT_TRUE(product_test::Eventually([&] { return is_time(read()); })) << read().text;
    // Amplitude page, sweep page.
    run.Type("key shift+F3\nkey F7\n");
    int shots = 0;
    // The mode key twice: single, then continuous; the cell shows the mode's
    // name, then the time of the sweeps that follow, a shorter text.
    for (int round = 0; round < 2; ++round) {
        run.Type("key F1\n");
        ASSERT_TRUE(product_test::Eventually([&] { return read().single; }));
        run.Type("key F1\n");
        ASSERT_TRUE(product_test::Eventually([&] { return !read().single; }));
        Cell before, after;
        specan_screen::Screen shot;
        const bool taken = product_test::Eventually([&] {
            before = read();
            if (!is_time(before)) return false;
            const fs::path png = run.root().path() / ("cell" + std::to_string(++shots) + ".png");
            run.Type("shot " + png.string() + "\n");
            if (!product_test::Eventually([&] {
                    shot = specan_screen::ReadPng(png);
                    return !shot.bytes.empty();
                }))
                return false;
            after = read();
            return after.text == before.text;
        });
        ASSERT_TRUE(taken) << before.text << " / " << after.text;
        // The cell's box holds the text's pixels up to its end and only the
        // background beyond it.
        const plat::Rect& b = after.box;
        const int end = b.left + after.width + 1;
        ASSERT_LT(end, b.right) << after.text;
        const specan_screen::Rgb background = shot.At(b.right - 1, b.top);
        int ink = 0, beyond = 0;
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x)
                if (!(shot.At(x, y) == background)) ++(x < end ? ink : beyond);
        EXPECT_GT(ink, 0) << after.text;
        EXPECT_EQ(beyond, 0) << "round " << round << ": pixels right of \"" << after.text
                             << "\" in its cell";
    }
    // The distance to fault (the measurement page's second key of its
    // first page), sweeping continuously, shows the time of its sweeps too.
    run.Type("key shift+F4\nkey F1\nkey F2\n");
    uint32_t id = 0;
    ASSERT_TRUE(product_test::Eventually([&] {
        vna_in_process::OnVna(run, [&](CVnaMode& vna) {
            id = vna.GetCurrentMeasurement() ? vna.GetCurrentMeasurement()->GetId() : 0;
            vna.readout_panel()->SetCellValue(u"", kSweepRow, kSweepColumn);
        });
        return id == 2;
    })) << id;
    ASSERT_TRUE(product_test::Eventually([&] { return is_time(read()); })) << read().text;
    EXPECT_EQ(run.Finish(), 0);
}

}  // namespace
