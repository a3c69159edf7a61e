#pragma once
// Shared by the platform's storage tests: a fresh device root in the
// temporary folder for one test (removed after it), file contents, and the
// build's program folder.
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>

#include "platform/kernel/device_root.h"

namespace celvane_test {

inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class TempRoot {
  public:
    explicit TempRoot(const std::string& tag) {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                (tag + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_ / "FlashFX Disk" / "System");
        std::filesystem::create_directories(path_ / "Windows");
        plat::set_device_root(path_);
    }
    ~TempRoot() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    // Files below the root, by their host path relative to it.
    std::string Read(const std::filesystem::path& rel) const { return slurp(path_ / rel); }
    void Write(const std::filesystem::path& rel, const std::string& text) const {
        std::ofstream(path_ / rel, std::ios::binary) << text;
    }
    bool Exists(const std::filesystem::path& rel) const {
        return std::filesystem::exists(path_ / rel);
    }

  private:
    std::filesystem::path path_;
};

// Where the build put its programs and libraries (the test runner says).
inline std::filesystem::path build_bin() {
    const char* bin = std::getenv("CELVANE_BUILD_BIN");
    return std::filesystem::path(bin ? bin : ".");
}

// Puts a copy of `from` at `to` in place of the file there, which is
// unlinked first: a root's file may be a link to the build's device image
// (see copy_device_image), which writing through it would change for every
// test. Throws as std::filesystem::copy_file does.
inline void replace_file(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::error_code ignored;
    std::filesystem::remove(to, ignored);
    std::filesystem::copy_file(from, to);
}

// The files of the device image a root shares with it rather than copies:
// programs, libraries and fonts, most of the image's bytes, which the
// programs only read and replace whole (a copy is renamed over them).
// Everything else (settings, lists, sounds, the registry and its lock) may be
// rewritten in place, and every root has its own copy.
inline bool shared_with_device_image(const std::filesystem::path& file) {
    const std::string ext = file.extension().string();
    return ext == ".dll" || ext == ".exe" || ext == ".ttf";
}

#ifdef CELVANE_DEVICE_IMAGE_DIR
// Lays out `root` as a fresh device root: a copy of the device image the
// build laid out once with the image builder (as `make run` lays out its
// root), whose programs, libraries and fonts are hard links to the image's
// own files (a copy where no link can be made). Files already in the root
// stay. Answers an empty string, or why the copy could not be made.
inline std::string copy_device_image(const std::filesystem::path& root) {
    namespace fs = std::filesystem;
    const fs::path image = CELVANE_DEVICE_IMAGE_DIR;
    if (!fs::is_directory(image / "FlashFX Disk"))
        return "the build's device image " + image.string() +
               " is missing: build the target device-image";
    std::error_code ec;
    fs::create_directories(root, ec);
    for (fs::recursive_directory_iterator it(image, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::path to = root / it->path().lexically_relative(image);
        if (it->is_directory(ec)) {
            fs::create_directories(to, ec);
            continue;
        }
        if (fs::exists(fs::symlink_status(to, ec))) continue;
        ec.clear();
        if (shared_with_device_image(it->path())) {
            fs::create_hard_link(it->path(), to, ec);
            if (!ec) continue;
            ec.clear();
        }
        fs::copy_file(it->path(), to, ec);
    }
    return ec ? "cannot copy the device image to " + root.string() + ": " + ec.message()
              : std::string();
}
#endif

}  // namespace celvane_test
