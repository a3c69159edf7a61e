// Preloaded into a program run by a test: appends the path of every file
// the program opens, makes or renames to (as the host sees it, made
// absolute; a rename's new name after "> "), one a line, to the file
// CELVANE_OPEN_RECORD names. The opens
// of the C library's own internals are not seen; every open of the
// program, its libraries and the simulated world it loads is.
#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <string>

namespace {

// Whether this thread is already recording (the record's own write).
thread_local bool t_recording = false;

std::string absolute(int folder_fd, const char* path) {
    if (!path) return {};
    if (path[0] == '/') return path;
    char base[PATH_MAX] = {};
    if (folder_fd == AT_FDCWD) {
        if (!::getcwd(base, sizeof base)) return path;
    } else {
        const std::string link = "/proc/self/fd/" + std::to_string(folder_fd);
        const ssize_t n = ::readlink(link.c_str(), base, sizeof base - 1);
        if (n <= 0) return path;
        base[n] = '\0';
    }
    return std::string(base) + "/" + path;
}

// `mark` begins the line: "" for an open, "> " for the name a rename gives.
void record(int folder_fd, const char* path, const char* mark = "") {
    const char* file = ::getenv("CELVANE_OPEN_RECORD");
    if (!file || !*file || t_recording) return;
    t_recording = true;
    const std::string line = mark + absolute(folder_fd, path) + "\n";
    // The system call itself: the record's own open is not recorded.
    const int fd = static_cast<int>(
        ::syscall(SYS_openat, AT_FDCWD, file, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644));
    if (fd >= 0) {
        (void)!::write(fd, line.data(), line.size());
        ::close(fd);
    }
    t_recording = false;
}

template <typename F>
F next(const char* name) {
    return reinterpret_cast<F>(::dlsym(RTLD_NEXT, name));
}

mode_t mode_of(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? va_arg(args, mode_t) : 0;
}

}  // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    record(AT_FDCWD, path);
    static const auto real = next<int (*)(const char*, int, ...)>("open");
    return real(path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    record(AT_FDCWD, path);
    static const auto real = next<int (*)(const char*, int, ...)>("open64");
    return real(path, flags, mode);
}

int openat(int folder_fd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    record(folder_fd, path);
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat");
    return real(folder_fd, path, flags, mode);
}

int openat64(int folder_fd, const char* path, int flags, ...) {
    va_list args;
    va_start(args, flags);
    const mode_t mode = mode_of(flags, args);
    va_end(args);
    record(folder_fd, path);
    static const auto real = next<int (*)(int, const char*, int, ...)>("openat64");
    return real(folder_fd, path, flags, mode);
}

FILE* fopen(const char* path, const char* how) {
    record(AT_FDCWD, path);
    static const auto real = next<FILE* (*)(const char*, const char*)>("fopen");
    return real(path, how);
}

FILE* fopen64(const char* path, const char* how) {
    record(AT_FDCWD, path);
    static const auto real = next<FILE* (*)(const char*, const char*)>("fopen64");
    return real(path, how);
}

int rename(const char* from, const char* to) {
    record(AT_FDCWD, to, "> ");
    static const auto real = next<int (*)(const char*, const char*)>("rename");
    return real(from, to);
}

int renameat(int from_fd, const char* from, int to_fd, const char* to) {
    record(to_fd, to, "> ");
    static const auto real = next<int (*)(int, const char*, int, const char*)>("renameat");
    return real(from_fd, from, to_fd, to);
}

}  // extern "C"
