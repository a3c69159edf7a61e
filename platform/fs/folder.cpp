/*
 * Holds one open descriptor on a host folder below the device root and opens that folder's regular
 * files by bare name through it. open maps the instrument path, opens it as a folder, then checks
 * where the descriptor really points; open_file validates the name and opens it relative to that
 * descriptor, so open must succeed before open_file can.
 */
#include "platform/fs/folder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <utility>

#include "platform/fs/device_path.h"
#include "platform/fs/host_io.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/last_error.h"
#include "platform/text/utf.h"

namespace plat {

Folder::~Folder() {
    if (fd_ >= 0) ::close(fd_);
}

// The source is left holding -1, so its destructor closes nothing and only one object owns the
// descriptor.
Folder::Folder(Folder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

Folder& Folder::operator=(Folder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

Folder Folder::open(std::u16string_view instrument_path) {
    const auto host = host_path(instrument_path);
    if (!host) return Folder();
    // O_DIRECTORY makes a path that names a file fail with ENOTDIR, which is reported like a
    // missing folder.
    const int fd = ::open(host->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        set_last_error(errno == ENOTDIR || errno == ENOENT ? ERROR_PATH_NOT_FOUND
                                                           : detail::error_from_errno(errno));
        return Folder();
    }
    // Wrapped before the check so that an early return closes the descriptor through the
    // destructor.
    Folder folder(fd);
    // The folder opened is the one checked: a link put in its path after
    // the check would be seen here.
    std::error_code ec;
    // The kernel's link for the descriptor gives the folder actually opened.
    const auto opened = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    if (ec || !inside_device_root(opened)) {
        set_last_error(ERROR_PATH_NOT_FOUND);
        return Folder();
    }
    return folder;
}

File Folder::open_file(std::u16string_view name) const {
    if (fd_ < 0) {
        set_last_error(ERROR_INVALID_HANDLE);
        return File();
    }
    // Only a single plain name is accepted: empty, "." or "..", a separator of either kind or an
    // embedded NUL would reach another entry.
    if (name.empty() || name == u"." || name == u".." ||
        name.find_first_of(u"\\/") != std::u16string_view::npos ||
        name.find(u'\0') != std::u16string_view::npos) {
        set_last_error(ERROR_INVALID_NAME);
        return File();
    }
    const int fd = detail::open_regular_file(fd_, to_utf8(name).c_str(), O_RDONLY | O_NOFOLLOW);
    if (fd < 0) {
        // The folder is known to exist, so a missing name is a missing file.
        set_last_error(errno == ENOENT ? ERROR_FILE_NOT_FOUND : detail::error_from_errno(errno));
        return File();
    }
    return File(fd);
}

}  // namespace plat
