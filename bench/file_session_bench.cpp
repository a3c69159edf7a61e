// A user's session with full setup and trace folders: the main program as
// its own process, headless on the virtual clock, on a device root holding
// 10,000 setups and 10,000 spectrum traces (copies of a setup and a trace
// the program itself saved), beside the same session on a device root with
// only the factory setups. The session opens the setup list, recalls a
// setup, quick-saves one, opens the trace list, recalls a trace and
// quick-saves one. The runs alternate between the two roots so that the
// machine's load falls on both alike; each run's wall and processor time
// and its peak resident memory are taken from wait4's rusage (goal: within
// 5x the empty root's time and under 40 MB).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 10000;

// One ended run of the program.
struct Run {
    bool ok = false;
    double wall_s = 0;
    double cpu_s = 0;
    double peak_mb = 0;
};

Run RunProgram(const std::vector<std::string>& args) {
    Run run;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = bench_run::StartProgram(args);
    if (pid < 0) return run;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return run;
    run.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.cpu_s = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
    run.peak_mb = double(usage.ru_maxrss) / 1024;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// A device root laid out by the device image builder, started once on the
// spectrum analyzer.
class Root {
  public:
    explicit Root(const std::string& name)
        : path_(fs::temp_directory_path() /
                ("file-session-bench-" + name + "-" + std::to_string(::getpid()))) {
        fs::remove_all(path_);
        fs::create_directories(path_);
        RunProgram({CELVANE_MAKE_DEVICE_ROOT, CELVANE_BIN_DIR, path_.string()});
        std::ofstream(path_ / "FlashFX Disk" / "System" / "mode.txt") << "2\n";
        ok_ = Celvane("quit\n").ok;
    }
    ~Root() { fs::remove_all(path_); }
    Root(const Root&) = delete;
    Root& operator=(const Root&) = delete;

    bool ok() const { return ok_; }
    const fs::path& path() const { return path_; }
    fs::path Setups() const { return path_ / "FlashFX Disk" / "My Setups"; }
    fs::path Traces() const { return path_ / "FlashFX Disk" / "My Traces"; }

    Run Celvane(const std::string& script_text) const {
        const fs::path script = path_ / "bench-script.txt";
        std::ofstream(script) << script_text;
        return RunProgram({std::string(CELVANE_BIN_DIR) + "/celvane", "--root", path_.string(),
                           "--display", "headless", "--clock", "virtual", "--script",
                           script.string()});
    }

  private:
    fs::path path_;
    bool ok_ = false;
};

// The files of a folder with the extension, by name.
std::vector<fs::path> FilesOf(const fs::path& folder, const std::string& extension) {
    std::vector<fs::path> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.is_regular_file() && e.path().extension() == extension) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

// The setup key (F20) opens the setup list; Enter recalls the highlighted
// setup (the first row: the spectrum analyzer's backup setup, which the
// program writes at its exit); the setup key and soft key 1 quick-save; the file menu
// (shift+F6) and soft key 4 open the trace list; soft key 1 recalls the
// highlighted trace; the file menu's soft key 1 quick-saves a trace.
constexpr char kSession[] =
    "wait 3000\n"
    "key F20\nwait 500\nkey RETURN\nwait 1000\n"
    "key F20\nwait 500\nkey F1\nwait 500\nkey F8\nwait 1000\n"
    "key shift+F6\nkey F4\nwait 500\nkey DOWN\nkey F1\nwait 1000\n"
    "key shift+F6\nkey F1\nwait 1000\n"
    "quit\n";

// The two roots: the full one filled with copies of a setup and a trace
// that the program saved on it.
class Roots {
  public:
    Roots() : empty_("empty"), full_("full") {
        if (!empty_.ok() || !full_.ok()) return;
        // A quick-saved setup and a quick-saved trace after whole sweeps.
        const Run saved = full_.Celvane(
            "wait 3000\nkey F20\nwait 500\nkey F1\nwait 500\nkey F8\nwait 2000\n"
            "key shift+F6\nkey F1\nwait 1000\nquit\n");
        const std::vector<fs::path> setups = FilesOf(full_.Setups(), ".tws");
        const std::vector<fs::path> traces = FilesOf(full_.Traces(), ".twf");
        if (!saved.ok || setups.size() != 1 || traces.size() != 1) return;
        for (int i = 0; i < kFiles; ++i) {
            const std::string n = std::to_string(100000 + i).substr(1);
            fs::copy_file(setups[0], full_.Setups() / ("Site " + n + ".tws"));
            fs::copy_file(traces[0], full_.Traces() / ("sa" + n + ".twf"));
        }
        fs::remove(setups[0]);
        fs::remove(traces[0]);
        ok_ = true;
    }
    bool ok() const { return ok_; }
    Root& empty() { return empty_; }
    Root& full() { return full_; }

  private:
    Root empty_, full_;
    bool ok_ = false;
};

// The session's quick saves add a setup and a trace; they go again so that
// every run starts from the same folders.
void RemoveSessionFiles(Root& root) {
    for (const fs::path& p : FilesOf(root.Setups(), ".tws"))
        if (p.filename().string().rfind("Site ", 0) != 0) fs::remove(p);
    for (const fs::path& p : FilesOf(root.Traces(), ".twf"))
        if (p.filename().string().rfind("sa", 0) != 0) fs::remove(p);
}

void BM_TenThousandFileSession(benchmark::State& state) {
    Roots roots;
    if (!roots.ok()) {
        state.SkipWithError("the roots could not be filled with saved setups and traces");
        return;
    }
    double full_wall = 0, empty_wall = 0, full_cpu = 0, empty_cpu = 0, full_peak = 0,
           empty_peak = 0;
    int runs = 0;
    for (auto _ : state) {
        const Run empty = roots.empty().Celvane(kSession);
        RemoveSessionFiles(roots.empty());
        const Run full = roots.full().Celvane(kSession);
        RemoveSessionFiles(roots.full());
        if (!empty.ok || !full.ok) {
            state.SkipWithError("the session failed");
            break;
        }
        state.SetIterationTime(full.wall_s);
        full_wall += full.wall_s;
        empty_wall += empty.wall_s;
        full_cpu += full.cpu_s;
        empty_cpu += empty.cpu_s;
        full_peak = std::max(full_peak, full.peak_mb);
        empty_peak = std::max(empty_peak, empty.peak_mb);
        ++runs;
    }
    if (runs == 0) return;
    state.counters["session_s"] = full_wall / runs;
    state.counters["empty_session_s"] = empty_wall / runs;
    state.counters["time_to_empty"] = full_wall / empty_wall;
    state.counters["cpu_s"] = full_cpu / runs;
    state.counters["empty_cpu_s"] = empty_cpu / runs;
    state.counters["peak_MB"] = full_peak;
    state.counters["empty_peak_MB"] = empty_peak;
}
BENCHMARK(BM_TenThousandFileSession)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);

}  // namespace
