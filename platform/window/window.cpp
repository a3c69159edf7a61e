/*
 * Keeps one process-wide window tree: the registered classes, the live windows with a serial
 * number each, the top-level stacking order, the focus and the capture, all guarded by one
 * recursive mutex. Window methods change geometry, visibility and stacking under that lock, then
 * release it to send messages and to mark for repaint the screen area a window left, which
 * expose_from and expose_trees turn into invalidations of the windows now showing there unless a
 * save-under put the pixels back. Handles are serial numbers, so a window that another thread has
 * destroyed is never reached through a stale address. visible_rects builds the clip for painting
 * from the ancestors' client areas, minus the shown children and the windows stacked above.
 */
#include "platform/window/window.h"

#include <algorithm>
#include <map>
#include <optional>

#include "platform/kernel/thread.h"
#include "platform/window/message_loop.h"
#include "platform/window/paint.h"
#include "platform/window/window_internal.h"

namespace plat {

namespace detail {
// The mutex is recursive because locked methods call others that lock again, such as create
// calling is_window and is_visible.
std::recursive_mutex& tree_lock() {
    static std::recursive_mutex m;
    return m;
}
}  // namespace detail

namespace {

using Lock = std::lock_guard<std::recursive_mutex>;

void expose_from(const Window* w, const Rect& screen_area);

struct TreeState {
    // std::less<> lets find take a string_view without building a std::string, as
    // find_window_class does.
    std::map<std::string, WindowClass, std::less<>> classes;
    // The live windows with the number each got at its creation: a window
    // made later at a gone window's address gets a number of its own.
    std::map<const Window*, detail::WindowIdentity> live;
    // The same windows by their numbers, for handles.
    std::map<uint64_t, Window*> by_serial;
    // Only ever grows, so no serial is issued twice; the first window gets 1.
    uint64_t last_serial = 0;
    // The last entry is drawn on top; place_on_top keeps windows of CS_TOPMOST classes at the end.
    std::vector<Window*> top_levels;  // bottom to top
    Window* focus = nullptr;
    Window* capture = nullptr;
};

TreeState& tree() {
    static TreeState t;
    return t;
}

// Clears the focus when it lies in `w` or below it. The tree lock is held.
void drop_focus_within(const Window* w) {
    Window*& focus = tree().focus;
    // Covers a child that has the focus when its parent is hidden or destroyed.
    if (focus && (focus == w || focus->is_descendant_of(w))) focus = nullptr;
}

// Splits `a` minus `cut` into at most four rectangles that do not overlap: full-width bands above
// and below the cut, then the left and right pieces within the cut's rows. For a = {0,0,800,600}
// and cut = {200,100,600,400} it gives {0,0,800,100}, {0,400,800,600}, {0,100,200,400} and
// {600,100,800,400}.
void subtract_one(const Rect& a, const Rect& cut, std::vector<Rect>& out) {
    const Rect c = a.intersect(cut);
    if (c.empty()) {
        out.push_back(a);
        return;
    }
    if (c.top > a.top) out.push_back({a.left, a.top, a.right, c.top});
    if (c.bottom < a.bottom) out.push_back({a.left, c.bottom, a.right, a.bottom});
    if (c.left > a.left) out.push_back({a.left, c.top, c.left, c.bottom});
    if (c.right < a.right) out.push_back({c.right, c.top, a.right, c.bottom});
}

void subtract(std::vector<Rect>& rects, const Rect& cut) {
    std::vector<Rect> out;
    for (const Rect& r : rects) subtract_one(r, cut, out);
    rects.swap(out);
}

}  // namespace

// Friend access for the tree helpers.
class WindowTree {
  public:
    static std::vector<Window*>& siblings(Window* w) {
        return w->parent_ ? w->parent_->children_ : tree().top_levels;
    }
    // Puts a window on top of its siblings; a top-level window that is not
    // topmost goes below the topmost ones.
    static void place_on_top(Window* w) {
        auto& s = siblings(w);
        // Children and topmost windows go to the end. A plain top-level window goes just before
        // the first topmost one: bottom-to-top [A, T1, T2], with T1 and T2 topmost, becomes [A, B,
        // T1, T2].
        if (w->parent_ || is_topmost(w)) {
            s.push_back(w);
            return;
        }
        auto it = std::find_if(s.begin(), s.end(), [](const Window* o) { return is_topmost(o); });
        s.insert(it, w);
    }
    static bool is_topmost(const Window* w) {
        // The class is looked up on each call, so registering it again with another style changes
        // where its windows go from then on.
        const auto cls = find_window_class(w->class_name_);
        return cls && (cls->style & CS_TOPMOST);
    }
    static void unlink(Window* w) {
        auto& s = siblings(w);
        // Removes every entry equal to w, and does nothing if there is none.
        s.erase(std::remove(s.begin(), s.end(), w), s.end());
    }
    static Rect rect(const Window* w) { return w->rect_; }
    static uint32_t style(const Window* w) { return w->style_; }
    static const std::vector<Window*>& children(const Window* w) { return w->children_; }
};

void register_window_class(const WindowClass& cls) {
    Lock lock(detail::tree_lock());
    // The whole entry is replaced under the lock, so a reader on another thread copies either the
    // old class or the new one.
    tree().classes[cls.name] = cls;
}

std::optional<WindowClass> find_window_class(std::string_view name) {
    Lock lock(detail::tree_lock());
    auto it = tree().classes.find(name);
    if (it == tree().classes.end()) return std::nullopt;
    // A copy is returned, so the caller keeps nothing that needs the lock.
    return it->second;
}

bool is_window(const Window* w) {
    if (!w) return false;
    Lock lock(detail::tree_lock());
    // Matches by address alone; the serial in WindowIdentity is what tells apart a later window at
    // a reused address.
    return tree().live.count(w) != 0;
}

namespace {
// The live window a handle names, whatever thread owns it. The tree lock is
// held: the pointer is good only while it is.
Window* live_window(WindowHandle h) {
    const auto it = tree().by_serial.find(static_cast<uint64_t>(h));
    return it == tree().by_serial.end() ? nullptr : it->second;
}
// The handle of a live window. The tree lock is held.
WindowHandle live_handle(const Window* w) {
    const auto it = tree().live.find(w);
    return it == tree().live.end() ? kNoWindow : WindowHandle{it->second.serial};
}
}  // namespace

WindowHandle handle_of(const Window* w) {
    if (!w) return kNoWindow;
    Lock lock(detail::tree_lock());
    return live_handle(w);
}

Window* window_from_handle(WindowHandle h) {
    Lock lock(detail::tree_lock());
    Window* w = live_window(h);
    // A window owned by another thread gives nullptr, so the caller never gets a pointer it may
    // not read.
    return w && w->thread_id() == current_thread_id() ? w : nullptr;
}

Window* own_window(Window* w) {
    Lock lock(detail::tree_lock());
    const auto it = tree().live.find(w);
    return it != tree().live.end() && it->second.thread_id == current_thread_id() ? w : nullptr;
}

bool is_within(WindowHandle h, const Window* ancestor) {
    Lock lock(detail::tree_lock());
    const Window* w = live_window(h);
    return w && ancestor && (w == ancestor || w->is_descendant_of(ancestor));
}

namespace detail {

std::optional<WindowIdentity> window_identity(const Window* w) {
    if (!w) return std::nullopt;
    Lock lock(tree_lock());
    const auto it = tree().live.find(w);
    if (it == tree().live.end()) return std::nullopt;
    return it->second;
}

bool is_same_window(const Window* w, uint64_t serial) {
    // An object made later at the same address has a different serial, so it does not count as the
    // same window.
    const std::optional<WindowIdentity> id = window_identity(w);
    return id && id->serial == serial;
}

}  // namespace detail

Window::~Window() {
    if (alive_) destroy();
}

bool Window::create(const CreateParams& p) {
    // Creating a live window a second time fails and changes nothing.
    if (alive_) return false;
    {
        Lock lock(detail::tree_lock());
        if (p.parent && !is_window(p.parent)) return false;
        class_name_ = p.class_name;
        text_ = p.text;
        style_ = p.style;
        rect_ = p.rect;
        id_ = p.id;
        // The parent is kept only with WS_CHILD; otherwise the window is top-level even if
        // p.parent is set.
        parent_ = (p.style & WS_CHILD) ? p.parent : nullptr;
        thread_id_ = current_thread_id();
        alive_ = true;
        // The window is registered live before WM_CREATE, so the handler can already use its
        // handle and is_window.
        tree().live[this] = {thread_id_, ++tree().last_serial};
        tree().by_serial[tree().last_serial] = this;
        WindowTree::place_on_top(this);
    }
    // The lock is released before WM_CREATE, so other threads are not held up while the handler
    // runs.
    ensure_message_queue();
    if (send_message(this, WM_CREATE, 0, reinterpret_cast<intptr_t>(&p)) == -1) {
        // destroy undoes the registration, so is_window is false once create has failed.
        destroy();
        return false;
    }
    if (style() & WS_VISIBLE) {
        Lock lock(detail::tree_lock());
        // Pixels are saved only if the window and every ancestor are shown; the whole client area
        // is then queued for a paint with erase.
        if (is_visible()) detail::save_under(this);
        invalidate(nullptr, true);
    }
    return true;
}

void Window::destroy() {
    if (!alive_) return;
    // The screen rect and visibility are read before any teardown, because once the window is
    // unlinked its area can no longer be found.
    const Rect was = screen_rect();
    bool was_visible = is_visible();
    send_message(this, WM_DESTROY, 0, 0);
    if (was_visible && !parent_) {
        // A top-level window leaves the screen before its children go, so
        // that they expose nothing and a save-under can put the screen back.
        Lock lock(detail::tree_lock());
        style_ &= ~WS_VISIBLE;
        // When the saved pixels went back, nothing below needs a repaint, so the expose at the end
        // is skipped.
        if (detail::restore_under(this)) was_visible = false;
    }
    // children() returns a copy, which each child's destroy can safely leave while it unlinks
    // itself.
    for (Window* c : children()) c->destroy();
    {
        Lock lock(detail::tree_lock());
        drop_focus_within(this);
        if (tree().capture == this) tree().capture = nullptr;
        WindowTree::unlink(this);
        if (const auto it = tree().live.find(this); it != tree().live.end()) {
            tree().by_serial.erase(it->second.serial);
            tree().live.erase(it);
        }
        alive_ = false;
    }
    // Queued messages and timers for this window are dropped so none arrives after it is gone.
    detail::forget_posted_messages(this, thread_id_);
    detail::forget_window_timers(this);
    // The window is already unlinked here, so only the windows now showing in its old area are
    // invalidated.
    if (was_visible) expose_from(this, was);
    // Called directly, not sent, and it is the last use of the object.
    window_proc(WM_NCDESTROY, 0, 0);  // the object may be gone after this
}

intptr_t Window::window_proc(uint32_t msg, uintptr_t wparam, intptr_t lparam) {
    return default_proc(msg, wparam, lparam);
}

intptr_t Window::default_proc(uint32_t msg, uintptr_t /*wparam*/, intptr_t lparam) {
    switch (msg) {
        case WM_PAINT: {
            PaintDc dc(this);  // erases with the class background, if any
            return 0;
        }
        case WM_CLOSE:
            destroy();
            return 0;
        case WM_SETTEXT:
            // A zero lparam sets empty text; otherwise lparam is read as a zero-terminated
            // char16_t string.
            set_text(lparam ? std::u16string_view(reinterpret_cast<const char16_t*>(lparam))
                            : std::u16string_view());
            return 1;
        case WM_GETTEXTLENGTH:
            return static_cast<intptr_t>(text().size());
        default:
            // Any other message answers 0.
            return 0;
    }
}

Window* Window::top_level() {
    Lock lock(detail::tree_lock());
    Window* w = this;
    while (w->parent_) w = w->parent_;
    return w;
}

std::vector<Window*> Window::children() const {
    Lock lock(detail::tree_lock());
    return children_;
}

Window* Window::child_by_id(int id) const {
    Lock lock(detail::tree_lock());
    for (Window* c : children_) {
        if (c->id_ == id) return c;
    }
    return nullptr;
}

bool Window::is_descendant_of(const Window* ancestor) const {
    Lock lock(detail::tree_lock());
    // The walk starts at the parent, so a window is never its own descendant.
    for (const Window* w = parent_; w; w = w->parent_) {
        if (w == ancestor) return true;
    }
    return false;
}

void Window::bring_to_top() {
    {
        Lock lock(detail::tree_lock());
        if (!alive_) return;
        WindowTree::unlink(this);
        WindowTree::place_on_top(this);
    }
    // Parts that windows above had covered now show, so the whole client area repaints.
    invalidate(nullptr, true);
}

Rect Window::rect() const {
    Lock lock(detail::tree_lock());
    return rect_;
}

Point Window::client_origin() const {
    Lock lock(detail::tree_lock());
    // With WS_CAPTION the client area starts kCaptionHeight rows down. Adding the parent's client
    // origin, recursively, gives screen coordinates: a control at {10,20} in a captioned dialog at
    // {100,50} starts at (110, 50 + caption + 20).
    Point p{rect_.left, rect_.top + ((style_ & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0)};
    if (parent_) {
        const Point o = parent_->client_origin();
        p.x += o.x;
        p.y += o.y;
    }
    return p;
}

Rect Window::screen_rect() const {
    Lock lock(detail::tree_lock());
    // A top-level rect is in screen coordinates; a child's rect is relative to its parent's client
    // area.
    if (!parent_) return rect_;
    const Point o = parent_->client_origin();
    return rect_.offset(o.x, o.y);
}

Rect Window::client_rect() const {
    Lock lock(detail::tree_lock());
    const int caption = (style_ & WS_CAPTION) == WS_CAPTION ? kCaptionHeight : 0;
    // std::max keeps the height at 0 when the window is shorter than its caption.
    return {0, 0, rect_.width(), std::max(0, rect_.height() - caption)};
}

Point Window::screen_to_client(Point p) const {
    const Point o = client_origin();
    return {p.x - o.x, p.y - o.y};
}

Point Window::client_to_screen(Point p) const {
    const Point o = client_origin();
    return {p.x + o.x, p.y + o.y};
}

void Window::move(const Rect& r, bool repaint) {
    Rect old_screen;
    bool vis = false;
    {
        Lock lock(detail::tree_lock());
        if (!alive_) return;
        old_screen = screen_rect();
        vis = is_visible();
        rect_ = r;
        // A window not shown yet paints itself whole when it shows: a paint
        // it has pending from before the move covers its new size.
        if (!vis && !update_.empty()) update_ = client_rect();
    }
    // WM_SIZE goes out on every move, even when the size is unchanged; lparam packs the client
    // width and height.
    send_message(this, WM_SIZE, 0, make_lparam(client_rect().width(), client_rect().height()));
    if (vis && repaint) {
        // Expose what the window left and redraw it in its new place.
        {
            Lock lock(detail::tree_lock());
            // The old place is given back from saved pixels when there are any, and exposed
            // otherwise; then the pixels under the new place are saved.
            if (!detail::restore_under(this)) expose_from(this, old_screen);
            detail::save_under(this);
        }
        invalidate(nullptr, true);
    }
}

bool Window::show(int cmd) {
    bool was;
    {
        Lock lock(detail::tree_lock());
        if (!alive_) return false;
        was = (style_ & WS_VISIBLE) != 0;
        if (cmd == SW_HIDE) {
            style_ &= ~WS_VISIBLE;
        } else {
            style_ |= WS_VISIBLE;
        }
    }
    // Any command other than SW_HIDE counts as showing.
    const bool now = cmd != SW_HIDE;
    // Messages and repaints happen only when the state changes; the earlier state is answered
    // either way.
    if (was != now) {
        send_message(this, WM_SHOWWINDOW, now ? 1 : 0, 0);
        if (now) {
            Lock lock(detail::tree_lock());
            if (is_visible()) detail::save_under(this);
            invalidate(nullptr, true);
        } else {
            Lock lock(detail::tree_lock());
            drop_focus_within(this);
            // As in destroy, a restored save-under leaves nothing to repaint; otherwise the area
            // the window covered is exposed.
            if (!detail::restore_under(this)) expose_from(this, screen_rect());
        }
    }
    return was;
}

bool Window::is_visible() const {
    Lock lock(detail::tree_lock());
    for (const Window* w = this; w; w = w->parent_) {
        // A window counts as visible only if it and every ancestor are alive and have WS_VISIBLE.
        if (!(w->style_ & WS_VISIBLE) || !w->alive_) return false;
    }
    return true;
}

bool Window::enable(bool on) {
    bool was_disabled;
    {
        Lock lock(detail::tree_lock());
        was_disabled = (style_ & WS_DISABLED) != 0;
        if (on) {
            style_ &= ~WS_DISABLED;
        } else {
            style_ |= WS_DISABLED;
        }
    }
    // WM_ENABLE goes out only on a change: enabling a disabled window or disabling an enabled one.
    if (was_disabled == on) send_message(this, WM_ENABLE, on ? 1 : 0, 0);
    return was_disabled;
}

bool Window::is_enabled() const {
    Lock lock(detail::tree_lock());
    return (style_ & WS_DISABLED) == 0;
}

uint32_t Window::style() const {
    Lock lock(detail::tree_lock());
    return style_;
}

void Window::set_style(uint32_t style) {
    Lock lock(detail::tree_lock());
    // The style is replaced with no messages, no repaint and no restacking.
    style_ = style;
}

int Window::id() const {
    Lock lock(detail::tree_lock());
    return id_;
}

std::u16string Window::text() const {
    Lock lock(detail::tree_lock());
    return text_;
}

void Window::set_text(std::u16string_view text) {
    {
        Lock lock(detail::tree_lock());
        text_ = std::u16string(text);
    }
    invalidate(nullptr, true);
}

void Window::invalidate(const Rect* r, bool erase) {
    uint32_t tid;
    {
        Lock lock(detail::tree_lock());
        if (!alive_) return;
        const Rect client = client_rect();
        // `r` is in client coordinates and is clipped to the client area; null means the whole
        // client area.
        const Rect add = r ? r->intersect(client) : client;
        if (add.empty()) return;
        // The update stays a single bounding rectangle, so two distant small areas grow to cover
        // everything between them.
        update_ = update_.unite(add);
        // A request to erase stays until take_erase or validate clears it.
        erase_ = erase_ || erase;
        tid = thread_id_;
    }
    // The owner's thread id is copied under the lock, and its loop is woken after the lock is
    // released so it can paint.
    detail::wake_ui_thread(tid);
}

void Window::validate() {
    Lock lock(detail::tree_lock());
    update_ = Rect{};
    erase_ = false;
}

bool Window::needs_paint() const {
    Lock lock(detail::tree_lock());
    return !update_.empty();
}

Rect Window::update_rect() const {
    Lock lock(detail::tree_lock());
    return update_;
}

bool Window::take_erase() {
    Lock lock(detail::tree_lock());
    const bool e = erase_;
    erase_ = false;
    return e;
}

namespace {
// Invalidates the visible windows of the trees in `stack` within a screen
// area.
void expose_trees(std::vector<Window*> stack, const Rect& screen_area);
// What a child window showed lies inside its parent: only the parent's tree
// repaints it.
void expose_from(const Window* w, const Rect& screen_area) {
    // A child's pixels lie within its parent, so only the parent and its descendants are asked to
    // repaint.
    if (Window* parent = w->parent()) {
        expose_trees({parent}, screen_area);
    } else {
        expose(screen_area);
    }
}
}  // namespace

void expose(const Rect& screen_area) {
    expose_trees(top_level_windows(), screen_area);
}

namespace {
void expose_trees(std::vector<Window*> stack, const Rect& screen_area) {
    // A depth-first walk over a copied stack, so windows may be invalidated without the list
    // changing under it.
    while (!stack.empty()) {
        Window* w = stack.back();
        stack.pop_back();
        // A hidden window is skipped along with all of its children.
        if (!w->is_visible()) continue;
        const Rect sr = w->screen_rect().intersect(screen_area);
        if (sr.empty()) continue;
        const Point o = w->client_origin();
        // The screen area becomes client coordinates; invalidate then clips it to the client rect.
        const Rect local = sr.offset(-o.x, -o.y);
        w->invalidate(&local, true);
        // Children are pushed too, so each repaints its own part of the area as well as its
        // parent.
        for (Window* c : w->children()) stack.push_back(c);
    }
}
}  // namespace

Window* find_window(std::string_view class_name, std::optional<std::u16string_view> title) {
    Lock lock(detail::tree_lock());
    // Searches top-level windows from the bottom, so the lowest match wins; hidden windows are
    // included.
    for (Window* w : tree().top_levels) {
        if (w->class_name() == class_name && (!title || w->text() == *title)) return w;
    }
    return nullptr;
}

std::vector<Window*> top_level_windows() {
    Lock lock(detail::tree_lock());
    return tree().top_levels;
}

std::vector<uint32_t> screen_window_threads() {
    Lock lock(detail::tree_lock());
    std::vector<uint32_t> threads;
    for (Window* w : tree().top_levels) {
        // Only top-level windows with their own WS_VISIBLE flag count, and each thread is listed
        // once, in the order it first appears.
        if (!(WindowTree::style(w) & WS_VISIBLE)) continue;
        if (std::find(threads.begin(), threads.end(), w->thread_id()) == threads.end())
            threads.push_back(w->thread_id());
    }
    return threads;
}

namespace {
Window* hit_in(const std::vector<Window*>& list, Point p) {
    // Walks from the top down; the first shown window holding the point ends the search. A
    // disabled window answers for itself without searching its children.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        Window* w = *it;
        if (!(WindowTree::style(w) & WS_VISIBLE)) continue;
        if (!w->screen_rect().contains(p)) continue;
        if (WindowTree::style(w) & WS_DISABLED) return w;
        Window* deeper = hit_in(WindowTree::children(w), p);
        return deeper ? deeper : w;
    }
    return nullptr;
}
}  // namespace

Window* window_from_point(Point screen) {
    Lock lock(detail::tree_lock());
    return hit_in(tree().top_levels, screen);
}

namespace {
// Moves the focus to `w` (nullptr: nowhere), which the caller resolved
// under the tree lock it holds. Answers the windows' identities for the
// messages that follow; none when nothing changes.
struct FocusMove {
    Window* old = nullptr;
    std::optional<detail::WindowIdentity> old_id, new_id;
    WindowHandle old_handle = kNoWindow, new_handle = kNoWindow;
    bool moved = false;
};
FocusMove take_focus(Window* w) {
    FocusMove m;
    m.old = tree().focus;
    // Setting the focus already held changes nothing and sends no messages.
    if (m.old == w) return m;
    tree().focus = w;
    m.moved = true;
    // Identities and handles are taken under the lock, while both windows are known to be live.
    m.old_id = detail::window_identity(m.old);
    m.new_id = detail::window_identity(w);
    m.old_handle = live_handle(m.old);
    m.new_handle = live_handle(w);
    return m;
}
// Either window may belong to another thread (an alert box), which may free
// it meanwhile: each is named by its identity from here on, and each message
// names the other window by its handle, never by its address.
Window* announce_focus(const FocusMove& m, Window* w) {
    if (m.moved) {
        if (m.old_id)
            detail::send_to(m.old, *m.old_id, WM_KILLFOCUS, handle_param(m.new_handle), 0);
        if (m.new_id) detail::send_to(w, *m.new_id, WM_SETFOCUS, handle_param(m.old_handle), 0);
    }
    // Only a window of the caller's own may be read after this.
    return m.old_id && m.old_id->thread_id == current_thread_id() ? m.old : nullptr;
}
}  // namespace

Window* set_focus(Window* w) {
    FocusMove m;
    {
        Lock lock(detail::tree_lock());
        // A window that is not live is refused; nullptr is allowed and clears the focus.
        if (w && !is_window(w)) return nullptr;
        m = take_focus(w);
    }
    return announce_focus(m, w);
}

Window* set_focus(WindowHandle h) {
    FocusMove m;
    Window* w = nullptr;
    {
        Lock lock(detail::tree_lock());
        w = live_window(h);
        // A handle that names no live window leaves the focus as it was.
        if (!w) return nullptr;
        m = take_focus(w);
    }
    return announce_focus(m, w);
}

Window* focus_window() {
    Lock lock(detail::tree_lock());
    return tree().focus;
}

WindowHandle focus_handle() {
    Lock lock(detail::tree_lock());
    return live_handle(tree().focus);
}

bool focus_within(const Window* w) {
    Lock lock(detail::tree_lock());
    const Window* f = tree().focus;
    return f && w && (f == w || f->is_descendant_of(w));
}

Window* set_capture(Window* w) {
    Window* old;
    WindowHandle taker = kNoWindow;
    {
        Lock lock(detail::tree_lock());
        old = tree().capture;
        // A null or dead window clears the capture.
        tree().capture = is_window(w) ? w : nullptr;
        taker = live_handle(tree().capture);
    }
    // The window that lost the capture is told the taker's handle.
    if (old && old != w && is_window(old)) {
        send_message(old, WM_CAPTURECHANGED, 0, static_cast<intptr_t>(handle_param(taker)));
    }
    return old;
}

void release_capture() {
    set_capture(nullptr);
}

Window* capture_window() {
    Lock lock(detail::tree_lock());
    return tree().capture;
}

std::vector<Rect> visible_rects(const Window* w, bool whole_window) {
    Lock lock(detail::tree_lock());
    if (!is_window(w) || !w->is_visible()) return {};
    // whole_window takes the frame including the caption; otherwise the client area in screen
    // coordinates.
    Rect area = whole_window ? w->screen_rect()
                             : Rect::from_size(w->client_origin(), w->client_rect().size());
    // Ancestors clip to their client areas.
    for (const Window* a = w->parent(); a; a = a->parent()) {
        area = area.intersect(Rect::from_size(a->client_origin(), a->client_rect().size()));
    }
    // Nothing outside the screen counts as visible.
    area = area.intersect({0, 0, kScreenWidth, kScreenHeight});
    std::vector<Rect> rects;
    if (!area.empty()) rects.push_back(area);
    // Its own children cut it.
    for (const Window* child : WindowTree::children(w))
        if (child->is_visible()) subtract(rects, child->screen_rect());
    // Windows above this one and above each ancestor cut it.
    for (const Window* cur = w; cur && !rects.empty(); cur = cur->parent()) {
        const auto& sibs = cur->parent() ? WindowTree::children(cur->parent()) : tree().top_levels;
        auto it = std::find(sibs.begin(), sibs.end(), cur);
        if (it == sibs.end()) continue;
        for (++it; it != sibs.end(); ++it) {
            if ((*it)->is_visible()) subtract(rects, (*it)->screen_rect());
        }
    }
    return rects;
}

}  // namespace plat
