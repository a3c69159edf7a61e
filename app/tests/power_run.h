#pragma once
// The program on the power meter screen, in this process on the simulated
// sensors: the scene file says what is plugged in and at what level (edited
// while the program runs), the test types the instrument's keys and reads
// the readout's texts, hints and sounds through the screen's own operations
// on the user-interface thread.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "app/celvane_app.h"
#include "app/tests/app_thread_run.h"
#include "app/tests/specan_screen.h"
#include "platform/kernel/clock.h"
#include "platform/sound/sound.h"
#include "platform/text/utf.h"
#include "platform/window/message_loop.h"
#include "screens/power/power_meter_mode.h"
#include "sim/sensors/sensor_physics.h"
#include "widgets/text_fit.h"
#include "widgets/title_bar.h"

namespace power_test {

using specan_screen::Eventually;
namespace fs = std::filesystem;
using Texts = CPowerMeterReadout::Texts;

// `sensor_more`: further fields of the sensor's signal (`, "key": value`).
inline std::string Scene(const std::string& com1, const std::string& usb, double level_dbm,
                         const std::string& sensor_more = "") {
    std::ostringstream s;
    s << R"({"peripherals": {"com1": ")" << com1 << R"(", "usb": ")" << usb
      << R"(", "sensor": {"level_dbm": )" << level_dbm << sensor_more << "}}}";
    return s.str();
}

inline std::string Utf8(const core::Text& t) {
    return plat::to_utf8(t);
}

// A number at the start of a text ("10.05", " -20.0 dB"); NaN when none.
inline double Number(const core::Text& t) {
    const std::string s = Utf8(t);
    double v = NAN;
    if (std::sscanf(s.c_str(), " %lf", &v) != 1) return NAN;
    return v;
}

// The watts a unit text names ("mW", " pW ", "W"); 0 when it names none.
inline double WattsPerUnit(const std::string& unit) {
    static const std::pair<const char*, double> kPrefixes[] = {
        {"aW", 1e-18}, {"fW", 1e-15}, {"pW", 1e-12}, {"nW", 1e-9}, {"\xC2\xB5W", 1e-6},
        {"mW", 1e-3},  {"kW", 1e3},   {"MW", 1e6},   {"GW", 1e9},  {"TW", 1e12}};
    for (const auto& [name, watts] : kPrefixes)
        if (unit.find(name) != std::string::npos) return watts;
    return unit.find('W') != std::string::npos ? 1 : 0;
}

// Watts of a readout value in the unit text it is shown with.
inline double Watts(const Texts& t) {
    return Number(t.value) * WattsPerUnit(Utf8(t.unit));
}

inline bool Played(const std::u16string& name) {
    for (const auto& s : plat::played_sounds())
        if (s.source.ends_with(name)) return true;
    return false;
}

// The program on the power meter with the scene's peripherals.
class PowerRun {
  public:
    // `clock`: "real", or "virtual" where platform time moves only while the
    // run waits for something.
    PowerRun(const std::string& name, const std::string& scene, const std::string& clock = "real")
        : run_(name, scene, clock), virtual_(clock == "virtual") {}
    ~PowerRun() { run_.Finish(); }

    bool ImageOk() const { return run_.ImageOk(); }
    // `show`: on to the power meter at once (else the program stays on the
    // mode selection it starts on, for the test to choose there by keys).
    bool Start(bool show = true) {
        if (!run_.ImageOk()) return false;
        plat::clear_played_sounds();
        run_.Start(app_);
        started_ms_ = plat::now_ms();
        if (show) return ShowPowerMeter();
        return Await([&] {
            bool ready = false;
            OnUi([&] { ready = app_.GetCurrentMode() != nullptr; });
            return ready;
        });
    }
    // Ends the program.
    void Finish() { run_.Finish(); }
    // Waits until `seconds` of the program's time have passed since it
    // started (on a virtual clock the script's wait moves it there).
    bool WaitSinceStart(int seconds) {
        const uint64_t until = started_ms_ + uint64_t(seconds) * 1000;
        if (virtual_ && plat::now_ms() < until) Wait(uint32_t(until - plat::now_ms()));
        return Await([&] { return plat::now_ms() >= until; });
    }
    // From the mode selection (where the program starts) to the power meter.
    bool ShowPowerMeter() {
        return Await([&] {
            bool ready = false;
            OnUi([&] {
                if (!app_.GetCurrentMode()) return;
                if (!Screen()) app_.SwitchToMode(app_.FindMode(CPowerMeterMode::kModeId));
                ready = Screen() != nullptr;
            });
            return ready;
        });
    }
    void Type(const std::string& keys) {
        std::string lines;
        std::istringstream in(keys);
        for (std::string k; in >> k;) lines += "key " + k + "\n";
        run_.Type(lines);
    }
    // A script wait of `ms` of platform time.
    void Wait(uint32_t ms) { run_.Type("wait " + std::to_string(ms) + "\n"); }
    // Replaces the scene file; the simulated world follows it.
    void SetScene(const std::string& scene) {
        const fs::path file = run_.root().path() / "scene.json";
        std::ofstream(file.string() + ".new") << scene;
        fs::rename(file.string() + ".new", file);
    }
    const app_test::DeviceRoot& root() const { return run_.root(); }
    // The folder of the log and quick-save files.
    fs::path Traces() const { return run_.root().path() / "FlashFX Disk" / "My Traces"; }
    // A screenshot after every key typed so far has been handled; its file.
    fs::path Shot(const std::string& name) {
        const fs::path file = run_.root().path() / (name + ".png");
        run_.Type("shot " + file.string() + "\n");
        Eventually([&] { return fs::exists(file); });
        return file;
    }

    bool OnUi(const std::function<void()>& fn) {
        const uint32_t ui = plat::input_thread();
        return ui && plat::run_on_ui_thread(ui, fn, app_test::kUiCallLimitMs);
    }
    // The power meter when it is the current screen; the user-interface
    // thread's to ask.
    CPowerMeterMode* Screen() { return dynamic_cast<CPowerMeterMode*>(app_.GetCurrentMode()); }
    // The id of the current screen (-1 while there is none).
    int CurrentModeId() {
        int id = -1;
        OnUi([&] {
            if (CModeBase* m = app_.GetCurrentMode()) id = m->GetModeId();
        });
        return id;
    }
    // Whether the power meter is the current screen, asked on that thread.
    bool PowerMeterShown() {
        bool shown = false;
        OnUi([&] { shown = Screen() != nullptr; });
        return shown;
    }

    // Runs `fn` on the screen on the user-interface thread.
    template <class F>
    void With(F&& fn) {
        OnUi([&] {
            if (CPowerMeterMode* s = Screen()) fn(*s);
        });
    }
    Texts ReadoutTexts() {
        Texts t;
        With([&](CPowerMeterMode& s) { t = s.GetReadout()->Compose(); });
        return t;
    }
    // What the readout draws now, part by part ("heading", "column", ...).
    DrawnTexts Drawn() {
        DrawnTexts d;
        With([&](CPowerMeterMode& s) { s.GetReadout()->CollectTexts(d); });
        return d;
    }
    // The text of the title bar.
    std::string Title() {
        std::string t;
        With([&](CPowerMeterMode& s) {
            if (s.file_label_panel()) t = Utf8(s.file_label_panel()->GetFileLabel());
        });
        return t;
    }
    core::Text Hint() {
        core::Text h;
        With([&](CPowerMeterMode& s) { h = s.GetReadout()->GetHint(); });
        return h;
    }
    // Waits until a sensor of `type` is attached and the keys act.
    bool Attached(int type) {
        return Await([&] {
            bool yes = false;
            With([&](CPowerMeterMode& s) {
                yes = s.GetSensorType() == type && !s.IsWaiting() && s.GetKeyState() == 1;
            });
            return yes;
        });
    }
    bool Waiting() {
        return Await([&] {
            bool yes = false;
            With([&](CPowerMeterMode& s) { yes = s.IsWaiting() && s.GetKeyState() == 0; });
            return yes;
        });
    }
    // Waits until the readout shows what `ok` accepts; its last texts.
    Texts Until(const std::function<bool(const Texts&)>& ok) {
        Texts t;
        Await([&] {
            t = ReadoutTexts();
            return ok(t);
        });
        return t;
    }
    // Waits until the readout shows `watts` within the model's accuracy, and
    // checks it.
    void ReadsWatts(double watts, const char* model) {
        const double share = std::pow(10.0, (sim::sensor_spec(model).accuracy_db + 0.05) / 10) - 1;
        const Texts t =
            Until([&](const Texts& x) { return std::fabs(Watts(x) - watts) <= watts * share; });
        EXPECT_NEAR(Watts(t), watts, watts * share)
            << model << ": " << Utf8(t.value) << Utf8(t.unit);
    }
    bool Logging() {
        bool on = false;
        With([&](CPowerMeterMode& s) { on = s.IsLogging(); });
        return on;
    }
    int Page() {
        int p = 0;
        With([&](CPowerMeterMode& s) { p = s.GetMenuPage(); });
        return p;
    }
    CPowerMeterReadout::Values Values() {
        CPowerMeterReadout::Values v;
        With([&](CPowerMeterMode& s) { v = s.GetReadout()->GetValues(); });
        return v;
    }
    // The caption of soft key `key` (0..7) of `page`.
    std::string Caption(int page, int key) {
        std::string c;
        With([&](CPowerMeterMode& s) { c = Utf8(s.Caption(page, key).text); });
        return c;
    }
    // Waits until the caption reads `want`; the last one read.
    std::string CaptionBecomes(int page, int key, const std::string& want) {
        std::string c;
        Eventually([&] { return (c = Caption(page, key)) == want; });
        return c;
    }
    std::pair<float, float> FullScales() {
        std::pair<float, float> f;
        With([&](CPowerMeterMode& s) {
            f = {s.GetReadout()->GetFullScale(), s.GetReadout()->GetReflectedFullScale()};
        });
        return f;
    }

    // The readings the followed port has taken so far (each one an update
    // of the screen); 0 while no port is followed.
    uint32_t Readings() {
        uint32_t n = 0;
        With([&](CPowerMeterMode& s) {
            if (CPowerMeasurement* m = s.GetFollowedMeasurement()) n = m->GetReadingCount();
        });
        return n;
    }

    // Waits until `ok` holds; on a virtual clock the program's time moves on
    // meanwhile (the user-interface calls' own time-outs run on it too).
    bool Await(const std::function<bool()>& ok) {
        return virtual_ ? run_.AwaitOnProgramClock(ok) : Eventually(ok);
    }

  private:
    app_test::AppThreadRun run_;
    bool virtual_ = false;
    CCelvaneApp app_;
    uint64_t started_ms_ = 0;  // the program's time at its start
};

}  // namespace power_test
