#include "sim/sensors/scene_file_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {

namespace {

// What is done at the file's name in its folder: written, its times or
// mode changed, made, removed, or renamed to or from it.
constexpr uint32_t kFolderEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB | IN_CREATE | IN_DELETE |
                                   IN_MOVED_TO | IN_MOVED_FROM | IN_ONLYDIR;
// What is done to the file itself, wherever a link at its name leads.
constexpr uint32_t kFileEvents = IN_CLOSE_WRITE | IN_MODIFY | IN_ATTRIB;

}  // namespace

SceneFileWatch::SceneFileWatch(const std::filesystem::path& file)
    : file_(file), stop_fd_(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    inotify_fd_ = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (inotify_fd_ < 0) return;
    const std::filesystem::path folder = file_.has_parent_path() ? file_.parent_path() : ".";
    folder_watch_ = ::inotify_add_watch(inotify_fd_, folder.c_str(), kFolderEvents);
    if (folder_watch_ < 0) {
        ::close(inotify_fd_);
        inotify_fd_ = -1;
        return;
    }
    watch_file();
}

SceneFileWatch::~SceneFileWatch() {
    if (inotify_fd_ >= 0) ::close(inotify_fd_);
    if (stop_fd_ >= 0) ::close(stop_fd_);
}

void SceneFileWatch::stop() {
    stopped_.store(true);
    const uint64_t one = 1;
    if (stop_fd_ < 0) return;
    while (::write(stop_fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void SceneFileWatch::watch_file() {
    // A name with nothing behind it yet is watched once its folder tells
    // of it; a second watch of the same file is the first one.
    ::inotify_add_watch(inotify_fd_, file_.c_str(), kFileEvents);
}

bool SceneFileWatch::drain() {
    const std::string name = file_.filename().string();
    bool concerns = false;
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(inotify_fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
            inotify_event event;
            std::memcpy(&event, buffer + at, sizeof event);
            const char* event_name = buffer + at + sizeof(inotify_event);
            // Events of the file's own watch carry no name; a lost queue
            // may have held any.
            if (event.wd != folder_watch_ || (event.mask & IN_Q_OVERFLOW) ||
                (event.len > 0 && name == event_name))
                concerns = true;
            at += ssize_t(sizeof(inotify_event) + event.len);
        }
    }
    return concerns;
}

bool SceneFileWatch::wait() {
    // Without a way to be told, or to be woken for the stop, the file is
    // looked at every kLookMs.
    const bool told_all = inotify_fd_ >= 0 && stop_fd_ >= 0;
    for (;;) {
        if (stopped_.load()) return false;
        pollfd fds[2] = {{stop_fd_, POLLIN, 0}, {inotify_fd_, POLLIN, 0}};
        const int ready = ::poll(fds, 2, told_all ? -1 : kLookMs);
        if (stopped_.load()) return false;
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) {
            // Not expected of poll on two descriptors of our own; a look a
            // while later keeps a lasting failure from spinning.
            ::usleep(kLookMs * 1000);
            return !stopped_.load();
        }
        if (ready == 0) return true;
        if (fds[1].revents == 0) continue;
        const bool concerns = drain();
        watch_file();
        if (concerns) return true;
    }
}

}  // namespace sim
