// The setup key's cost as the folder grows: 500, 2,000 and 10,000 stored
// spectrum setups read into the setup list, sorted by name and the rows
// filled, each beside a bare read of the same files (the folder listing and
// every file's bytes). The bare read's time and the ratio are counters of
// the list's benchmark; the ratio stays flat when the list grows as its
// files do (goal: within three times the bare read at every size).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "core/sorted_item_list.h"
#include "dialogs/setup_select_dlg.h"
#include "files/listed_setup.h"
#include "files/sa_meas_setup.h"
#include "platform/fs/file_system.h"
#include "platform/kernel/device_root.h"
#include "screens/screen_services.h"
#include "screens/specan/tests/screen_services_stub.h"
#include "screens/system/setup_mode.h"

namespace {

namespace fs = std::filesystem;

// A unit with a spectrum analyzer screen and the application's setup list.
class BenchServices : public StubScreenServices {
  public:
    CSortedItemList list;
    CSetupMode spectrum;  // stands in for the spectrum analyzer screen
    CModeBase* FindScreen(int id) override { return id == 2 ? &spectrum : nullptr; }
    CSortedItemList* GetSetupList() override { return &list; }
    void DeleteSetupList() override {
        while (CSortedItem* item = list.GetHead()) {
            list.Remove(item);
            delete item;
        }
    }
};

// A device root with `count` spectrum setups in the setup folder, made once
// for each count and removed at exit.
class SetupRoots {
  public:
    ~SetupRoots() {
        for (const auto& [count, root] : roots_) fs::remove_all(root);
    }
    const fs::path& Root(int count) {
        auto it = roots_.find(count);
        if (it != roots_.end()) return it->second;
        const fs::path r =
            fs::temp_directory_path() /
            ("setup-list-bench-" + std::to_string(getpid()) + "-" + std::to_string(count));
        fs::create_directories(r / "FlashFX Disk" / "My Setups" / "Backup");
        plat::set_device_root(r);
        CSAMeasSetup setup;
        setup.SetSetupLabel(u"Site A0000");
        setup.SetFilePath(u"\\FlashFX Disk\\My Setups\\Site A0000.tws");
        setup.Save();
        const fs::path folder = r / "FlashFX Disk" / "My Setups";
        for (int i = 1; i < count; ++i) {
            const std::string name = "Site " + std::string(1, static_cast<char>('A' + i % 26)) +
                                     std::to_string(10000 + i).substr(1) + ".tws";
            fs::copy_file(folder / "Site A0000.tws", folder / name);
        }
        return roots_.emplace(count, r).first->second;
    }

  private:
    std::map<int, fs::path> roots_;
};

SetupRoots& Roots() {
    static SetupRoots roots;
    return roots;
}

// The folder listing and every file's bytes; the bytes read.
size_t BareRead(const fs::path& folder) {
    size_t bytes = 0;
    for (const auto& e : fs::directory_iterator(folder)) {
        if (!e.is_regular_file()) continue;
        std::ifstream in(e.path(), std::ios::binary);
        bytes += std::string(std::istreambuf_iterator<char>(in), {}).size();
    }
    return bytes;
}

using Clock = std::chrono::steady_clock;

void BM_SetupKeyToFilledList(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const fs::path root = Roots().Root(count);
    plat::set_device_root(root);
    BenchServices services;
    IScreenServices::set_current(&services);
    CSetupMode screen;
    auto* dlg = new CSetupSelectDlg(nullptr, nullptr, false);
    double list_seconds = 0, bare_seconds = 0;
    int64_t rounds = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        screen.ReloadSetupList();
        services.list.SortChain();
        dlg->SetFirstEntry(CListedSetup::EntryOf(services.list.GetHead()));
        dlg->FillList();
        list_seconds += std::chrono::duration<double>(Clock::now() - start).count();
        state.PauseTiming();
        if (dlg->GetRowCount() != count) {
            state.SkipWithError("the list does not hold every setup");
            break;
        }
        const auto bare_start = Clock::now();
        benchmark::DoNotOptimize(BareRead(root / "FlashFX Disk" / "My Setups"));
        bare_seconds += std::chrono::duration<double>(Clock::now() - bare_start).count();
        ++rounds;
        state.ResumeTiming();
    }
    state.counters["rows"] = dlg->GetRowCount();
    if (rounds > 0 && bare_seconds > 0) {
        state.counters["bare_read_ms"] = bare_seconds * 1000 / static_cast<double>(rounds);
        state.counters["list_to_bare"] = list_seconds / bare_seconds;
    }
    state.counters["goal_ratio"] = 3;
    delete dlg;
    services.DeleteSetupList();
    IScreenServices::set_current(nullptr);
}
BENCHMARK(BM_SetupKeyToFilledList)
    ->Arg(500)
    ->Arg(2000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2)
    ->Repetitions(3)
    ->ReportAggregatesOnly();

}  // namespace
