// The program's end and start on its device root: `celvane` runs headless on
// a fresh device root, opens a dialog or popup of a screen by keys and is
// told to quit while it stands, every such end clean (status 0); a start
// clears what saves killed part-way left, also of saves killed by the test.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "app/tests/app_test_support.h"
#include "app/tests/specan_screen.h"

using namespace app_test;

namespace {

using namespace specan_screen;

struct QuitCase {
    const char* name;
    const char* mode;  // mode.txt: 1 network analyzer, 2 spectrum analyzer
    const char* keys;  // after the start, one key a line
};
// The case by its name, in the test list and in failure messages.
void PrintTo(const QuitCase& c, std::ostream* os) {
    *os << c.name;
}

// Each opens one dialog or popup and leaves it open.
constexpr QuitCase kQuitCases[] = {
    {"SetupManagerList", "2", "key F20\n"},
    {"SetupManagerLabelAndSave", "2", "key F20\nkey F2\n"},
    {"SetupManagerView", "2", "key F20\nkey F6\n"},
    {"SetupManagerLabelAndSaveVna", "1", "key F20\nkey F2\n"},
    {"SetupManagerViewVna", "1", "key F20\nkey F6\n"},
    {"TraceLabelAndSave", "2", "wait 3000\nkey F18\nkey F2\n"},
    {"TraceRecallList", "2", "key F18\nkey F4\n"},
    {"TraceQuickSaveMessage", "2", "key F18\nkey F1\n"},
    {"TraceLabelAndSaveVna", "1", "wait 3000\nkey F18\nkey F2\n"},
    {"TraceRecallListVna", "1", "key F18\nkey F4\n"},
    {"ModeSelection", "2", "key F19\n"},
    {"ModeSelectionList", "2", "key F19\nkey F14\n"},
    {"Calibration", "1", "key F14\nkey F1\n"},
};

class QuitWithDialog : public ::testing::TestWithParam<QuitCase> {};

TEST_P(QuitWithDialog, EndsCleanly) {
    const QuitCase& c = GetParam();
    DeviceRoot root(std::string("celvane-quit-") + c.name);
    ASSERT_TRUE(MakeRoot(root.path(), R"({"receiver": {"noise_variation": false}})", c.mode));
    const fs::path script = root.path() / "quit.txt";
    std::ofstream(script) << "wait 2000\n" << c.keys << "wait 300\nquit\n";
    const std::string cmd = Quote(BinDir() / "celvane") + " --root " + Quote(root.path()) +
                            " --display headless --script " + Quote(script) + " >/dev/null 2>&1";
    EXPECT_EQ(Shell(cmd), 0) << c.keys;
}

INSTANTIATE_TEST_SUITE_P(Dialogs, QuitWithDialog, ::testing::ValuesIn(kQuitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A screen image whose save was killed left its temporary file beside the
// pictures (named by the saving process, which is gone); the next start
// removes it and keeps the pictures.
TEST(StartAfterAKill, RemovesTheTemporariesOfKilledSaves) {
    DeviceRoot root("celvane-killed-saves");
    ASSERT_TRUE(MakeRoot(root.path(), R"({"receiver": {"noise_variation": false}})", "2"));
    const fs::path pictures = root.path() / "FlashFX Disk" / "My Pictures";
    fs::create_directories(pictures);
    // No process has an id this high (the kernel's limit is 4194304).
    const fs::path left = pictures / ".Screen003.bmp.tmp-999999999-Ab12Cd";
    std::ofstream(left) << "half an image";
    std::ofstream(pictures / "Screen002.bmp") << "a picture";
    const fs::path script = root.path() / "quit.txt";
    std::ofstream(script) << "wait 500\nquit\n";
    const std::string cmd = Quote(BinDir() / "celvane") + " --root " + Quote(root.path()) +
                            " --display headless --script " + Quote(script) + " >/dev/null 2>&1";
    ASSERT_EQ(Shell(cmd), 0);
    EXPECT_FALSE(fs::exists(left));
    EXPECT_TRUE(fs::exists(pictures / "Screen002.bmp"));
}

// The temporary files of screen-image saves in a folder.
std::vector<std::string> ImageTemporaries(const fs::path& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) {
        const std::string name = e.path().filename().string();
        if (name.rfind(".Screen", 0) == 0 && name.find(".bmp.tmp-") != std::string::npos)
            out.push_back(name);
    }
    return out;
}

// Starts the program on `root` with its script read from `script`, output
// discarded; the child's id.
pid_t StartDetached(const fs::path& root, const fs::path& script) {
    const std::string bin = (BinDir() / "celvane").string();
    const std::string root_text = root.string(), script_text = script.string();
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(bin.c_str(), bin.c_str(), "--root", root_text.c_str(), "--display", "headless",
            "--clock", "virtual", "--script", script_text.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
}

// The program is killed (SIGKILL) while it saves screen images, each time
// the moment a save's temporary file appears in the pictures folder; after
// the next start no temporary of those saves is left, and the pictures the
// killed runs completed are kept.
TEST(StartAfterAKill, NoTemporaryOfAKilledScreenImageSaveOutlivesTheNextStart) {
    DeviceRoot root("celvane-kill-loop");
    ASSERT_TRUE(MakeRoot(root.path(), R"({"receiver": {"noise_variation": false}})", "2"));
    const fs::path pictures = root.path() / "FlashFX Disk" / "My Pictures";
    fs::create_directories(pictures);
    // File menu, screen image page, then quick save of the screen again and
    // again.
    const fs::path saves = root.path() / "saves.txt";
    {
        std::ofstream script(saves);
        script << "wait 1000\nkey shift+F6\nkey F6\n";
        for (int i = 0; i < 200; ++i) script << "key F1\nwait 50\n";
        script << "quit\n";
    }
    constexpr int kKills = 4;
    int left_by_kills = 0;
    for (int i = 0; i < kKills; ++i) {
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        ASSERT_GE(::inotify_add_watch(watch, pictures.c_str(), IN_CREATE), 0);
        const pid_t program = StartDetached(root.path(), saves);
        ASSERT_GT(program, 0);
        bool killed = false;
        alignas(inotify_event) char buffer[4096];
        while (!killed) {
            pollfd p{watch, POLLIN, 0};
            // Generous: a sanitizer build on a loaded machine starts slowly.
            const int ready = ::poll(&p, 1, 120000);
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) break;
            const ssize_t n = ::read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                const std::string name = event->len ? event->name : "";
                if (!killed && name.rfind(".Screen", 0) == 0 &&
                    name.find(".bmp.tmp-") != std::string::npos) {
                    ::kill(program, SIGKILL);
                    killed = true;
                }
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        ::close(watch);
        if (!killed) ::kill(program, SIGKILL);
        int status = 0;
        ::waitpid(program, &status, 0);
        ASSERT_TRUE(killed) << "no screen image save began in run " << i;
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "run " << i;
        left_by_kills += static_cast<int>(!ImageTemporaries(pictures).empty());
    }
    // The kills caught saves part-way (the save flushes its data before the
    // rename), so the start below has temporaries to remove.
    EXPECT_GT(left_by_kills, 0);
    std::vector<std::string> pictures_before;
    for (const auto& e : fs::directory_iterator(pictures))
        if (e.path().filename().string().rfind("Screen", 0) == 0)
            pictures_before.push_back(e.path().filename().string());

    const fs::path quit = root.path() / "quit.txt";
    std::ofstream(quit) << "wait 500\nquit\n";
    const std::string cmd = Quote(BinDir() / "celvane") + " --root " + Quote(root.path()) +
                            " --display headless --script " + Quote(quit) + " >/dev/null 2>&1";
    ASSERT_EQ(Shell(cmd), 0);
    EXPECT_TRUE(ImageTemporaries(pictures).empty());
    for (const std::string& name : pictures_before)
        EXPECT_TRUE(fs::exists(pictures / name)) << name;
}

}  // namespace
