#pragma once
// The program's own application object in this process, on the headless
// display with the real clock and the simulated board of a scene: the test
// types its keys into a pipe as the user would press them, waits for what
// the program does, and looks at its screens through the program's own
// operations on the user-interface thread.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "app/celvane_app.h"
#include "app/tests/app_thread_run.h"
#include "app/tests/probe_app.h"
#include "app/tests/specan_screen.h"
#include "platform/window/message_loop.h"
#include "screens/specan/specan_mode.h"

namespace product_test {

using specan_screen::Eventually;

class ProductRun {
  public:
    // `clock`: "real", or "virtual" for platform time that moves only by the
    // script's waits.
    ProductRun(const std::string& name, const std::string& scene_json,
               const std::string& clock = "real")
        : run_(name, scene_json, clock), virtual_(clock == "virtual") {
        app_.probes[kTakenProbe] = [this] {
            if (at_keys_taken) at_keys_taken();
            ++keys_taken_;
        };
    }
    ~ProductRun() { Finish(); }

    bool ImageOk() const { return run_.ImageOk(); }
    CCelvaneApp& app() { return app_; }
    // Probe keys (F21 to F24) are set before the program starts; they run on
    // the user-interface thread in the script's order.
    ProbeApp& probe_app() { return app_; }
    const app_test::DeviceRoot& root() const { return run_.root(); }

    // Starts the program; true once it shows the measurement screen `mode`
    // (the spectrum analyzer, 2, unless said) with the board's sweeps coming
    // in.
    bool Start(int mode = 2) {
        Launch(mode);
        uint64_t due = 0;  // the program's time at which the wait typed last ends
        return Eventually([&] {
            // Virtual time passes only while the script waits: the next wait
            // is typed once the last one has passed (or the clock went back
            // as the program set up its own), so that no waits pile up in
            // the script of a program slower than the looks.
            constexpr uint64_t kStepMs = 20;
            const uint64_t now = plat::now_ms();
            if (virtual_ && (now >= due || due - now > kStepMs)) {
                due = now + kStepMs;
                Type("wait " + std::to_string(kStepMs) + "\n");
            }
            bool live = false;
            OnUi([&] {
                CMeasurementBase* s = Measurement();
                live = s && s->GetPointsReceived() > 0;
            });
            return live;
        });
    }
    // Starts the program on the screen `mode` names, or on the mode
    // selection (no mode.txt) when none; waits for nothing.
    void Launch(std::optional<int> mode) {
        const std::filesystem::path file = run_.root().system() / "mode.txt";
        if (mode)
            run_.root().Write("FlashFX Disk/System/mode.txt", std::to_string(*mode));
        else
            std::filesystem::remove(file);
        run_.Start(app_);
    }
    void Type(const std::string& lines) { run_.Type(lines); }
    // Waits until the program has taken every key typed so far: a probe key
    // typed after them has reached the user-interface thread. A box that
    // holds the focus on a thread of its own takes no probe key.
    bool KeysTaken() {
        const int want = ++keys_typed_;
        Type("key F24\n");
        return Await([&] { return keys_taken_.load() >= want; });
    }
    // Runs on the user-interface thread as the probe of KeysTaken is taken,
    // before KeysTaken returns; set before the program starts.
    std::function<void()> at_keys_taken;
    // Waits until `ok` holds; on the virtual clock the program's time moves
    // on meanwhile. False once the time given by GiveUpAt has come.
    bool Await(const std::function<bool()>& ok) {
        bool late = false;
        const auto held = [&] {
            if (ok()) return true;
            late = give_up_ && std::chrono::steady_clock::now() >= *give_up_;
            return late;
        };
        return (virtual_ ? run_.AwaitOnProgramClock(held) : Eventually(held)) && !late;
    }
    // Every wait of Await ends by `when` at the latest: a check that has to
    // end before its test's time-out says what it waited for.
    void GiveUpAt(std::chrono::steady_clock::time_point when) { give_up_ = when; }
    // Recalls the setup manager's row `row` (from the top, 0 the factory
    // setup) by keys.
    void RecallSetup(int row) {
        std::string keys = "key F20\n";
        for (int i = 0; i < row; ++i) keys += "key DOWN\n";
        Type(keys + "key F3\n");
    }
    int Finish() { return run_.Finish(); }

    // Runs `fn` on the user-interface thread and waits for it; false while
    // the program has no user-interface thread yet. The wait is long: a
    // callback given up on would still run later, on the caller's
    // variables, and a sanitizer build on a loaded machine may take seconds
    // over a thousand files.
    bool OnUi(const std::function<void()>& fn) {
        const uint32_t ui = plat::input_thread();
        return ui && plat::run_on_ui_thread(ui, fn, app_test::kUiCallLimitMs);
    }

    // The current screen when it is the spectrum analyzer (user-interface
    // thread).
    CSpecAnMode* Spectrum() { return dynamic_cast<CSpecAnMode*>(app_.GetCurrentMode()); }
    // The current screen when it is a measurement screen (user-interface
    // thread).
    CMeasurementBase* Measurement() {
        return dynamic_cast<CMeasurementBase*>(app_.GetCurrentMode());
    }

  private:
    static constexpr uint32_t kTakenProbe = plat::VK_F1 + 23;  // F24

    app_test::AppThreadRun run_;
    bool virtual_;
    ProbeApp app_;
    int keys_typed_ = 0;                                            // test thread
    std::optional<std::chrono::steady_clock::time_point> give_up_;  // test thread
    std::atomic<int> keys_taken_{0};                                // written by the probe
};

}  // namespace product_test
