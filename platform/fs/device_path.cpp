#include "platform/fs/device_path.h"

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/kernel/device_root.h"
#include "platform/kernel/errors.h"
#include "platform/kernel/last_error.h"
#include "platform/text/utf.h"

namespace plat {

namespace {

namespace fs = std::filesystem;

bool split_segments(std::u16string_view path, std::vector<std::u16string>& out) {
    if (!path.empty() && path.front() == u'/') return false;  // a host path
    std::u16string segment;
    auto flush = [&]() -> bool {
        if (segment.empty() || segment == u".") {
            segment.clear();
            return true;
        }
        if (segment == u".." || segment.find(u':') != std::u16string::npos ||
            segment.find(u'\0') != std::u16string::npos) {
            return false;
        }
        // Trailing dots and spaces name the same entry on the instrument.
        while (!segment.empty() && (segment.back() == u' ' || segment.back() == u'.'))
            segment.pop_back();
        if (segment.empty()) return false;
        out.push_back(std::move(segment));
        segment.clear();
        return true;
    };
    for (char16_t c : path) {
        if (c == u'\\' || c == u'/') {
            if (!flush()) return false;
        } else {
            segment += c;
        }
    }
    return flush();
}

constexpr int kMaxLinks = 40;  // as the host allows in one path

// `path` with every symbolic link of its existing part followed, a link
// that leads nowhere included (what it names takes its place, so that a
// file made through it is judged where it would be made); nothing for a
// link loop or a path that cannot be looked at.
std::optional<fs::path> real_path(const fs::path& path, int links = 0) {
    if (links > kMaxLinks) return std::nullopt;
    std::error_code ec;
    const fs::path real = fs::weakly_canonical(path, ec);
    if (ec) return std::nullopt;
    // The canonical part holds no link; the first part past it that is
    // missing may be a link to nowhere.
    fs::path prefix;
    for (auto it = real.begin(); it != real.end(); ++it) {
        prefix /= *it;
        struct stat st {};
        if (::stat(prefix.c_str(), &st) == 0) continue;
        if (::lstat(prefix.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return real;
        fs::path target = fs::read_symlink(prefix, ec);
        if (ec) return std::nullopt;
        if (target.is_relative()) target = prefix.parent_path() / target;
        for (++it; it != real.end(); ++it) target /= *it;
        return real_path(target, links + 1);
    }
    return real;
}

// Whether `path`, with every symbolic link of its existing part followed
// (one that leads nowhere too), stays below the device root: a link that
// leads out of the root is as if the path did not exist.
bool inside_root(const fs::path& path, const fs::path& root) {
    std::error_code ec;
    const fs::path real_root = fs::weakly_canonical(root, ec);
    if (ec) return true;  // no root to compare with: nothing can lead out of it
    const auto real = real_path(path);
    if (!real) return false;
    auto r = real_root.begin();
    auto p = real->begin();
    for (; r != real_root.end(); ++r, ++p) {
        if (r->empty()) continue;  // a trailing separator of the root
        if (p == real->end() || *p != *r) return false;
    }
    return true;
}

// The host path below the root; with `follow_last` false a link at the last
// segment counts as an entry of its folder, wherever it leads.
std::optional<fs::path> resolve(std::u16string_view instrument_path, bool follow_last) {
    std::vector<std::u16string> segments;
    if (!split_segments(instrument_path, segments)) {
        set_last_error(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    const fs::path root = device_root();
    fs::path result = root;
    bool resolving = true;
    for (const auto& segment : segments) {
        std::string name = to_utf8(segment);
        if (resolving) {
            std::error_code ec;
            if (fs::exists(result / name, ec)) {
                result /= name;
                continue;
            }
            bool found = false;
            for (fs::directory_iterator it(result, ec), end; !ec && it != end; it.increment(ec)) {
                const std::string entry = it->path().filename().string();
                if (equals_ignore_case(std::string_view(entry), std::string_view(name))) {
                    name = entry;
                    found = true;
                    break;
                }
            }
            resolving = found;
        }
        result /= name;
    }
    const bool inside = follow_last || segments.empty() ? inside_root(result, root)
                                                        : inside_root(result.parent_path(), root);
    if (!inside) {
        set_last_error(ERROR_PATH_NOT_FOUND);
        return std::nullopt;
    }
    return result;
}

}  // namespace

std::optional<fs::path> host_path(std::u16string_view instrument_path) {
    return resolve(instrument_path, true);
}

std::optional<fs::path> host_entry_path(std::u16string_view instrument_path) {
    return resolve(instrument_path, false);
}

std::optional<fs::path> host_path(std::string_view instrument_path_utf8) {
    return host_path(from_utf8(instrument_path_utf8));
}

bool inside_device_root(const fs::path& host) {
    return inside_root(host, device_root());
}

bool inside_folder(const fs::path& host, const fs::path& folder) {
    return inside_root(host, folder);
}

std::optional<fs::path> folder_leading_out(const fs::path& host) {
    const fs::path root = device_root();
    const fs::path below = host.lexically_relative(root);
    if (below.empty() || *below.begin() == ".." || below.is_absolute()) return std::nullopt;
    // Only a link among the folders can lead out: a path without one costs
    // a look at each folder and no more.
    fs::path folder = root;
    std::vector<fs::path> linked;
    for (auto it = below.begin(); it != below.end() && std::next(it) != below.end(); ++it) {
        folder /= *it;
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0) break;
        if (S_ISLNK(st.st_mode)) linked.push_back(folder);
    }
    for (const fs::path& link : linked)
        if (!inside_root(link, root)) return link;
    return std::nullopt;
}

std::optional<fs::path> own_folder_leading_out() {
    for (const char* folder : {kRunFolder, kSpoolFolder}) {
        // A name in the folder: every folder above it is looked at.
        if (auto out = folder_leading_out(device_root() / folder / "-")) return out;
    }
    return std::nullopt;
}

}  // namespace plat
