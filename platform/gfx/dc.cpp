/*
 * Draws onto a target surface through a context that holds a clip rectangle in surface pixels, a
 * logical origin added to every coordinate, and the current pen, brush, colours and pen position.
 * Each drawing call shifts its coordinates by origin_, takes the surface lock, reports the touched
 * area through note_changed and rasterizes through a Raster bound to the clip. Shapes fill with
 * the brush and outline with the pen; rectangle and polygon reuse fill_rect, frame_rect and
 * polyline for this. Transfers trim the destination and source rectangles together, lock both
 * surfaces in a fixed order and copy row by row.
 */
#include "platform/gfx/dc.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/gfx/raster.h"

namespace plat {

using detail::PointF;
using detail::Raster;

Dc::Dc(Bitmap surface) : surface_(std::move(surface)), clip_(surface_.bounds()) {}

// clip_ is the area cut to the surface, while origin_ is the area's uncut top-left. Logical (0,0)
// therefore lands on the area's corner even when the area hangs off the surface.
Dc::Dc(Bitmap surface, const Rect& area)
    : surface_(std::move(surface)),
      clip_(area.intersect(surface_.bounds())),
      origin_(area.top_left()) {}

// Returns the previous surface. Clip and origin reset to the new surface's full bounds, so any
// earlier set_clip or set_origin no longer applies.
Bitmap Dc::select_bitmap(Bitmap bitmap) {
    Bitmap old = std::move(surface_);
    surface_ = std::move(bitmap);
    clip_ = surface_.bounds();
    origin_ = {};
    return old;
}

COLORREF Dc::set_text_color(COLORREF c) {
    return std::exchange(text_color_, color_bits(c));
}
COLORREF Dc::set_bk_color(COLORREF c) {
    return std::exchange(bk_color_, color_bits(c));
}
int Dc::set_bk_mode(int mode) {
    // Any other mode is refused with 0, and the current mode stays.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    return std::exchange(bk_mode_, mode);
}
Pen Dc::select_pen(const Pen& pen) {
    return std::exchange(pen_, pen);
}
Brush Dc::select_brush(const Brush& brush) {
    return std::exchange(brush_, brush);
}
Font Dc::select_font(const Font& font) {
    return std::exchange(font_, font);
}
Point Dc::set_origin(Point origin) {
    return std::exchange(origin_, origin);
}
// set_clip takes surface pixels and ignores the origin; intersect_clip takes logical coordinates
// and can only narrow the clip.
void Dc::set_clip(const Rect& surface_rect) {
    clip_ = surface_rect.intersect(surface_.bounds());
}
void Dc::intersect_clip(const Rect& logical_rect) {
    clip_ = clip_.intersect(logical_rect.offset(origin_.x, origin_.y));
}

// --- rectangles and shapes ---------------------------------------------------

void Dc::fill_rect(const Rect& r, const Brush& brush) {
    if (!surface_ || brush.hollow) return;
    auto lock = surface_.lock();
    note_changed(r.normalized().offset(origin_.x, origin_.y));
    Raster(surface_, clip_).fill(r.offset(origin_.x, origin_.y), color_bits(brush.color));
}

void Dc::frame_rect(const Rect& r, const Brush& brush) {
    if (!surface_ || brush.hollow) return;
    Rect d = r.offset(origin_.x, origin_.y);
    // A non-empty frame is four one-pixel strips along the inner edges of d. The corner pixels are
    // painted twice with the same colour.
    if (d.empty()) return;
    auto lock = surface_.lock();
    note_changed(d);
    Raster ra(surface_, clip_);
    const COLORREF c = color_bits(brush.color);
    ra.fill({d.left, d.top, d.right, d.top + 1}, c);
    ra.fill({d.left, d.bottom - 1, d.right, d.bottom}, c);
    ra.fill({d.left, d.top, d.left + 1, d.bottom}, c);
    ra.fill({d.right - 1, d.top, d.right, d.bottom}, c);
}

void Dc::rectangle(const Rect& r) {
    if (!surface_) return;
    // d stays in logical coordinates because fill_rect, frame_rect and polyline each add origin_
    // themselves.
    Rect d = r.normalized();
    if (d.empty()) return;
    auto lock = surface_.lock();
    const bool outline = pen_.style != PS_NULL;
    // With a null pen the shape is one pixel smaller on the right and bottom.
    if (!outline) d = {d.left, d.top, d.right - 1, d.bottom - 1};
    // With a pen, the fill stays inside the outline: {0,0,10,10} fills {1,1,9,9}, and the pen
    // covers the outer ring.
    fill_rect(outline ? d.inflate(-1, -1) : d, brush_);
    if (!outline) return;
    if (pen_.width <= 1) {
        frame_rect(d, Brush::solid(pen_.color));
        return;
    }
    // A wide pen traces the closed path through the last column and row inside d. Each stroke is
    // centred on that path and spreads half its width to either side.
    const Point corners[5] = {{d.left, d.top},
                              {d.right - 1, d.top},
                              {d.right - 1, d.bottom - 1},
                              {d.left, d.bottom - 1},
                              {d.left, d.top}};
    polyline(corners);
}

void Dc::round_rect(const Rect& r, int ellipse_w, int ellipse_h) {
    if (!surface_) return;
    Rect d = r.normalized().offset(origin_.x, origin_.y);
    if (d.empty()) return;
    const bool outline = pen_.style != PS_NULL;
    if (!outline) d = {d.left, d.top, d.right - 1, d.bottom - 1};
    if (d.empty()) return;
    // The corner ellipse is clamped to the shape's size, so an ellipse wider than the shape gives
    // a full ellipse across the width.
    const double a = std::clamp(ellipse_w, 0, d.width()) / 2.0;
    const double b = std::clamp(ellipse_h, 0, d.height()) / 2.0;
    // The horizontal extent of the shape on each row; symmetric left/right.
    const int rows = d.height();
    // inset[i] is how many pixels row i is pulled in from each side; rows in the straight middle
    // keep 0.
    std::vector<int> inset(static_cast<size_t>(rows), 0);
    for (int i = 0; i < rows; ++i) {
        // Each row is sampled at its centre. With height 26 and ellipse height 26, b is 13; row 0
        // has dy 12.5, t ≈ 0.0754 and dx ≈ 3.57, so its inset is ceil(8.93) = 9.
        const double cy = i + 0.5;
        double dy = 0;
        if (cy < b)
            dy = b - cy;
        else if (cy > rows - b)
            dy = cy - (rows - b);
        // An ellipse height of 0 gives square corners.
        if (dy <= 0 || b <= 0) continue;
        const double t = std::max(0.0, 1.0 - (dy / b) * (dy / b));
        const double dx = a * std::sqrt(t);
        inset[static_cast<size_t>(i)] = static_cast<int>(std::ceil(a - dx - 0.5));
    }
    auto lock = surface_.lock();
    note_changed(d);
    Raster ra(surface_, clip_);
    const COLORREF pen_color = color_bits(pen_.color);
    const COLORREF brush_color = color_bits(brush_.color);
    for (int i = 0; i < rows; ++i) {
        const int y = d.top + i;
        const int in = inset[static_cast<size_t>(i)];
        const int xl = d.left + in;
        const int xr = d.right - in;
        // Without a pen, the brush covers the whole row; a hollow brush then draws nothing.
        if (!outline) {
            if (!brush_.hollow) ra.span(y, xl, xr, brush_color);
            continue;
        }
        // A pixel is on the outline when the row above or below does not
        // reach it.
        const int above = i > 0 ? inset[static_cast<size_t>(i - 1)] : -1;
        const int below = i + 1 < rows ? inset[static_cast<size_t>(i + 1)] : -1;
        // The first and last rows have no neighbour (-1), so they are drawn wholly in the pen
        // colour as the top and bottom edges.
        if (above < 0 || below < 0) {
            ra.span(y, xl, xr, pen_color);
            continue;
        }
        // edge is at least in + 1, so each side keeps one pen pixel. Where a neighbouring row is
        // pulled in further, the pen run widens to cover the step, so the curved outline has no
        // gaps.
        const int edge = std::max({above, below, in + 1});
        const int el = d.left + edge;
        const int er = d.right - edge;
        // When the two pen runs meet or cross, the whole row is outline.
        if (el >= er) {
            ra.span(y, xl, xr, pen_color);
            continue;
        }
        ra.span(y, xl, el, pen_color);
        ra.span(y, er, xr, pen_color);
        if (!brush_.hollow) ra.span(y, el, er, brush_color);
    }
}

void Dc::polygon(std::span<const Point> points) {
    // Fewer than two points draws nothing. Two points draw only the outline, since the fill needs
    // three.
    if (!surface_ || points.size() < 2) return;
    auto lock = surface_.lock();
    if (!brush_.hollow && points.size() >= 3) {
        std::vector<PointF> f;
        f.reserve(points.size());
        for (Point p : points) f.push_back({double(p.x + origin_.x), double(p.y + origin_.y)});
        // The changed area is grown by one pixel on each side; bounds_of applies origin_ itself.
        note_changed(bounds_of(points, 1));
        Raster(surface_, clip_).polygon(f, color_bits(brush_.color));
    }
    if (pen_.style == PS_NULL) return;
    // The outline is closed by repeating the first point at the end.
    std::vector<Point> closed(points.begin(), points.end());
    closed.push_back(points.front());
    const Point saved = pos_;
    polyline(closed);
    pos_ = saved;
}

Rect Dc::bounds_of(std::span<const Point> points, int grow) const {
    // This reads the first point, so points must not be empty; both callers here check for at
    // least two.
    Rect r{points.front().x, points.front().y, points.front().x + 1, points.front().y + 1};
    // Each point counts as a 1 x 1 pixel, so the right and bottom edges stay exclusive.
    for (Point p : points) r = r.unite({p.x, p.y, p.x + 1, p.y + 1});
    return r.offset(origin_.x, origin_.y).inflate(grow, grow);
}

// --- lines -------------------------------------------------------------------

Point Dc::move_to(Point p) {
    return std::exchange(pos_, p);
}

void Dc::line_to(Point p) {
    // Draws from the current position and then moves it to p, so a run of line_to calls draws a
    // connected path.
    const Point pts[2] = {pos_, p};
    polyline(pts);
    pos_ = p;
}

void Dc::polyline(std::span<const Point> points) {
    if (!surface_ || points.size() < 2 || pen_.style == PS_NULL) return;
    auto lock = surface_.lock();
    // A wide pen reaches half its width beyond the points, its round ends
    // one pixel more.
    note_changed(bounds_of(points, pen_.width / 2 + 2));
    Raster ra(surface_, clip_);
    const COLORREF c = color_bits(pen_.color);
    const int ox = origin_.x, oy = origin_.y;
    // Pens of width 0 or 1 draw thin lines; wider pens draw each segment as a wide line of
    // pen_.width.
    if (pen_.width <= 1) {
        for (size_t i = 1; i < points.size(); ++i)
            ra.thin_line({points[i - 1].x + ox, points[i - 1].y + oy},
                         {points[i].x + ox, points[i].y + oy}, c);
        return;
    }
    for (size_t i = 1; i < points.size(); ++i)
        ra.wide_line({points[i - 1].x + ox, points[i - 1].y + oy},
                     {points[i].x + ox, points[i].y + oy}, pen_.width, c);
}

// --- pixels ------------------------------------------------------------------

COLORREF Dc::set_pixel(Point p, COLORREF c) {
    const Point d{p.x + origin_.x, p.y + origin_.y};
    // Nothing is written outside the clip or on an empty handle, and CLR_INVALID comes back.
    // Otherwise the stored colour bits are returned.
    if (!surface_ || !clip_.contains(d)) return CLR_INVALID;
    auto lock = surface_.lock();
    note_changed({d.x, d.y, d.x + 1, d.y + 1});
    surface_.row(d.y)[d.x] = color_bits(c);
    return color_bits(c);
}

COLORREF Dc::get_pixel(Point p) const {
    const Point d{p.x + origin_.x, p.y + origin_.y};
    if (!surface_ || !clip_.contains(d)) return CLR_INVALID;
    // pixel() takes the surface's own lock for the read.
    return surface_.pixel(d.x, d.y);
}

// --- transfers -----------------------------------------------------------------

void Dc::bit_blt(int x, int y, int w, int h, const Dc& src, int sx, int sy) {
    // The source context's origin is applied here; this context's origin is added in the Bitmap
    // overload.
    bit_blt(x, y, w, h, src.surface_, sx + src.origin_.x, sy + src.origin_.y);
}

void Dc::bit_blt(int x, int y, int w, int h, const Bitmap& src, int sx, int sy) {
    if (!surface_ || !src || w <= 0 || h <= 0) return;
    // Destination in surface pixels, then both sides trimmed together.
    Rect dst = Rect{x, y, x + w, y + h}.offset(origin_.x, origin_.y);
    Rect clipped = dst.intersect(clip_);
    Rect src_r = clipped.offset(sx - dst.left, sy - dst.top);
    Rect src_ok = src_r.intersect(src.bounds());
    if (src_ok.empty()) return;
    // After the source is cut to its bounds, the destination is moved back by the same offset, so
    // both rectangles keep equal sizes.
    clipped = src_ok.offset(dst.left - sx, dst.top - sy);
    const int cw = clipped.width();
    const int ch = clipped.height();
    SurfacePairLock lock(surface_, src);
    note_changed(clipped);
    const bool same = surface_.same_surface(src);
    // Rows move in the order that never overwrites a source row before it
    // is read; memmove covers overlap within a row.
    const bool upward = !(same && clipped.top > src_ok.top);
    for (int i = 0; i < ch; ++i) {
        const int r = upward ? i : ch - 1 - i;
        // Each pixel is 4 bytes.
        std::memmove(surface_.row(clipped.top + r) + clipped.left,
                     src.row(src_ok.top + r) + src_ok.left, static_cast<size_t>(cw) * 4);
    }
}

Rect Dc::masked_area(int x, int y, int w, int h, const Bitmap& src, int sx, int sy) const {
    // A masked copy from this surface onto itself gives an empty area, so it draws nothing.
    if (!surface_ || !src || w <= 0 || h <= 0 || surface_.same_surface(src)) return {};
    const Rect dst = Rect{x, y, x + w, y + h}.offset(origin_.x, origin_.y);
    const Rect clipped = dst.intersect(clip_);
    const Rect src_ok = clipped.offset(sx - dst.left, sy - dst.top).intersect(src.bounds());
    return src_ok.empty() ? Rect{} : src_ok.offset(dst.left - sx, dst.top - sy);
}

void Dc::masked_blt(int x, int y, int w, int h, const Bitmap& src, int sx, int sy,
                    std::span<const uint8_t> mask) {
    // The byte mask holds one entry per pixel of the whole w x h block, row by row. A shorter mask
    // draws nothing.
    if (w <= 0 || h <= 0 || mask.size() < static_cast<size_t>(w) * static_cast<size_t>(h)) return;
    const Rect clipped = masked_area(x, y, w, h, src, sx, sy);
    if (clipped.empty()) return;
    SurfacePairLock lock(surface_, src);
    note_changed(clipped);
    const size_t width = static_cast<size_t>(w);
    // first is the number of columns the clip cut from the block's left. It offsets both the
    // source row and the mask row.
    const int first = clipped.left - (x + origin_.x);
    const int top = y + origin_.y;
    for (int r = clipped.top; r < clipped.bottom; ++r)
        detail::masked_copy(surface_.row(r) + clipped.left, src.row(r - top + sy) + (sx + first),
                            mask.data() + static_cast<size_t>(r - top) * width + first,
                            static_cast<size_t>(clipped.width()));
}

void Dc::masked_blt(int x, int y, int w, int h, const Bitmap& src, int sx, int sy,
                    std::span<const uint64_t> bits, size_t words) {
    // Each mask row takes `words` 64-bit words. words * 64 must cover w, and bits must hold h such
    // rows.
    if (w <= 0 || h <= 0 || words * 64 < static_cast<size_t>(w) ||
        bits.size() < words * static_cast<size_t>(h))
        return;
    const Rect clipped = masked_area(x, y, w, h, src, sx, sy);
    if (clipped.empty()) return;
    SurfacePairLock lock(surface_, src);
    note_changed(clipped);
    // Bit i of a row stands for the transfer's column i.
    const int left = x + origin_.x, top = y + origin_.y;
    const size_t begin = static_cast<size_t>(clipped.left - left);
    const size_t end = static_cast<size_t>(clipped.right - left);
    detail::copy_bits({.to = surface_.row(clipped.top) + clipped.left,
                       .to_step = surface_.stride(),
                       .from = src.row(clipped.top - top + sy) + sx + static_cast<int>(begin),
                       .from_step = src.stride(),
                       .bits = bits.data() + static_cast<size_t>(clipped.top - top) * words,
                       .words = words,
                       .rows = static_cast<size_t>(clipped.height()),
                       .begin = begin,
                       .end = end});
}

void Dc::masked_over_blt(int x, int y, int w, int h, const Bitmap& src, int sx, int sy,
                         std::span<const uint64_t> bits, size_t words, std::span<uint64_t> on) {
    if (!surface_ || !src || w <= 0 || h <= 0 || surface_.same_surface(src) ||
        words * 64 < static_cast<size_t>(w) || bits.size() < words * static_cast<size_t>(h) ||
        on.size() < static_cast<size_t>(h))
        return;
    // The block in surface pixels where it lies on both surfaces, and the
    // part of it inside the clip.
    const Rect dst = Rect{x, y, x + w, y + h}.offset(origin_.x, origin_.y);
    // both is the area the two surfaces share, ignoring the clip. masked_over gets that whole
    // area, with the clipped part given as offsets inside it (top, bottom, begin, end); `on` must
    // have at least h entries.
    const Rect both = dst.intersect(surface_.bounds())
                          .intersect(src.bounds().offset(dst.left - sx, dst.top - sy));
    const Rect drawn = both.intersect(clip_);
    if (drawn.empty()) return;
    SurfacePairLock lock(surface_, src);
    note_changed(drawn);
    const auto from_top = [&](int v, int edge) { return static_cast<size_t>(v - edge); };
    detail::masked_over({.to = surface_.row(both.top) + both.left,
                         .to_step = surface_.stride(),
                         .from = src.row(both.top - dst.top + sy) + (both.left - dst.left + sx),
                         .from_step = src.stride(),
                         .bits = bits.data() + from_top(both.top, dst.top) * words,
                         .words = words,
                         .first = from_top(both.left, dst.left),
                         .n = static_cast<size_t>(both.width()),
                         .rows = static_cast<size_t>(both.height()),
                         .top = from_top(drawn.top, both.top),
                         .bottom = from_top(drawn.bottom, both.top),
                         .begin = from_top(drawn.left, both.left),
                         .end = from_top(drawn.right, both.left),
                         .on = on.data()});
}

void Dc::ground_over_blt(int x, int y, int w, int h, const Bitmap& src, int sx, int sy,
                         const Bitmap& ground, int gx, int gy, std::span<const uint64_t> bits,
                         size_t words) {
    // ground must be a different surface from the target. max(h, 0) stops a negative h from
    // wrapping to a huge size before masked_area rejects it.
    if (!ground || surface_.same_surface(ground) || words * 64 < static_cast<size_t>(w) ||
        bits.size() < words * static_cast<size_t>(std::max(h, 0)))
        return;
    const Rect in_src = masked_area(x, y, w, h, src, sx, sy);
    const int left = x + origin_.x, top = y + origin_.y;
    // What is drawn is further cut to where ground covers, with ground's (gx, gy) placed at the
    // block's top-left.
    const Rect r = in_src.intersect(ground.bounds().offset(left - gx, top - gy));
    if (r.empty()) return;
    // All three surfaces are locked, each once, in address order.
    SurfacesLock lock(surface_, src, ground);
    note_changed(r);
    const auto from_edge = [](int v, int edge) { return static_cast<size_t>(v - edge); };
    detail::ground_over({.to = surface_.row(r.top) + r.left,
                         .to_step = surface_.stride(),
                         .from = src.row(r.top - top + sy) + (r.left - left + sx),
                         .from_step = src.stride(),
                         .ground = ground.row(r.top - top + gy) + (r.left - left + gx),
                         .ground_step = ground.stride(),
                         .bits = bits.data() + from_edge(r.top, top) * words,
                         .words = words,
                         .first = from_edge(r.left, left),
                         .n = static_cast<size_t>(r.width()),
                         .rows = static_cast<size_t>(r.height())});
}

void Dc::stretch_blt(const Rect& dst_rect, const Dc& src, const Rect& src_rect) {
    stretch_blt(dst_rect, src.surface_, src_rect.offset(src.origin_.x, src.origin_.y));
}

void Dc::stretch_blt(const Rect& dst_rect, const Bitmap& src, const Rect& src_rect) {
    if (!surface_ || !src || dst_rect.empty() || src_rect.empty()) return;
    // Equal sizes are a plain copy, so bit_blt handles them along with its overlap ordering.
    if (dst_rect.size() == src_rect.size()) {
        bit_blt(dst_rect.left, dst_rect.top, dst_rect.width(), dst_rect.height(), src,
                src_rect.left, src_rect.top);
        return;
    }
    const Rect dst = dst_rect.offset(origin_.x, origin_.y);
    const Rect clipped = dst.intersect(clip_);
    if (clipped.empty()) return;
    SurfacePairLock lock(surface_, src);
    note_changed(clipped);
    // On one surface the source is read from a copy so that overlap cannot
    // feed written pixels back in.
    Bitmap from = surface_.same_surface(src) ? src.clone() : src;
    const int64_t dw = dst.width(), dh = dst.height();
    const int64_t sw = src_rect.width(), sh = src_rect.height();
    std::vector<int> col(static_cast<size_t>(clipped.width()));
    for (int x = clipped.left; x < clipped.right; ++x)
        col[static_cast<size_t>(x - clipped.left)] =
            src_rect.left + static_cast<int>(((2 * (x - dst.left) + 1) * sw) / (2 * dw));
    const Rect sb = from.bounds();
    for (int y = clipped.top; y < clipped.bottom; ++y) {
        const int syy = src_rect.top + static_cast<int>(((2 * (y - dst.top) + 1) * sh) / (2 * dh));
        // src_rect is not cut to the source, so destination pixels whose sample falls off the
        // source are left unchanged.
        if (syy < 0 || syy >= sb.bottom) continue;
        const uint32_t* s = from.row(syy);
        uint32_t* d = surface_.row(y);
        for (int x = clipped.left; x < clipped.right; ++x) {
            const int sxx = col[static_cast<size_t>(x - clipped.left)];
            if (sxx >= 0 && sxx < sb.right) d[x] = s[sxx];
        }
    }
}

// --- icons -------------------------------------------------------------------

void Dc::draw_icon(int x, int y, const Icon& icon, int w, int h) {
    if (!surface_ || !icon) return;
    // A width or height of 0 or less draws the icon at its own size.
    if (w <= 0 || h <= 0) {
        w = icon.width();
        h = icon.height();
    }
    const Rect dst = Rect{x, y, x + w, y + h}.offset(origin_.x, origin_.y);
    const Rect clipped = dst.intersect(clip_);
    if (clipped.empty()) return;
    SurfacePairLock lock(surface_, icon.image());
    note_changed(clipped);
    const Bitmap& img = icon.image();
    for (int yy = clipped.top; yy < clipped.bottom; ++yy) {
        // Rows and columns are scaled by the nearest pixel from the top-left: a 16-pixel icon
        // drawn 32 high repeats each row twice. Only pixels the icon marks opaque are copied.
        const int sy = static_cast<int>(int64_t(yy - dst.top) * img.height() / h);
        uint32_t* d = surface_.row(yy);
        const uint32_t* s = img.row(sy);
        for (int xx = clipped.left; xx < clipped.right; ++xx) {
            const int sx = static_cast<int>(int64_t(xx - dst.left) * img.width() / w);
            if (icon.opaque_at(sx, sy)) d[xx] = s[sx];
        }
    }
}

}  // namespace plat
