#include "platform/fs/whole_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/fs/device_path.h"
#include "platform/fs/host_io.h"

namespace plat {

namespace {

constexpr uint64_t kMegabyte = uint64_t{1} << 20;

// A size in whole megabytes, or in bytes below one.
std::string size_text(uint64_t bytes) {
    if (bytes < kMegabyte) return std::to_string(bytes) + " bytes";
    return std::to_string(bytes / kMegabyte) + " MB";
}

// What stands at `host` when it is not a regular file; empty when that
// cannot be told (it went, or it is a file after all).
std::string entry_kind(const std::filesystem::path& host) {
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) return {};
    if (S_ISDIR(st.st_mode)) return "a folder";
    if (S_ISFIFO(st.st_mode)) return "a named pipe";
    if (S_ISSOCK(st.st_mode)) return "a socket";
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
    return {};
}

WholeFile refused(WholeFile::Status status, uint64_t limit) {
    WholeFile out;
    out.status = status;
    out.limit = limit;
    return out;
}

}  // namespace

std::string WholeFile::problem() const {
    switch (status) {
        case Status::Read:
            return {};
        case Status::Missing:
            return "does not exist";
        case Status::NotAFile:
            return "is " + kind + ", not a file";
        case Status::TooLarge:
            return "is larger than " + size_text(limit) + " (" + size_text(size) + ")";
        case Status::Unreadable:
            return std::string("cannot be read (") + std::strerror(error) + ")";
        case Status::OutsideRoot:
            if (!folder.empty())
                return "is in " + folder + ", a folder that leads out of the device root";
            return "leads out of the device root";
    }
    return {};
}

std::filesystem::path first_free_name(const std::filesystem::path& base) {
    std::error_code ec;
    std::filesystem::path path = base;
    for (int n = 1; std::filesystem::exists(std::filesystem::symlink_status(path, ec)); ++n)
        path = base.string() + "." + std::to_string(n);
    return path;
}

bool keep_aside_unread(const std::filesystem::path& host, uint64_t max_bytes) {
    WholeFile why;
    const int fd = detail::open_regular_file(AT_FDCWD, host.c_str(), O_RDONLY);
    if (fd < 0) {
        // Missing, or no file at all: the save itself answers for those.
        why = detail::whole_file_refused(host, errno, max_bytes);
        if (why.status != WholeFile::Status::Unreadable || why.error != EACCES) return true;
    } else {
        struct stat st {};
        const bool large = ::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > max_bytes;
        ::close(fd);
        if (!large) return true;
        why = refused(WholeFile::Status::TooLarge, max_bytes);
        why.size = static_cast<uint64_t>(st.st_size);
    }
    const std::filesystem::path bad =
        first_free_name(std::filesystem::path(host).replace_extension(".bad"));
    std::error_code ec;
    std::filesystem::rename(host, bad, ec);
    if (ec) {
        std::fprintf(stderr, "celvane: %s %s and cannot be kept aside (%s); it is not saved over\n",
                     host.c_str(), why.problem().c_str(), ec.message().c_str());
        return false;
    }
    std::fprintf(stderr, "celvane: %s %s; kept as %s\n", host.c_str(), why.problem().c_str(),
                 bad.c_str());
    return true;
}

bool keep_aside_unread(std::u16string_view instrument_path, uint64_t max_bytes) {
    const auto host = host_entry_path(instrument_path);
    return !host || keep_aside_unread(*host, max_bytes);
}

namespace detail {

WholeFile whole_file_refused(const std::filesystem::path& host, int err, uint64_t max_bytes) {
    if (err == ENOENT) return refused(WholeFile::Status::Missing, max_bytes);
    if (err == EXDEV) {
        WholeFile out = refused(WholeFile::Status::OutsideRoot, max_bytes);
        if (const auto folder = folder_leading_out(host)) out.folder = folder->string();
        return out;
    }
    WholeFile out = refused(WholeFile::Status::Unreadable, max_bytes);
    out.error = err;
    if (err == EACCES || err == EISDIR) {
        out.kind = entry_kind(host);
        if (!out.kind.empty()) out.status = WholeFile::Status::NotAFile;
    }
    return out;
}

WholeFile read_open_file(int fd, uint64_t max_bytes) {
    WholeFile out = refused(WholeFile::Status::Read, max_bytes);
    struct stat st {};
    if (::fstat(fd, &st) != 0) st.st_size = 0;
    if (static_cast<uint64_t>(st.st_size) > max_bytes) {
        out.status = WholeFile::Status::TooLarge;
        out.size = static_cast<uint64_t>(st.st_size);
        return out;
    }
    out.data.resize(static_cast<size_t>(st.st_size));
    size_t done = 0;
    for (;;) {
        // One byte beyond the limit shows a file that grew meanwhile.
        if (done == out.data.size()) {
            if (done > max_bytes) break;
            out.data.resize(std::min<uint64_t>(max_bytes + 1, done + 65536));
        }
        const ssize_t n =
            ::pread(fd, out.data.data() + done, out.data.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            out.status = WholeFile::Status::Unreadable;
            out.error = errno;
            break;
        }
        if (n == 0) break;
        done += static_cast<size_t>(n);
    }
    out.data.resize(done);
    if (out.status == WholeFile::Status::Read && done > max_bytes) {
        out.status = WholeFile::Status::TooLarge;
        out.size = done;
    }
    if (!out) out.data.clear();
    return out;
}

bool opened_inside(int fd, const std::filesystem::path& root) {
    std::error_code ec;
    const auto opened = std::filesystem::read_symlink("/proc/self/fd/" + std::to_string(fd), ec);
    return !ec && inside_folder(opened, root);
}

WholeFile outside_root(uint64_t max_bytes) {
    return refused(WholeFile::Status::OutsideRoot, max_bytes);
}

}  // namespace detail

WholeFile read_whole_host_file_in(const std::filesystem::path& root,
                                  const std::filesystem::path& host, uint64_t max_bytes) {
    const int fd = detail::open_regular_file(AT_FDCWD, host.c_str(), O_RDONLY);
    if (fd < 0) {
        const int err = errno;
        // A link that leads nowhere is refused as one that leads out would
        // be, when that nowhere lies outside.
        if (err == ENOENT && !inside_folder(host, root)) return detail::outside_root(max_bytes);
        return detail::whole_file_refused(host, err, max_bytes);
    }
    WholeFile out = detail::opened_inside(fd, root) ? detail::read_open_file(fd, max_bytes)
                                                    : detail::outside_root(max_bytes);
    ::close(fd);
    return out;
}

WholeFile read_whole_host_file(const std::filesystem::path& host, uint64_t max_bytes) {
    const int fd = detail::open_regular_file(AT_FDCWD, host.c_str(), O_RDONLY);
    if (fd < 0) return detail::whole_file_refused(host, errno, max_bytes);
    WholeFile out = detail::read_open_file(fd, max_bytes);
    ::close(fd);
    return out;
}

OwnFile open_own_file(const std::filesystem::path& host, bool append) {
    OwnFile out;
    out.fd = detail::open_regular_file(AT_FDCWD, host.c_str(),
                                       O_RDWR | O_CREAT | O_NOFOLLOW | (append ? O_APPEND : 0));
    if (out.fd >= 0) return out;
    const int err = errno;
    struct stat st {};
    if (err != EXDEV &&
        (err == ELOOP || (::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)))) {
        out.problem = "is a link, not a file";
        return out;
    }
    WholeFile why = detail::whole_file_refused(host, err, 0);
    if (why.status == WholeFile::Status::Unreadable)
        out.problem = std::string("cannot be opened (") + std::strerror(err) + ")";
    else
        out.problem = why.problem();
    return out;
}

namespace {

// Why an instrument path has no host file below the root.
WholeFile refused_path(std::u16string_view instrument_path, uint64_t max_bytes) {
    // A link at the name that loops leads nowhere rather than out.
    const auto entry = host_entry_path(instrument_path);
    struct stat st {};
    if (entry && ::stat(entry->c_str(), &st) != 0 && errno == ELOOP)
        return detail::whole_file_refused(*entry, ELOOP, max_bytes);
    return refused(WholeFile::Status::OutsideRoot, max_bytes);
}

}  // namespace

WholeFile read_whole_file(std::u16string_view instrument_path, uint64_t max_bytes) {
    const auto host = host_path(instrument_path);
    if (!host) return refused_path(instrument_path, max_bytes);
    return read_whole_host_file(*host, max_bytes);
}

WholeFile probe_whole_file(std::u16string_view instrument_path, uint64_t max_bytes) {
    const auto host = host_path(instrument_path);
    if (!host) return refused_path(instrument_path, max_bytes);
    const int fd = detail::open_regular_file(AT_FDCWD, host->c_str(), O_RDONLY);
    if (fd < 0) return detail::whole_file_refused(*host, errno, max_bytes);
    WholeFile out = refused(WholeFile::Status::Read, max_bytes);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) > max_bytes) {
        out.status = WholeFile::Status::TooLarge;
        out.size = static_cast<uint64_t>(st.st_size);
    }
    ::close(fd);
    return out;
}

}  // namespace plat
