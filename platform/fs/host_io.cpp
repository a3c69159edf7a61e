#include "platform/fs/host_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/fs/device_path.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/last_error.h"

namespace plat::detail {

uint32_t error_from_errno(int err) {
    switch (err) {
        case 0:
            return ERROR_SUCCESS;
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return ERROR_ACCESS_DENIED;
        case EEXIST:
            return ERROR_ALREADY_EXISTS;
        case ENOTEMPTY:
            return ERROR_DIR_NOT_EMPTY;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:  // beyond the size a process may write
            return ERROR_DISK_FULL;
        case EMFILE:
        case ENFILE:
            return ERROR_TOO_MANY_OPEN_FILES;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case ENAMETOOLONG:
            return ERROR_INVALID_NAME;
        case EBUSY:
            return ERROR_BUSY;
        case ENOEXEC:
            return ERROR_BAD_EXE_FORMAT;
        case EXDEV:  // a folder of the path leads out of the device root
            return ERROR_PATH_NOT_FOUND;
        case ELOOP:  // a link where a file was to be made, or a link loop
            return ERROR_ACCESS_DENIED;
        default:
            return ERROR_GEN_FAILURE;
    }
}

bool fail_errno() {
    return fail(error_from_errno(errno));
}

bool fail(uint32_t code) {
    set_last_error(code);
    return false;
}

uint32_t missing_entry_error(const std::filesystem::path& host) {
    std::error_code ec;
    return std::filesystem::is_directory(host.parent_path(), ec) ? ERROR_FILE_NOT_FOUND
                                                                 : ERROR_PATH_NOT_FOUND;
}

int open_regular_file(int folder_fd, const char* path, int flags, mode_t mode) {
    // An open that may make, empty or lengthen a file never does so through
    // a link at its name, wherever (or nowhere) the link leads.
    if (flags & (O_CREAT | O_TRUNC | O_APPEND)) flags |= O_NOFOLLOW;
    if (folder_fd == AT_FDCWD && path[0] == '/' && folder_leading_out(path)) {
        errno = EXDEV;
        return -1;
    }
    const int fd = ::openat(folder_fd, path, flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, mode);
    if (fd < 0) {
        // A pipe opened for writing with no reader.
        if (errno == ENXIO) errno = EACCES;
        return -1;
    }
    struct stat st {};
    int err = 0;
    if (::fstat(fd, &st) != 0)
        err = errno;
    else if (S_ISDIR(st.st_mode))
        err = EISDIR;
    else if (!S_ISREG(st.st_mode))
        err = EACCES;
    // O_NONBLOCK stays: reads and writes of a regular file never wait on it.
    if (err == 0) return fd;
    ::close(fd);
    errno = err;
    return -1;
}

namespace {

// Blocks the signals a failed write raises (a reader that left, SIGPIPE; a
// file-size limit, SIGXFSZ) on this thread while it lives, so that the
// write fails with its error instead; takes the ones the writes raised.
class WriteSignalGuard {
  public:
    WriteSignalGuard() {
        sigemptyset(&mask_);
        for (int sig : kSignals) sigaddset(&mask_, sig);
        pthread_sigmask(SIG_BLOCK, &mask_, &old_);
        sigpending(&before_);
    }
    ~WriteSignalGuard() {
        const int saved = errno;
        sigset_t now;
        sigpending(&now);
        for (int sig : kSignals) {
            // One already waiting for someone else stays.
            if (!sigismember(&now, sig) || sigismember(&before_, sig)) continue;
            sigset_t one;
            sigemptyset(&one);
            sigaddset(&one, sig);
            const timespec zero{0, 0};
            (void)sigtimedwait(&one, nullptr, &zero);
        }
        pthread_sigmask(SIG_SETMASK, &old_, nullptr);
        errno = saved;
    }
    WriteSignalGuard(const WriteSignalGuard&) = delete;
    WriteSignalGuard& operator=(const WriteSignalGuard&) = delete;

  private:
    static constexpr int kSignals[] = {SIGPIPE, SIGXFSZ};
    sigset_t mask_{}, old_{}, before_{};
};

// Writes all of `data`, retrying short writes; 0 or the error that ended it.
int write_each_part(int fd, std::span<const std::byte> data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

}  // namespace

bool write_all(int fd, std::span<const std::byte> data) {
    int err = 0;
    {
        const WriteSignalGuard guard;
        err = write_each_part(fd, data);
    }
    if (err == 0) return true;
    errno = err;
    return fail_errno();
}

bool write_all_to_file(int fd, std::span<const std::byte> data) {
    rlimit size_limit{};
    if (::getrlimit(RLIMIT_FSIZE, &size_limit) != 0 || size_limit.rlim_cur != RLIM_INFINITY)
        return write_all(fd, data);
    const int err = write_each_part(fd, data);
    if (err == 0) return true;
    errno = err;
    return fail_errno();
}

}  // namespace plat::detail
