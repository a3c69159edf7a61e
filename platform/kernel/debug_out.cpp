#include "platform/kernel/debug_out.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/fs/device_path.h"
#include "platform/fs/host_io.h"
#include "platform/kernel/clock.h"
#include "platform/kernel/thread.h"

namespace plat {

namespace {
struct Sinks {
    std::mutex lock;
    int next_id = 0;
    std::map<int, std::vector<std::string>> captures;
};
Sinks& sinks() {
    static Sinks s;
    return s;
}
std::atomic<bool> g_to_stderr{true};

// Where the debug lines go: the file CELVANE_DEBUG_LOG names, opened once
// for appending, else stderr. Each line is one write, so that the lines of
// the system's programs in one file do not mix. The open never waits: a
// named pipe without a reader fails at once.
int open_named_log(const char* file) {
    const int fd = ::open(file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
    if (fd < 0) return -1;
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return fd;
}

// The log a program chose for itself (-1 for none); it stays open to the end.
// A rotation puts the new file on the same descriptor number.
std::atomic<int> g_chosen_fd{-1};

// The chosen log's name, and the one rotation at a time.
struct ChosenLog {
    std::mutex lock;
    std::string file;  // guarded by lock
};
ChosenLog& chosen_log() {
    static ChosenLog log;
    return log;
}

int debug_fd() {
    static const int fd = [] {
        const char* file = std::getenv(kDebugLogVariable);
        if (!file || !*file) return STDERR_FILENO;
        const int f = open_named_log(file);
        return f >= 0 ? f : STDERR_FILENO;
    }();
    const int chosen = g_chosen_fd.load(std::memory_order_acquire);
    return chosen >= 0 ? chosen : fd;
}

// Opens the log file of the device root for appending: only a regular file
// below the device root, without waiting (a pipe or a device at its name is
// refused at once, and so is a link that leads out of the root); made when
// missing. -1 with errno set.
int open_root_log(const std::string& file) {
    int fd = detail::open_regular_file(AT_FDCWD, file.c_str(), O_WRONLY | O_APPEND);
    // Made anew only where nothing stands: a link leading nowhere is not
    // followed to make its target.
    if (fd < 0 && errno == ENOENT)
        fd = detail::open_regular_file(AT_FDCWD, file.c_str(),
                                       O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW);
    if (fd < 0) return -1;
    std::error_code ec;
    const auto opened = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    if (ec || !inside_device_root(opened)) {
        ::close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

off_t file_size(int fd) {
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? st.st_size : 0;
}

// Moves a chosen log that outgrew kDebugLogLimit to its one previous file
// ("<file>.1", replacing the one before) and goes on in a new file on the
// same descriptor, so that lines on their way land in one or the other.
void rotate_if_full(int fd) {
    if (file_size(fd) <= static_cast<off_t>(kDebugLogLimit)) return;
    ChosenLog& log = chosen_log();
    std::unique_lock guard(log.lock, std::try_to_lock);
    // Another thread rotates it now.
    if (!guard.owns_lock() || file_size(fd) <= static_cast<off_t>(kDebugLogLimit)) return;
    const std::string previous = log.file + ".1";
    if (::rename(log.file.c_str(), previous.c_str()) != 0) {
        // The previous file's place is taken (a folder stands there): the
        // log starts over in its own file, which says so as its first line.
        const int err = errno;
        if (::ftruncate(fd, 0) != 0) return;
        const std::string line = debug_prefix() + "The log " + log.file + " cannot become " +
                                 previous + " (" + std::strerror(err) +
                                 "): it started over at its limit\n";
        (void)!::write(fd, line.data(), line.size());
        return;
    }
    const int fresh = open_root_log(log.file);
    if (fresh < 0) return;
    ::dup2(fresh, fd);
    ::close(fresh);
}

}  // namespace

bool use_debug_log(const std::string& file) {
    if (const char* named = std::getenv(kDebugLogVariable); named && *named) return true;
    const int f = open_root_log(file);
    if (f < 0) return false;
    {
        ChosenLog& log = chosen_log();
        const std::lock_guard guard(log.lock);
        log.file = file;
    }
    ::setenv(kDebugLogVariable, file.c_str(), 1);
    // A log chosen before stays open: a line may be on its way to it.
    g_chosen_fd.store(f, std::memory_order_release);
    rotate_if_full(f);
    return true;
}

std::string debug_prefix() {
    const SystemTime t = local_time();
    char buf[64];
    std::snprintf(buf, sizeof buf, "<%02d/%02d %02d:%02d:%02d> %08x ", t.month, t.day, t.hour,
                  t.minute, t.second, current_thread_id());
    return buf;
}

void debug_output(std::string_view text) {
    std::string line = debug_prefix();
    line.append(text);
    if (g_to_stderr.load(std::memory_order_relaxed)) {
        std::string out = line;
        if (out.empty() || out.back() != '\n') out.push_back('\n');
        const int fd = debug_fd();
        if (fd == STDERR_FILENO) std::fflush(stderr);
        (void)!::write(fd, out.data(), out.size());
        if (fd == g_chosen_fd.load(std::memory_order_relaxed)) rotate_if_full(fd);
    }
    Sinks& s = sinks();
    std::lock_guard lock(s.lock);
    for (auto& [id, lines] : s.captures) lines.push_back(line);
}

void debug_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    std::string text(n > 0 ? static_cast<size_t>(n) : 0, '\0');
    if (n > 0) std::vsnprintf(text.data(), text.size() + 1, format, args);
    va_end(args);
    debug_output(text);
}

void set_debug_to_stderr(bool enabled) {
    g_to_stderr.store(enabled);
}

DebugCapture::DebugCapture() {
    Sinks& s = sinks();
    std::lock_guard lock(s.lock);
    id_ = s.next_id++;
    s.captures[id_];
}

DebugCapture::~DebugCapture() {
    Sinks& s = sinks();
    std::lock_guard lock(s.lock);
    s.captures.erase(id_);
}

std::vector<std::string> DebugCapture::lines() const {
    Sinks& s = sinks();
    std::lock_guard lock(s.lock);
    return s.captures.at(id_);
}

}  // namespace plat
