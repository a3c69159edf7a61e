// Linked into every test program: the program tests' device roots share the
// build's device image's programs, libraries and fonts by hard links, so a
// test that writes such a file in place or changes its permissions (rather
// than replacing it) changes the image for every later test. A test after
// which a file of the image changed fails the program, naming the test and
// the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>
#include <string>
#include <system_error>
#include <tuple>

namespace {

// What a file's writes change: its content's length, its time of last
// change, its permissions, and (if replaced) which file the name is.
using Identity = std::tuple<off_t, long long, long long, mode_t, ino_t>;

std::map<std::string, Identity> snapshot(const std::filesystem::path& image) {
    std::map<std::string, Identity> files;
    std::error_code ec;
    for (std::filesystem::recursive_directory_iterator it(image, ec), end; !ec && it != end;
         it.increment(ec)) {
        struct stat st {};
        if (::lstat(it->path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        files[it->path().string()] = {st.st_size, static_cast<long long>(st.st_mtim.tv_sec),
                                      static_cast<long long>(st.st_mtim.tv_nsec), st.st_mode,
                                      st.st_ino};
    }
    return files;
}

class DeviceImageCheck : public ::testing::EmptyTestEventListener {
  public:
    DeviceImageCheck() : before_(snapshot(CELVANE_DEVICE_IMAGE_DIR)) {}

    void OnTestEnd(const ::testing::TestInfo& info) override {
        auto now = snapshot(CELVANE_DEVICE_IMAGE_DIR);
        for (const auto& [file, identity] : before_) {
            auto it = now.find(file);
            if (it == now.end() || it->second != identity)
                failures_ += std::string(info.test_suite_name()) + "." + info.name() +
                             ": the build's device image file " + file +
                             (it == now.end() ? " is gone" : " changed") +
                             " (a root's file linked to it was written in place)\n";
        }
        before_ = std::move(now);
    }

    const std::string& failures() const { return failures_; }

  private:
    std::map<std::string, Identity> before_;
    std::string failures_;
};

DeviceImageCheck* g_check = nullptr;

class DeviceImageVerdict : public ::testing::Environment {
  public:
    void TearDown() override {
        if (g_check && !g_check->failures().empty()) ADD_FAILURE() << g_check->failures();
    }
};

const bool g_installed = [] {
    g_check = new DeviceImageCheck;
    ::testing::UnitTest::GetInstance()->listeners().Append(g_check);
    ::testing::AddGlobalTestEnvironment(new DeviceImageVerdict);
    return true;
}();

}  // namespace
