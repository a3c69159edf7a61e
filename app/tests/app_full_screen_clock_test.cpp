// The title bar's clock beside the full screen: its once-a-second redraw
// paints nothing over the graph that covers the title bar there, and it
// shows again once the full screen ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/tests/product_run.h"
#include "platform/gfx/bitmap.h"
#include "platform/window/paint.h"
#include "screens/measurement_base.h"
#include "widgets/clock_panel.h"
#include "widgets/graph_panel.h"
#include "widgets/graph_widget.h"
#include "widgets/title_bar.h"

using product_test::ProductRun;

namespace {

// The screen's pixels inside `r`, row by row.
std::vector<COLORREF> Pixels(const plat::Rect& r) {
    const plat::Bitmap screen = plat::screen_snapshot();
    std::vector<COLORREF> out;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) out.push_back(screen.pixel(x, y));
    return out;
}

TEST(FullScreenClock, TheClockPaintsNothingOverTheFullScreen) {
    ProductRun run{"celvane-full-screen-clock", "{}"};
    ASSERT_TRUE(run.ImageOk());
    ASSERT_TRUE(run.Start());
    const auto layout = [&] {
        int shown = -1;
        run.OnUi([&] {
            CMeasurementBase* s = run.Measurement();
            if (s && s->GetGraphPanel()) shown = s->GetGraphPanel()->GetLayout();
        });
        return shown;
    };
    // Each look sets the clock to another minute and lets a second pass,
    // all on the user-interface thread, so that nothing else draws between
    // its two pictures: whether the clock's place changed.
    uint16_t minute = 0;
    const auto clock_changes_the_screen = [&] {
        bool changed = false;
        run.OnUi([&] {
            CMeasurementBase* s = run.Measurement();
            CClockPanel* clock =
                s && s->file_label_panel() ? s->file_label_panel()->GetClock() : nullptr;
            ASSERT_NE(clock, nullptr);
            const std::vector<COLORREF> before = Pixels(clock->GetRect());
            plat::SystemTime t{};
            t.year = 2026;
            t.month = 12;
            t.day = 14;
            t.hour = 9;
            t.minute = ++minute;
            clock->SetFixedTime(t);
            s->OnIdle();
            changed = Pixels(clock->GetRect()) != before;
        });
        return changed;
    };
    EXPECT_TRUE(clock_changes_the_screen()) << "the clock ticks on the panel's layout";
    run.Type("key shift+F6\nkey F6\nkey F4\n");
    ASSERT_TRUE(run.Await([&] { return layout() == CGraphWidget::kScreenLayout; }))
        << "waited for the full screen";
    EXPECT_FALSE(clock_changes_the_screen()) << "the clock painted over the full screen";
    run.Type("key ESCAPE\n");
    ASSERT_TRUE(run.Await([&] { return layout() == CGraphWidget::kPanelLayout; }))
        << "waited for the panel's layout";
    EXPECT_TRUE(clock_changes_the_screen()) << "the clock ticks again after the full screen";
    EXPECT_EQ(run.Finish(), 0);
}

}  // namespace
