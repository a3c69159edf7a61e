// The scene file's watch: every way the file is changed on the host ends a
// wait, and the stop ends one that sleeps in another thread.
#include "sim/sensors/scene_file_watch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>

#include "platform/fs/tests/test_support.h"

namespace {

namespace fs = std::filesystem;

// Long enough for any loaded machine; a wait that ends only by it failed.
constexpr auto kHang = std::chrono::seconds(60);

struct ChangeCase {
    const char* name;
    // Changes the scene file `file` (a link to `target` when `linked`).
    std::function<void(const fs::path& file, const fs::path& target)> change;
    bool linked = false;
};
// The case by its name, in the test list and in failure messages.
void PrintTo(const ChangeCase& c, std::ostream* os) {
    *os << c.name;
}

// A wait in a thread of its own. One that has not ended when this goes (a
// failed check) is stopped, so that the test ends instead of hanging.
class WaitInThread {
  public:
    explicit WaitInThread(sim::SceneFileWatch& watch)
        : watch_(watch),
          result_(std::async(std::launch::async, [&watch] { return watch.wait(); })) {}
    ~WaitInThread() {
        if (result_.valid() &&
            result_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
            watch_.stop();
    }
    // Whether the wait ended (by itself, within kHang).
    bool Ended() { return result_.wait_for(kHang) == std::future_status::ready; }
    // What the ended wait returned.
    bool Result() { return result_.get(); }

  private:
    sim::SceneFileWatch& watch_;
    std::future<bool> result_;
};

void Write(const fs::path& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
}

class SceneFileWatchChange : public ::testing::TestWithParam<ChangeCase> {};

TEST_P(SceneFileWatchChange, EndsTheWait) {
    const ChangeCase& c = GetParam();
    celvane_test::TempRoot root("scene-watch");
    const fs::path file = root.path() / "scene.json";
    const fs::path target = root.path() / "Windows" / "elsewhere.json";
    if (c.linked) {
        Write(target, "{}");
        fs::create_symlink(target, file);
    } else {
        Write(file, "{}");
    }
    sim::SceneFileWatch watch(file);
    ASSERT_TRUE(watch.told()) << "the host does not tell of changes here";
    WaitInThread waited(watch);
    c.change(file, target);
    ASSERT_TRUE(waited.Ended());
    EXPECT_TRUE(waited.Result());
}

INSTANTIATE_TEST_SUITE_P(
    Changes, SceneFileWatchChange,
    ::testing::Values(ChangeCase{"RenamedIntoPlace",
                                 [](const fs::path& file, const fs::path&) {
                                     Write(file.string() + ".new",
                                           R"({"peripherals": {"usb": "none"}})");
                                     fs::rename(file.string() + ".new", file);
                                 }},
                      ChangeCase{"WrittenInPlace",
                                 [](const fs::path& file, const fs::path&) {
                                     Write(file, R"({"peripherals": {"usb": "none"}})");
                                 }},
                      ChangeCase{"Removed",
                                 [](const fs::path& file, const fs::path&) { fs::remove(file); }},
                      ChangeCase{"TouchedOnly",
                                 [](const fs::path& file, const fs::path&) {
                                     fs::last_write_time(file, fs::file_time_type::clock::now());
                                 }},
                      ChangeCase{"LinksTargetWritten",
                                 [](const fs::path&, const fs::path& target) {
                                     Write(target, R"({"peripherals": {"usb": "none"}})");
                                 },
                                 true}),
    [](const auto& info) { return std::string(info.param.name); });

// A scene file made after the watch began (none at the start) is told of,
// and so is each later change of it: the watch follows the new file.
TEST(SceneFileWatch, FollowsAFileMadeAndReplacedWhileItWatches) {
    celvane_test::TempRoot root("scene-watch");
    const fs::path file = root.path() / "scene.json";
    sim::SceneFileWatch watch(file);
    ASSERT_TRUE(watch.told());
    for (int round = 0; round < 3; ++round) {
        WaitInThread waited(watch);
        Write(file.string() + ".new", "{\"round\": " + std::to_string(round) + "}");
        fs::rename(file.string() + ".new", file);
        ASSERT_TRUE(waited.Ended()) << "round " << round;
        EXPECT_TRUE(waited.Result());
    }
}

// The stop ends a wait that sleeps in another thread, and every later one.
TEST(SceneFileWatch, TheStopEndsAWaitInAnotherThread) {
    celvane_test::TempRoot root("scene-watch");
    Write(root.path() / "scene.json", "{}");
    sim::SceneFileWatch watch(root.path() / "scene.json");
    WaitInThread waited(watch);
    watch.stop();
    ASSERT_TRUE(waited.Ended());
    EXPECT_FALSE(waited.Result());
    EXPECT_FALSE(watch.wait());
}

}  // namespace
