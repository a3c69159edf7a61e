#include "platform/kernel/process_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/fs/device_path.h"
#include "platform/fs/whole_file.h"
#include "platform/kernel/device_root.h"

namespace plat::detail {

namespace {
// Keeps the lock file's name to characters every host file system takes.
std::string file_name_for(std::string_view name) {
    std::string out;
    for (char c : name) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.';
        out += plain ? c : '_';
    }
    return out + ".lock";
}
}  // namespace

ProcessLock::ProcessLock(std::string_view name) {
    const auto dir = device_root() / kRunFolder;
    const auto path = dir / file_name_for(name);
    // A folder that leads out of the root would lock elsewhere (two roots
    // sharing one lock), and nothing is made there.
    if (const auto out = folder_leading_out(path)) {
        refused_ = path.string() + " is in " + out->string() +
                   ", a folder that leads out of the device root";
        return;
    }
    std::error_code ec;
    std::filesystem::create_directories(dir, ec);
    OwnFile file = open_own_file(path, false);
    if (!file) {
        // Something that is no lock file stands at its name: the lock
        // cannot be taken. Else there is no root to lock in, and the name
        // is only process-wide.
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0) refused_ = path.string() + " " + file.problem;
        return;
    }
    const int fd = file.fd;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        busy_ = errno == EWOULDBLOCK;
        ::close(fd);
        return;
    }
    fd_ = fd;
}

ProcessLock::~ProcessLock() {
    if (fd_ >= 0) ::close(fd_);
}

}  // namespace plat::detail
