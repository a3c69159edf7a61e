/*
 * Keeps the single screen surface, a counter of screen changes and a list of damaged rectangles,
 * and implements the window drawing contexts. A WindowDc draws straight on the screen, clipped to
 * the window's visible rectangle, when the window shows as at most one rectangle. When it shows in
 * several, the context draws on a borrowed scratch copy instead, and flush copies the visible
 * pieces back. Every recorded change bumps the serial and adds damage that back ends collect with
 * take_screen_damage. PaintDc narrows a WindowDc to the update rectangle, validates it and may
 * erase it first.
 */
#include "platform/window/paint.h"

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/window/message_loop.h"
#include "platform/window/window_internal.h"

namespace plat {

namespace {

std::atomic<uint64_t> g_serial{0};

// The changed areas no back end has taken yet.
class ScreenDamage {
  public:
    void add(const Rect& area) {
        // Clipping comes first, so an area wholly off screen adds no rectangle, though
        // note_screen_changed still bumps the serial.
        Rect r = area.intersect({0, 0, kScreenWidth, kScreenHeight});
        if (r.empty()) return;
        std::lock_guard lock(mutex_);
        // A rectangle that meets or touches another grows it; the grown one
        // may then meet others.
        for (size_t i = 0; i < rects_.size();) {
            // Inflating by one makes edge-touching rectangles merge: r {0,0,10,10} inflates to
            // {-1,-1,11,11}, which meets {10,0,20,10}, giving {0,0,20,10}; the scan restarts
            // because the grown r may now meet rectangles already passed.
            if (r.inflate(1, 1).intersect(rects_[i]).empty()) {
                ++i;
                continue;
            }
            r = r.unite(rects_[i]);
            rects_.erase(rects_.begin() + static_cast<ptrdiff_t>(i));
            i = 0;
        }
        rects_.push_back(r);
        // Past kMaxRects the list collapses into one bounding rectangle, so it never holds more
        // than 16.
        if (rects_.size() > kMaxRects) {
            Rect all;
            for (const Rect& x : rects_) all = all.unite(x);
            rects_.assign(1, all);
        }
    }
    std::vector<Rect> take() {
        std::lock_guard lock(mutex_);
        // Leaves the list empty, so each damaged area is handed out once.
        return std::exchange(rects_, {});
    }

  private:
    static constexpr size_t kMaxRects = 16;
    std::mutex mutex_;
    std::vector<Rect> rects_;  // guarded by mutex_
};

ScreenDamage& damage() {
    static ScreenDamage d;
    return d;
}

}  // namespace

Bitmap screen_surface() {
    static const Bitmap screen = Bitmap::create(kScreenWidth, kScreenHeight, RGB(0, 0, 0));
    return screen;
}

uint64_t screen_serial() {
    return g_serial.load();
}

void note_screen_changed(const Rect& area) {
    if (area.empty()) return;
    damage().add(area);
    g_serial.fetch_add(1);
}

std::vector<Rect> take_screen_damage() {
    return damage().take();
}

Bitmap screen_snapshot() {
    const Bitmap s = screen_surface();
    auto lock = s.lock();
    return s.clone();
}

WindowDc::WindowDc(Window* w, bool whole_window) : screen_(screen_surface()) {
    open(w, whole_window, nullptr);
}

WindowDc::WindowDc(Window* w, const Rect& part) : screen_(screen_surface()) {
    open(w, false, &part);
}

void WindowDc::open(Window* w, bool whole_window, const Rect* part) {
    // For a window that does not exist, visible_ stays empty and flush records nothing.
    if (!is_window(w)) return;
    visible_ = visible_rects(w, whole_window);
    const Rect area = whole_window ? w->screen_rect()
                                   : Rect::from_size(w->client_origin(), w->client_rect().size());
    // The screen area drawing may reach.
    const Rect reach = part ? part->offset(area.left, area.top).intersect(area) : area;
    if (part) {
        std::vector<Rect> inside;
        for (const Rect& r : visible_)
            if (const Rect piece = r.intersect(reach); !piece.empty()) inside.push_back(piece);
        visible_ = std::move(inside);
    }
    if (visible_.empty()) {
        dc_ = Dc(screen_, area);
        // An empty clip lets drawing reach no pixel.
        dc_.set_clip({});
        return;
    }
    if (visible_.size() == 1) {
        dc_ = Dc(screen_, area);
        dc_.set_clip(visible_.front());
        return;
    }
    // Several pieces: draw on a copy of the area drawing may reach, put back
    // the pieces.
    scratch_area_ = reach.intersect(screen_.bounds());
    scratch_ = detail::ScratchSurface::borrow(scratch_area_.width(), scratch_area_.height());
    const Bitmap& copy_bits = scratch_.bitmap();
    {
        Dc copy(copy_bits);
        // The copy starts as the screen's pixels, so undrawn parts go back unchanged.
        copy.bit_blt(0, 0, scratch_area_.width(), scratch_area_.height(), screen_,
                     scratch_area_.left, scratch_area_.top);
    }
    dc_ = Dc(copy_bits);
    dc_.set_clip({0, 0, scratch_area_.width(), scratch_area_.height()});
    // Maps client coordinates onto the copy: with area.left 100 and scratch_area_.left 120 the
    // origin is -20, so client x 20 lands at copy x 0, screen x 120.
    dc_.set_origin({area.left - scratch_area_.left, area.top - scratch_area_.top});
}

WindowDc::~WindowDc() {
    flush();
}

void WindowDc::limit_to(const Rect& client_rect) {
    dc_.intersect_clip(client_rect);
}

void WindowDc::flush() {
    const Rect drawn = dc_.changed_area();
    // Forgetting the drawn area makes a later flush, such as the destructor's, report only newer
    // drawing.
    dc_.forget_changed_area();
    if (scratch_) {
        // Drawn on the copy: its coordinates start at the copied area.
        const Rect changed = drawn.offset(scratch_area_.left, scratch_area_.top);
        Dc out(screen_);
        for (const Rect& r : visible_) {
            const Rect part = r.intersect(scratch_area_);
            if (part.empty()) continue;
            out.bit_blt(part.left, part.top, part.width(), part.height(), scratch_.bitmap(),
                        part.left - scratch_area_.left, part.top - scratch_area_.top);
            // Each whole piece is copied back, but only what was drawn inside it is noted as
            // changed.
            note_screen_changed(part.intersect(changed));
        }
    } else if (!visible_.empty()) {
        note_screen_changed(drawn);
    }
}

// The update rectangle is passed as `part`, so the context reaches only the pending update.
PaintDc::PaintDc(Window* w) : WindowDc(w, is_window(w) ? w->update_rect() : Rect{}) {
    if (!is_window(w)) return;
    paint_ = w->update_rect();
    const Point origin = w->client_origin();
    // The update rectangle is in client coordinates; note_drawing is given it in screen
    // coordinates.
    detail::note_drawing(w, paint_.offset(origin.x, origin.y));
    const bool erase = w->take_erase();
    w->validate();
    limit_to(paint_);
    if (erase) {
        const auto cls = find_window_class(w->class_name());
        if (cls && cls->background) {
            dc().fill_rect(paint_, *cls->background);
            erased_ = true;
        }
    }
}

void update_window(Window* w) {
    // Sending paints synchronously, so the window is drawn before this returns.
    if (is_window(w) && w->needs_paint() && w->is_visible()) send_message(w, WM_PAINT, 0, 0);
}

}  // namespace plat
