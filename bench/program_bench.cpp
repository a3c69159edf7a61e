// The main program as a user starts it: a separate process on a warm device
// root, headless, on the virtual clock. Beside it a bare process that loads
// the same shared libraries and exits.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "program_run.h"

namespace {

namespace fs = std::filesystem;

using bench_run::StartProgram;

// The folder of the program that is timed: the build's, or another build's
// named by CELVANE_BENCH_PROGRAM_DIR (with its libraries found by
// LD_LIBRARY_PATH), so that two builds are compared in the same minutes.
std::string ProgramDir() {
    const char* other = std::getenv("CELVANE_BENCH_PROGRAM_DIR");
    return other && *other ? other : CELVANE_BIN_DIR;
}

// Waits for a started program; its exit status (-1 when it did not exit).
// `peak_kb` (when given) receives the process's peak resident memory,
// `faults` (when given) its page faults.
int WaitProgram(pid_t pid, long* peak_kb = nullptr, long* faults = nullptr) {
    if (pid < 0) return -1;
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    if (peak_kb) *peak_kb = usage.ru_maxrss;
    if (faults) *faults = usage.ru_minflt + usage.ru_majflt;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a program with its output thrown away; its exit status.
int RunProgram(const std::vector<std::string>& args, long* peak_kb = nullptr,
               long* faults = nullptr) {
    return WaitProgram(StartProgram(args), peak_kb, faults);
}

// A device root copied from the build's device image and run once, so that
// every timed run finds its settings and registry in place. A benchmark
// whose keys change settings the program keeps at its exit runs each time
// on a fresh copy of it (`Fresh`): every run then starts from the same
// screen with the same settings.
class WarmRoot {
  public:
    WarmRoot() {
        std::error_code ec;
        fs::create_directories(base_, ec);
        fs::copy(CELVANE_DEVICE_IMAGE_DIR, path_,
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        ok_ = !ec && Celvane("quit\n") == 0;
    }
    ~WarmRoot() { fs::remove_all(base_); }
    bool ok() const { return ok_; }

    int Celvane(const std::string& script_text, long* peak_kb = nullptr,
                long* faults = nullptr) const {
        return WaitProgram(StartCelvane(script_text), peak_kb, faults);
    }
    // Starts the program on `root` (the warm root itself unless given) with
    // the script; its process id.
    pid_t StartCelvane(const std::string& script_text, const char* clock = "virtual",
                       const fs::path& root = {}) const {
        const fs::path& on = root.empty() ? path_ : root;
        const fs::path script = base_ / "bench-script.txt";
        std::ofstream(script) << script_text;
        return StartProgram({ProgramDir() + "/celvane", "--root", on.string(), "--display",
                             "headless", "--clock", clock, "--script", script.string()});
    }
    // A fresh copy of the warm root that starts on screen `mode`; empty
    // when it could not be made.
    fs::path Fresh(const char* mode) const {
        const fs::path fresh = base_ / "fresh";
        std::error_code ec;
        fs::remove_all(fresh, ec);
        fs::copy(path_, fresh, fs::copy_options::recursive | fs::copy_options::copy_symlinks, ec);
        if (ec) return {};
        std::ofstream(fresh / "FlashFX Disk" / "System" / "mode.txt") << mode << "\n";
        return fresh;
    }
    const fs::path& path() const { return path_; }

  private:
    fs::path base_ = fs::temp_directory_path() / ("program-bench-" + std::to_string(::getpid()));
    fs::path path_ = base_ / "warm";
    bool ok_ = false;
};

WarmRoot& Root() {
    static WarmRoot root;
    return root;
}

// Each run's page faults go in the "faults" counter (its mean over the runs):
// most of a start's cost beyond loading the libraries is memory first touched.
void RunScript(benchmark::State& state, const char* script) {
    if (!Root().ok()) {
        state.SkipWithError("the main program does not start on the bench root");
        return;
    }
    long faults = 0, all_faults = 0;
    for (auto _ : state) {
        if (Root().Celvane(script, nullptr, &faults) != 0)
            state.SkipWithError("the main program failed");
        all_faults += faults;
    }
    state.counters["faults"] =
        benchmark::Counter(double(all_faults), benchmark::Counter::kAvgIterations);
}

// Ten minutes of virtual time: the goal is well under a second of real time.
void BM_HeadlessWaitTenMinutesThenQuit(benchmark::State& state) {
    RunScript(state, "wait 600000\nquit\n");
}

BENCHMARK(BM_HeadlessWaitTenMinutesThenQuit)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

double Least(const std::vector<double>& v) {
    return *std::min_element(v.begin(), v.end());
}
double Most(const std::vector<double>& v) {
    return *std::max_element(v.begin(), v.end());
}

// Start to quit, one run a repetition, 30 repetitions: the minimum, median
// and maximum are reported beside the bare process's (goal: a median within
// five times the bare process's).
void BM_HeadlessStartToQuit(benchmark::State& state) {
    RunScript(state, "quit\n");
}
BENCHMARK(BM_HeadlessStartToQuit)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(30)
    ->ComputeStatistics("min", Least)
    ->ComputeStatistics("max", Most);

void BM_BareProcessWithTheSameLibraries(benchmark::State& state) {
    long faults = 0, all_faults = 0;
    for (auto _ : state) {
        RunProgram({std::string(CELVANE_BIN_DIR) + "/bench_bare_process"}, nullptr, &faults);
        all_faults += faults;
    }
    state.counters["faults"] =
        benchmark::Counter(double(all_faults), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_BareProcessWithTheSameLibraries)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1)
    ->Repetitions(30)
    ->ComputeStatistics("min", Least)
    ->ComputeStatistics("max", Most);

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t mid = v.size() / 2;
    return v.size() % 2 ? v[mid] : (v[mid - 1] + v[mid]) / 2;
}

// Wall time of a program's run from its start to the parent's seeing its
// end, in ms; -1 when it did not exit with status 0.
double RunWallMs(const std::function<pid_t()>& start) {
    const auto begun = std::chrono::steady_clock::now();
    if (WaitProgram(start()) != 0) return -1;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun)
        .count();
}

// Start to quit of the program headless as a ratio to the bare process with
// the same libraries, the floor under it, measured alternately in the same
// run (goal: a median within twice the bare process's). Each repetition
// takes the medians of its runs; the time reported is the program's.
void BM_HeadlessStartToQuitOverBareProcess(benchmark::State& state) {
    if (!Root().ok()) {
        state.SkipWithError("the main program does not start on the bench root");
        return;
    }
    const std::string bare = std::string(CELVANE_BIN_DIR) + "/bench_bare_process";
    std::vector<double> program_ms, bare_ms;
    for (auto _ : state) {
        const double b = RunWallMs([&] { return bench_run::StartProgram({bare}); });
        const double p = RunWallMs([] { return Root().StartCelvane("quit\n"); });
        if (b < 0 || p < 0) {
            state.SkipWithError("a program failed");
            break;
        }
        bare_ms.push_back(b);
        program_ms.push_back(p);
        state.SetIterationTime(p / 1e3);
    }
    const double floor = Median(bare_ms);
    state.counters["bare_process_ms"] = floor;
    state.counters["start_to_quit_to_bare"] = floor > 0 ? Median(program_ms) / floor : 0;
    state.counters["goal_ratio"] = 2;
}
BENCHMARK(BM_HeadlessStartToQuitOverBareProcess)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15)
    ->Repetitions(3)
    ->ComputeStatistics("min", Least)
    ->ComputeStatistics("max", Most);

// The screen the program starts on, written to the bench root's mode file
// for one benchmark and put back after it.
class StartScreen {
  public:
    explicit StartScreen(const char* mode)
        : file_(Root().path() / "FlashFX Disk" / "System" / "mode.txt"), had_(fs::exists(file_)) {
        std::getline(std::ifstream(file_), saved_);
        std::ofstream(file_) << mode << "\n";
    }
    ~StartScreen() {
        if (had_)
            std::ofstream(file_) << saved_ << "\n";
        else
            fs::remove(file_);
    }
    StartScreen(const StartScreen&) = delete;
    StartScreen& operator=(const StartScreen&) = delete;

  private:
    fs::path file_;
    bool had_;
    std::string saved_;
};

// The processor time (user and system) of a child that has ended, in ms.
double ChildCpuMs(const rusage& usage) {
    return (double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
            double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-3);
}

// The processor time of a started program from its start to its end, in ms,
// and its context switches; false when it did not exit with status 0.
bool RunCpu(pid_t pid, double* cpu_ms, long* switches) {
    int status = 0;
    rusage usage{};
    if (pid < 0 || wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return false;
    *cpu_ms = ChildCpuMs(usage);
    *switches = usage.ru_nvcsw + usage.ru_nivcsw;
    return true;
}

// The bare process's runs in each repetition of the idle second: a run's
// processor time is a few ticks of the host's accounting at most.
constexpr int kBareRuns = 10;
constexpr double kIdleSecondGoalRatio = 1.0 / 320;

// A virtual second of the idle mode selection screen: the processor time of
// ten idle minutes less that of a bare start (start to quit), over the 600
// seconds (goal: under 0.5 ms). Runs alternate, so that a machine's load
// falls on both alike; the time reported is the idle second's, the bare
// start's processor time and the context switches of an idle second beside.
// The idle second is also given as a ratio to the processor time of the bare
// process with the same libraries (start to exit), measured in the same run:
// the goal, a quarter of a millisecond where that process takes 80 ms on the
// shared build machine, is a ratio of 1/320.
void BM_IdleVirtualSecondCpu(benchmark::State& state) {
    if (!Root().ok()) {
        state.SkipWithError("the main program does not start on the bench root");
        return;
    }
    const StartScreen selection("0");
    const auto run = [](const char* script, double* cpu_ms, long* switches) {
        return RunCpu(Root().StartCelvane(script), cpu_ms, switches);
    };
    const std::string bare_process = std::string(CELVANE_BIN_DIR) + "/bench_bare_process";
    constexpr double kSeconds = 600;
    double idle_all = 0, bare_all = 0, switches_all = 0, process_all = 0;
    for (auto _ : state) {
        double idle = 0, bare = 0;
        long idle_switches = 0, bare_switches = 0;
        if (!run("wait 600000\nquit\n", &idle, &idle_switches) ||
            !run("quit\n", &bare, &bare_switches)) {
            state.SkipWithError("the main program failed");
            break;
        }
        for (int i = 0; i < kBareRuns; ++i) {
            double cpu = 0;
            long switches = 0;
            if (!RunCpu(bench_run::StartProgram({bare_process}), &cpu, &switches)) {
                state.SkipWithError("the bare process failed");
                break;
            }
            process_all += cpu / kBareRuns;
        }
        state.SetIterationTime(std::max(idle - bare, 0.0) / kSeconds / 1e3);
        idle_all += idle - bare;
        bare_all += bare;
        switches_all += double(idle_switches - bare_switches);
    }
    const double runs = double(state.iterations());
    const double idle_second = runs > 0 ? idle_all / runs / kSeconds : 0;
    const double process = runs > 0 ? process_all / runs : 0;
    state.counters["idle_second_cpu_ms"] = idle_second;
    state.counters["bare_start_cpu_ms"] = runs > 0 ? bare_all / runs : 0;
    state.counters["bare_process_cpu_ms"] = process;
    state.counters["idle_second_to_bare_process"] = process > 0 ? idle_second / process : 0;
    state.counters["idle_second_switches"] = runs > 0 ? switches_all / runs / kSeconds : 0;
    state.counters["goal_ratio"] = kIdleSecondGoalRatio;
}
// One idle run and one bare start a repetition: the processor time of runs
// on a loaded machine varies widely, so the least and the median say more
// than the mean.
BENCHMARK(BM_IdleVirtualSecondCpu)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(7)
    ->ComputeStatistics("min", Least)
    ->ComputeStatistics("max", Most);

// What a process has used so far, over all its threads: processor time in
// ns (the scheduler's own account, exact where the tick-based one is not)
// and context switches.
struct ThreadsUse {
    double cpu_ns = 0;
    double switches = 0;
};
ThreadsUse UseOf(pid_t pid) {
    ThreadsUse use;
    std::error_code ec;
    const fs::path tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : fs::directory_iterator(tasks, ec)) {
        double ns = 0;
        std::ifstream(task.path() / "schedstat") >> ns;
        use.cpu_ns += ns;
        std::ifstream status(task.path() / "status");
        for (std::string line; std::getline(status, line);) {
            if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
                line.rfind("nonvoluntary_ctxt_switches:", 0) == 0)
                use.switches += std::stod(line.substr(line.find(':') + 1));
        }
    }
    return use;
}

// A second of the idle mode selection screen on the real clock, as a user's
// instrument spends it: the processor time and context switches of twenty
// seconds, counted from two seconds after the first screen was shot (the
// start's work is over) to the end of the twenty, over the twenty. Beside
// it the bare process with the same libraries, start to exit, measured in the
// same run.
void BM_IdleRealSecondCpu(benchmark::State& state) {
    if (!Root().ok()) {
        state.SkipWithError("the main program does not start on the bench root");
        return;
    }
    constexpr double kSeconds = 20;
    const StartScreen selection("0");
    const std::string bare_process = std::string(CELVANE_BIN_DIR) + "/bench_bare_process";
    double cpu_all = 0, switches_all = 0, process_all = 0;
    for (auto _ : state) {
        const fs::path marker = Root().path() / "bench-idle.png";
        fs::remove(marker);
        const pid_t pid =
            Root().StartCelvane("shot " + marker.string() + "\nwait 60000\nquit\n", "real");
        while (pid > 0 && !fs::exists(marker) && ::waitpid(pid, nullptr, WNOHANG) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const ThreadsUse before = UseOf(pid);
        std::this_thread::sleep_for(std::chrono::duration<double>(kSeconds));
        const ThreadsUse after = UseOf(pid);
        ::kill(pid, SIGTERM);
        if (WaitProgram(pid) != 0 || before.cpu_ns <= 0) {
            state.SkipWithError("the main program failed");
            break;
        }
        double bare = 0;
        long bare_switches = 0;
        if (!RunCpu(bench_run::StartProgram({bare_process}), &bare, &bare_switches)) {
            state.SkipWithError("the bare process failed");
            break;
        }
        const double cpu_ms = (after.cpu_ns - before.cpu_ns) / 1e6 / kSeconds;
        state.SetIterationTime(cpu_ms / 1e3);
        cpu_all += cpu_ms;
        switches_all += (after.switches - before.switches) / kSeconds;
        process_all += bare;
    }
    const double runs = double(state.iterations());
    state.counters["idle_second_cpu_ms"] = runs > 0 ? cpu_all / runs : 0;
    state.counters["idle_second_switches"] = runs > 0 ? switches_all / runs : 0;
    state.counters["bare_process_cpu_ms"] = runs > 0 ? process_all / runs : 0;
}
BENCHMARK(BM_IdleRealSecondCpu)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->ComputeStatistics("min", Least)
    ->ComputeStatistics("max", Most);

// Peak resident memory of five minutes of sweeping on the spectrum
// analyzer with max hold and the waterfall on (goal: under 30 MB, no higher
// than a short run), beside a bare process's. The keys switch both on from
// the settings of a fresh root: each run starts on one.
void BM_HeadlessSweepingPeakMemory(benchmark::State& state) {
    if (!Root().ok()) {
        state.SkipWithError("the main program does not start on the bench root");
        return;
    }
    const std::string keys = "wait 3000\nkey shift+F3\nkey F8\nkey F2\nkey F7\nkey F1\n";
    const auto run = [&keys](const std::string& wait, long* peak_kb) {
        const fs::path root = Root().Fresh("2");
        return !root.empty() &&
               WaitProgram(Root().StartCelvane(keys + wait + "quit\n", "virtual", root), peak_kb) ==
                   0;
    };
    long sweeping_kb = 0, short_kb = 0, bare_kb = 0;
    for (auto _ : state) {
        if (!run("wait 300000\n", &sweeping_kb)) state.SkipWithError("the main program failed");
    }
    run("wait 5000\n", &short_kb);
    RunProgram({std::string(CELVANE_BIN_DIR) + "/bench_bare_process"}, &bare_kb);
    state.counters["peak_MB"] = double(sweeping_kb) / 1024;
    state.counters["short_run_peak_MB"] = double(short_kb) / 1024;
    state.counters["bare_peak_MB"] = double(bare_kb) / 1024;
}
BENCHMARK(BM_HeadlessSweepingPeakMemory)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// Sends SIGTERM to a started process once `ready` holds (two minutes at
// most) and waits for its end: the seconds from the signal to the parent's
// seeing the end, or -1 when it did not end as it should (`by_exit`: by its
// own exit with status 0; else by the signal).
double SigtermSeconds(pid_t pid, const std::function<bool()>& ready, bool by_exit) {
    const auto given_up = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!ready() && std::chrono::steady_clock::now() < given_up)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const auto sent = std::chrono::steady_clock::now();
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - sent).count();
    const bool as_it_should = by_exit ? WIFEXITED(status) && WEXITSTATUS(status) == 0
                                      : WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
    return as_it_should ? seconds : -1;
}

// Whether a process sleeps in the program it was started with (its name).
bool SleepsIn(pid_t pid, const std::string& name) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string id, comm, state;
    stat >> id >> comm >> state;
    return comm == "(" + name + ")" && state == "S";
}

// SIGTERM to the end of a `sleep` killed by it: the floor the machine gives
// any process at this moment. The median of three, in seconds; -1 when a
// `sleep` could not be started or did not end by the signal.
double SleepFloorSeconds() {
    std::vector<double> runs;
    for (int i = 0; i < 3; ++i) {
        const pid_t pid = StartProgram({"/bin/sleep", "1000"});
        if (pid < 0) return -1;
        const double seconds = SigtermSeconds(
            pid, [pid] { return SleepsIn(pid, "sleep"); }, false);
        if (seconds < 0) return -1;
        runs.push_back(seconds);
    }
    std::sort(runs.begin(), runs.end());
    return runs[1];
}

// The program's SIGTERM to exit beside the floor measured just before its
// start:
// a machine whose load changes between runs moves both alike.
struct SigtermFigures {
    double seconds_all = 0, per_sleep_all = 0;
    int over_a_second = 0;
    // Adds one run; false (with the benchmark skipped) when it failed.
    bool Add(benchmark::State& state, double seconds, double floor) {
        if (seconds < 0 || floor <= 0) {
            state.SkipWithError("the process did not end as it should after SIGTERM");
            return false;
        }
        state.SetIterationTime(seconds);
        seconds_all += seconds;
        per_sleep_all += seconds / floor;
        if (seconds > 1) ++over_a_second;
        return true;
    }
    // The counters of a repetition: the run's time over the floor's (goal:
    // 5) and the runs over a second.
    void Report(benchmark::State& state) const {
        const double runs = double(state.iterations());
        state.counters["per_sleep"] = runs > 0 ? per_sleep_all / runs : 0;
        state.counters["over_1s"] = over_a_second;
        state.counters["goal_per_sleep"] = 5;
    }
};

// The program started on a fresh root that starts on screen `mode`, with
// `keys` and then a shot before a long wait on `clock`; its process id and
// the shot that says it waits now (-1 when it could not be started).
pid_t StartWaiting(const char* mode, const char* keys, const char* clock, fs::path* marker) {
    const fs::path root = Root().Fresh(mode);
    if (root.empty()) return -1;
    *marker = root / "bench-waiting.png";
    return Root().StartCelvane(
        std::string(keys) + "shot " + marker->string() + "\nwait 6000000\nquit\n", clock, root);
}

// SIGTERM to the program's exit, sent once the script's keys are taken and
// the program is in the middle of a long wait on `clock` ("virtual" or
// "real"): `mode` is the start screen, `keys` what the script does before
// the wait. Each run starts on a fresh root, as the keys may change the
// settings the program keeps at its exit. Each run's time is SIGTERM to the
// parent's seeing the exit (goal: 100 ms, on a loaded machine too); beside
// it the time over a killed `sleep`'s measured in the same run, which moves
// far less with the machine's load.
void SigtermToExit(benchmark::State& state, const char* mode, const char* keys, const char* clock) {
    if (!Root().ok()) {
        state.SkipWithError("the main program does not start on the bench root");
        return;
    }
    SigtermFigures figures;
    for (auto _ : state) {
        const double floor = SleepFloorSeconds();
        fs::path marker;
        const pid_t pid = StartWaiting(mode, keys, clock, &marker);
        if (pid < 0) {
            state.SkipWithError("the main program could not be started");
            break;
        }
        const double seconds = SigtermSeconds(
            pid, [&] { return fs::exists(marker); }, true);
        if (!figures.Add(state, seconds, floor)) break;
    }
    figures.Report(state);
    state.counters["goal_ms"] = 100;
}

// Each a run a repetition, with the fastest and the slowest.
void SigtermRuns(benchmark::internal::Benchmark* b) {
    b->Unit(benchmark::kMillisecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(10)
        ->ComputeStatistics("min", Least)
        ->ComputeStatistics("max", Most);
}
// The mode selection screen, nothing sweeping.
BENCHMARK_CAPTURE(SigtermToExit, InAVirtualWait, "0", "wait 200\n", "virtual")->Apply(SigtermRuns);
// The spectrum analyzer sweeping continuously with a limit line on, on each
// clock.
constexpr const char* kSweepingKeys = "wait 300\nkey shift+F5\nkey F8\nkey F1\nkey F2\nwait 300\n";
BENCHMARK_CAPTURE(SigtermToExit, WhileSweeping, "2", kSweepingKeys, "virtual")->Apply(SigtermRuns);
BENCHMARK_CAPTURE(SigtermToExit, WhileSweepingOnTheRealClock, "2", kSweepingKeys, "real")
    ->Apply(SigtermRuns);

// Two cores with busy threads on them, for as long as it exists: the
// calling thread runs on those cores too, and so do the processes it starts.
// The two are the first of the cores the bench was given (taskset): cores
// it was not given are others' to use.
class LoadedCores {
  public:
    explicit LoadedCores(int busy_threads) {
        cpu_set_t given;
        CPU_ZERO(&given);
        sched_getaffinity(0, sizeof given, &given);
        cpu_set_t cores;
        CPU_ZERO(&cores);
        for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
            if (!CPU_ISSET(cpu, &given)) continue;
            CPU_SET(cpu, &cores);
            ++taken;
        }
        pthread_getaffinity_np(pthread_self(), sizeof previous_, &previous_);
        pthread_setaffinity_np(pthread_self(), sizeof cores, &cores);
        // Threads inherit the cores of the thread that starts them.
        for (int i = 0; i < busy_threads; ++i)
            busy_.emplace_back([this] {
                while (!stop_.load(std::memory_order_relaxed)) {
                }
            });
    }
    ~LoadedCores() {
        stop_ = true;
        for (std::thread& t : busy_) t.join();
        pthread_setaffinity_np(pthread_self(), sizeof previous_, &previous_);
    }
    LoadedCores(const LoadedCores&) = delete;
    LoadedCores& operator=(const LoadedCores&) = delete;

  private:
    cpu_set_t previous_;
    std::atomic<bool> stop_{false};
    std::vector<std::thread> busy_;
};

// SIGTERM to the end of a process on two cores that four busy threads share
// with it: the program sweeping on the spectrum analyzer (virtual clock), to
// its exit, beside `sleep` killed by the signal, the floor a loaded machine
// gives any process (measured in each of the program's runs too).
void SigtermOnLoadedCores(benchmark::State& state, bool program) {
    if (program && !Root().ok()) {
        state.SkipWithError("the main program does not start on the bench root");
        return;
    }
    const LoadedCores load(4);
    SigtermFigures figures;
    for (auto _ : state) {
        if (!program) {
            const double floor = SleepFloorSeconds();
            if (!figures.Add(state, floor, floor)) break;
            continue;
        }
        const double floor = SleepFloorSeconds();
        fs::path marker;
        const pid_t pid = StartWaiting("2", kSweepingKeys, "virtual", &marker);
        if (pid < 0) {
            state.SkipWithError("the process could not be started");
            break;
        }
        const double seconds = SigtermSeconds(
            pid, [&] { return fs::exists(marker); }, true);
        if (!figures.Add(state, seconds, floor)) break;
    }
    if (program) figures.Report(state);
}
BENCHMARK_CAPTURE(SigtermOnLoadedCores, WhileSweeping, true)->Apply(SigtermRuns);
BENCHMARK_CAPTURE(SigtermOnLoadedCores, Sleep, false)->Apply(SigtermRuns);

}  // namespace
