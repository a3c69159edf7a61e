// The program `celvane` started again and again as its own process, headless
// on the virtual clock, two runs at a time so that they load each other: the
// spectrum analyzer sweeps continuously while keys switch a limit line on and
// move it. Every run ends, by its script's `quit` or by SIGTERM in the middle
// of the sweeping, with the status of a clean exit and the line it switched
// on saved in its backup setup. A run that does not end is killed by a
// generous watchdog and fails the check by name: the watchdog only catches a
// hang, it never measures speed.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/app_test_support.h"

extern char** environ;

using namespace app_test;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Long enough for a sanitizer build on a loaded machine; a run still going
// after this is hung.
constexpr auto kWatchdog = std::chrono::seconds(180);

// Keys as the user presses them while the board sweeps: the marker menu, the
// threshold page, the upper line selected and switched on, then moved up and
// down; the screen shot once the keys are taken.
std::string SweepAndKeys(const fs::path& shot) {
    return "wait 300\n"
           "key shift+F5\nkey F8\nkey F1\nkey F2\n"
           "wait 200\nkey UP\nwait 200\nkey DOWN\nkey DOWN\nwait 300\n"
           "shot " +
           shot.string() + "\n";
}

// One program run on its own device root.
class ProgramRun {
  public:
    enum class Ending { kQuit, kTerminate };

    ProgramRun(const fs::path& root, Ending ending, int number)
        : root_(root), ending_(ending), number_(number) {
        shot_ = root_ / "sweeping.png";
        fs::remove(shot_);
        // Each run starts from the factory setup; its exit saves the line it
        // switched on.
        backup_ = root_ / "FlashFX Disk" / "My Setups" / "Backup" / "Backup SA.tws";
        fs::remove(backup_);
        const fs::path script = root_ / "script.txt";
        // A terminated run would go on sweeping for a hundred virtual minutes.
        std::ofstream(script) << SweepAndKeys(shot_)
                              << (ending_ == Ending::kQuit ? "quit\n" : "wait 6000000\nquit\n");
        const std::string bin = (BinDir() / "celvane").string();
        const std::vector<std::string> args = {bin,         "--root",   root_.string(),
                                               "--display", "headless", "--clock",
                                               "virtual",   "--script", script.string()};
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawn(&pid_, bin.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        deadline_ = Clock::now() + kWatchdog;
    }
    ~ProgramRun() {
        if (pid_ > 0 && !status_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    // Waits for the run's end (sending SIGTERM once its keys are taken, when
    // that is how it ends); an empty string when it ended with status 0,
    // else what went wrong.
    std::string Finish() {
        if (pid_ <= 0) return Name() + ": the program could not be started";
        if (ending_ == Ending::kTerminate) {
            while (!fs::exists(shot_) && !Ended()) {
                if (Clock::now() > deadline_) return Hung("before its keys were taken");
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            if (status_) return Name() + ": ended before SIGTERM" + Status();
            ::kill(pid_, SIGTERM);
        }
        while (!Ended()) {
            if (Clock::now() > deadline_)
                return Hung(ending_ == Ending::kTerminate ? "after SIGTERM" : "before its quit");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!fs::exists(shot_)) return Name() + ": ended without taking its keys" + Status();
        if (!WIFEXITED(*status_) || WEXITSTATUS(*status_) != 0) return Name() + Status();
        return LineSaved() ? "" : Name() + ": the backup setup does not hold the line switched on";
    }

  private:
    // The backup setup the exit wrote holds the upper limit line on.
    bool LineSaved() const {
        std::ifstream in(backup_);
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        return text.find("<upper limit state = 001>") != std::string::npos;
    }
    bool Ended() {
        int status = 0;
        if (!status_ && ::waitpid(pid_, &status, WNOHANG) == pid_) status_ = status;
        return status_.has_value();
    }
    std::string Name() const {
        return "run " + std::to_string(number_) +
               (ending_ == Ending::kQuit ? " (quit)" : " (SIGTERM while sweeping)");
    }
    std::string Status() const {
        if (!status_) return "";
        if (WIFSIGNALED(*status_))
            return ": killed by signal " + std::to_string(WTERMSIG(*status_));
        return ": exit status " + std::to_string(WEXITSTATUS(*status_));
    }
    std::string Hung(const std::string& when) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        status_ = status;
        return Name() + ": hung " + when + "; killed by the watchdog after " +
               std::to_string(kWatchdog.count()) + " s";
    }

    fs::path root_;
    fs::path shot_;
    fs::path backup_;
    Ending ending_;
    int number_;
    pid_t pid_ = -1;
    Clock::time_point deadline_;
    std::optional<int> status_;
};

// The number of runs: 40 in the suite (about 16 s on two cores; a hang in
// one run of twenty shows in 87 suites of 100), or CELVANE_REPEATED_RUNS
// for the long loop (bench/repeated-runs runs 200).
int RunCount() {
    const char* env = std::getenv("CELVANE_REPEATED_RUNS");
    const int n = env ? std::atoi(env) : 0;
    return n > 0 ? n : 40;
}

TEST(RepeatedRuns, SweepsWithALimitLineAndKeysNeverHangAndSigtermEndsCleanly) {
    std::array<DeviceRoot, 2> roots{DeviceRoot("celvane-runs-a"), DeviceRoot("celvane-runs-b")};
    for (const DeviceRoot& root : roots) {
        ASSERT_EQ(MakeDeviceImage(root.path()), 0);
        // Every run starts on the spectrum analyzer.
        root.Write("FlashFX Disk/System/mode.txt", "2");
    }
    const int count = RunCount();
    int failures = 0;
    for (int first = 0; first < count && failures == 0; first += 2) {
        std::vector<std::unique_ptr<ProgramRun>> pair;
        for (int i = 0; i < 2 && first + i < count; ++i) {
            const int n = first + i;
            // Of each pair one quits and one is terminated, alternating slots.
            const bool quit = (n + first / 2) % 2 == 0;
            pair.push_back(std::make_unique<ProgramRun>(
                roots[i].path(), quit ? ProgramRun::Ending::kQuit : ProgramRun::Ending::kTerminate,
                n + 1));
        }
        for (auto& run : pair) {
            const std::string fault = run->Finish();
            if (!fault.empty()) {
                ADD_FAILURE() << fault;
                ++failures;
            }
        }
    }
}

}  // namespace
