#pragma once
// Internal links between the window tree and the message loop.
#include <cstdint>
#include <mutex>
#include <optional>

#include "platform/gfx/geometry.h"

namespace plat {
class Window;
namespace detail {

// Guards the window tree, focus and capture.
std::recursive_mutex& tree_lock();

// A live window as the tree knows it: the thread that owns it and the number
// the tree gave it at its creation. A window made later at the address of
// one that went gets a number of its own, so a message meant for the window
// that went never reaches the new one.
struct WindowIdentity {
    uint32_t thread_id = 0;
    uint64_t serial = 0;
};
// The identity of `w` while it is live, read under the tree lock: what
// another thread may free at any moment is never read after the lock.
std::optional<WindowIdentity> window_identity(const Window* w);
// Whether `w` is live and still the window numbered `serial`.
bool is_same_window(const Window* w, uint64_t serial);
// Sends to the window `id` names (nothing, answering 0, once it has gone).
intptr_t send_to(Window* w, const WindowIdentity& id, uint32_t msg, uintptr_t wparam,
                 intptr_t lparam);
// Makes thread `tid` look at its windows again (a paint or timer is due).
void wake_ui_thread(uint32_t tid);
// Drops the timers of a window that is going away.
void forget_window_timers(Window* w);
// Takes the messages posted to a window that has left the tree out of the
// queue of its owner, thread `tid`.
void forget_posted_messages(Window* w, uint32_t tid);

// Save-under of CS_SAVEBITS windows. The tree lock is held for each call.
// Keeps the screen under a top-level window that has just been shown.
void save_under(Window* w);
// A window that hides, goes or moves: puts back what it covered and answers
// true when the copy is still true; a stale copy goes back too, and the
// answer is false (the caller exposes the area, so that the windows below
// repaint over it). Either way the copy is dropped.
bool restore_under(Window* w);
// A window is about to paint `screen_area` (WM_PAINT): copies that a window
// above it keeps of that area are no longer true. Drawing outside WM_PAINT
// (live updates) is not followed: it shows again at its next update.
void note_drawing(const Window* w, const Rect& screen_area);

}  // namespace detail
}  // namespace plat
