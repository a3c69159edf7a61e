#pragma once
// Internal: host file descriptor helpers and the platform's error code for a
// host errno.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>

#include <sys/types.h>

namespace plat::detail {

uint32_t error_from_errno(int err);
// Sets the last error from errno and returns false, for one-line failures.
bool fail_errno();
bool fail(uint32_t code);
// The error for a host path that does not exist: ERROR_FILE_NOT_FOUND when
// its folder exists, else ERROR_PATH_NOT_FOUND.
uint32_t missing_entry_error(const std::filesystem::path& host);

// Opens `path` (relative to the folder `folder_fd`, or AT_FDCWD) with the
// openat() `flags` given, and hands back only a regular file: the open
// itself never waits, so a named pipe with nobody at its other end, a
// socket or a device put among the user's files cannot hold the caller.
// A folder fails with EISDIR, any other entry that is not a regular file
// with EACCES. The file handed back keeps O_NONBLOCK, which a regular file's
// reads and writes do not heed: they complete as in blocking mode, and no
// further call per file is spent on clearing it. An open that may make,
// empty or lengthen the file (O_CREAT, O_TRUNC, O_APPEND) refuses a link at
// the name (ELOOP), and a host path below the device root whose folders
// lead out of it is refused (EXDEV). -1 with errno set on failure.
int open_regular_file(int folder_fd, const char* path, int flags, mode_t mode = 0644);

// Writes all of `data`, retrying short writes; false with the last error and
// errno set. A reader that left or a file-size limit fails the write with
// EPIPE or EFBIG; neither signal reaches the program.
bool write_all(int fd, std::span<const std::byte> data);
// write_all to a regular file (`fd` must be one). No reader can leave it,
// so while no file-size limit is set its writes raise no signal and go out
// without write_all's guard, which costs four calls into the system.
bool write_all_to_file(int fd, std::span<const std::byte> data);

}  // namespace plat::detail
