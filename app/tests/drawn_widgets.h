#pragma once
// The widgets of the current screen against a fresh drawing of what they
// hold, pixel by pixel: a soft key, a menu-key caption or the readout rows
// whose pixels on the screen differ from the widget drawn afresh show what
// the screen no longer holds (a page taken over without a repaint, or a
// list, box or entry left over them). Windows above the program's frame are
// left out of the comparison. Run on the user-interface thread.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/celvane_app.h"
#include "platform/gfx/dc.h"
#include "platform/text/utf.h"
#include "platform/window/paint.h"
#include "platform/window/window.h"
#include "screens/mode_base.h"
#include "widgets/readout_box.h"
#include "widgets/readout_panel.h"
#include "widgets/soft_key_menu.h"

namespace drawn_widgets {

inline constexpr plat::COLORREF kUntouched = plat::RGB(1, 254, 3);

// What the screen shows now, with the windows above the frame that covers
// part of it.
struct Shown {
    plat::Bitmap pixels;
    std::vector<plat::Rect> covered;
};

inline Shown TakeShown(const plat::Window* frame) {
    Shown s{plat::screen_snapshot(), {}};
    for (plat::Window* w : plat::top_level_windows())
        if (w != frame && w->is_visible()) s.covered.push_back(w->screen_rect());
    return s;
}

// The pixels of `area` (client coordinates of the window at `origin`) that
// differ from what `draw` paints there into `made` (a screen-sized scratch
// bitmap), leaving out the covered ones and those `draw` leaves untouched.
inline int StalePixels(plat::Rect area, plat::Point origin, const Shown& shown, plat::Bitmap& made,
                       const std::function<void(plat::Dc&)>& draw) {
    area = area.offset(origin.x, origin.y);
    const int top = std::max(area.top, 0), bottom = std::min(area.bottom, plat::kScreenHeight);
    const int left = std::max(area.left, 0), right = std::min(area.right, plat::kScreenWidth);
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) made.set_pixel(x, y, kUntouched);
    plat::Dc dc(made);
    dc.set_origin(origin);
    draw(dc);
    int stale = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) {
            const plat::COLORREF want = made.pixel(x, y);
            if (want == kUntouched) continue;
            bool hidden = false;
            for (const plat::Rect& r : shown.covered) hidden = hidden || r.contains({x, y});
            if (!hidden && shown.pixels.pixel(x, y) != want) ++stale;
        }
    return stale;
}

// The keys of the current screen that do not show their labels, as
// " soft 3 'Units' (412 px)"; empty when all do.
inline std::string StaleKeys(CCelvaneApp& app) {
    CModeBase* screen = app.GetCurrentMode();
    if (!screen || !screen->parent_view()) return "no screen";
    // The graph shown full screen covers the keys until Escape or Enter.
    if (screen->ArePanesFrozen()) return "";
    const Shown shown = TakeShown(screen->main_frame());
    const plat::Point origin = screen->parent_view()->client_origin();
    plat::Bitmap made = plat::Bitmap::create(plat::kScreenWidth, plat::kScreenHeight, kUntouched);
    std::string out;
    auto check = [&](CReadoutBox* box, const char* kind, int i) {
        if (!box) return;
        const int n = StalePixels(box->GetOuterRect(), origin, shown, made,
                                  [&](plat::Dc& dc) { box->Draw(dc); });
        if (n == 0) return;
        out += std::string(" ") + kind + " " + std::to_string(i + 1) + " '" +
               plat::to_utf8(box->GetTitle()) + "' (" + std::to_string(n) + " px)";
    };
    if (CSoftKeyMenu* keys = screen->soft_key_menu())
        for (int i = 0; i < CSoftKeyMenu::kKeyCount; ++i) check(keys->Key(i), "soft", i);
    if (CPanelWidget* captions = screen->menu_key_panel())
        for (int i = 0; i < 6; ++i) check(captions->Box(i), "menu", i);
    return out;
}

// The pixels of the readout rows that differ from the rows drawn afresh; 0
// on a screen without them or with the graph full screen.
inline int StaleReadoutPixels(CCelvaneApp& app) {
    CModeBase* screen = app.GetCurrentMode();
    CReadoutPanel* panel = screen ? screen->readout_panel() : nullptr;
    if (!panel || !panel->GetOwner() || panel->IsHidden() || screen->ArePanesFrozen()) return 0;
    const Shown shown = TakeShown(screen->main_frame());
    plat::Bitmap made = plat::Bitmap::create(plat::kScreenWidth, plat::kScreenHeight, kUntouched);
    return StalePixels(panel->GetRect(), panel->GetOwner()->client_origin(), shown, made,
                       [&](plat::Dc& dc) { panel->Draw(dc); });
}

}  // namespace drawn_widgets
