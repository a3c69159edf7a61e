#pragma once
// The spectrum analyzer's measurement functions in the program itself: a
// scene of the check's own (noise variation off, the board's command
// packets logged to "board.log"), keys typed as the user presses them, the
// board's messages read back from its log, and the screen's readouts, setup
// and graph read on the user-interface thread.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/tests/product_run.h"
#include "core/text.h"
#include "files/sa_meas_setup.h"
#include "instrument/measurement.h"
#include "widgets/graph_panel.h"
#include "widgets/readout_panel.h"
#include "widgets/soft_key_menu.h"
#include "widgets/text_widget.h"
#include "widgets/title_bar.h"

namespace specan_functions {

using product_test::Eventually;
using specan_screen::BoardRecord;

inline constexpr uint16_t kSweep = 0x3001, kOccupied = 0x3002, kChannel = 0x3003,
                          kAdjacent = 0x3004, kAudio = 0x3007, kZeroSpan = 0x3009;

// One signal of a scene, as the scene file writes it.
struct SceneSignal {
    double hz = 0, dbm = 0, bandwidth = 0;
    std::string extra;  // further fields, each as `, "key": value`
};

// A scene of these signals and no others; `burst` and `more` are further
// top-level fields (each `"key": value`), empty for none.
inline std::string SceneOf(const std::vector<SceneSignal>& signals, const std::string& more = "") {
    std::ostringstream s;
    s.precision(12);
    s << R"({"signals": [)";
    for (size_t i = 0; i < signals.size(); ++i)
        s << (i ? ", " : "") << R"({"frequency_hz": )" << signals[i].hz << R"(, "level_dbm": )"
          << signals[i].dbm << R"(, "bandwidth_hz": )" << signals[i].bandwidth << signals[i].extra
          << "}";
    s << R"(], "receiver": {"noise_variation": false}, "board": {"command_log": "board.log"})";
    if (!more.empty()) s << ", " << more;
    s << "}";
    return s.str();
}

// The first number in a text ("-39.999 dBm" -> -39.999); none without one.
inline std::optional<double> NumberIn(const core::Text& text) {
    const std::string s = core::LowBytes(text);
    for (size_t i = 0; i < s.size(); ++i) {
        if (std::isdigit(static_cast<unsigned char>(s[i])) || s[i] == '-' || s[i] == '+') {
            char* end = nullptr;
            const double v = std::strtod(s.c_str() + i, &end);
            if (end != s.c_str() + i) return v;
        }
    }
    return std::nullopt;
}

class MeasureRun : public ::testing::Test {
  protected:
    // Starts the program on `scene`, with `files` (path under the device
    // root, content) written first.
    void Begin(const std::string& scene,
               const std::vector<std::pair<std::string, std::string>>& files = {}) {
        run_ = std::make_unique<product_test::ProductRun>("celvane-measure", scene);
        ASSERT_TRUE(run_->ImageOk());
        for (const auto& [path, text] : files) run_->root().Write(path, text);
        ASSERT_TRUE(run_->Start());
    }
    void TearDown() override {
        if (run_) {
            EXPECT_EQ(run_->Finish(), 0);
        }
    }
    product_test::ProductRun& run() { return *run_; }

    // Keys, one script word each ("shift+F4", "F2", "5", "RETURN").
    void Keys(std::initializer_list<const char*> keys) {
        std::string lines;
        for (const char* k : keys) lines += std::string("key ") + k + "\n";
        run_->Type(lines);
    }
    // A frequency typed into the open frequency dialog, in MHz.
    void TypeMhz(const std::string& digits) {
        std::string lines;
        for (char c : digits)
            lines += std::string("key ") + (c == '.' ? "PERIOD" : std::string(1, c)) + "\n";
        run_->Type(lines + "key F3\n");
    }

    // Centre and span typed into the frequency menu in MHz; waits until the
    // setup holds the span.
    void CentreAndSpan(const std::string& centre, const std::string& span, uint64_t span_hz) {
        Keys({"shift+F1", "F3"});
        TypeMhz(centre);
        Keys({"F4"});
        TypeMhz(span);
        ASSERT_TRUE(Until([&](CSpecAnMode& s) {
            return s.GetSASetup()->GetFrequencyRange()->GetSpan() == span_hz;
        }));
    }

    // Runs `fn` with the screen on the user-interface thread.
    void OnScreen(const std::function<void(CSpecAnMode&)>& fn) {
        ASSERT_TRUE(run_->OnUi([&] {
            CSpecAnMode* s = run_->Spectrum();
            ASSERT_NE(s, nullptr);
            fn(*s);
        }));
    }
    // Waits until `ok` holds on the user-interface thread.
    bool Until(const std::function<bool(CSpecAnMode&)>& ok) {
        return Eventually([&] {
            bool r = false;
            run_->OnUi([&] {
                if (CSpecAnMode* s = run_->Spectrum()) r = ok(*s);
            });
            return r;
        });
    }
    // A readout field's value.
    core::Text Cell(int row, int column) {
        core::Text t;
        OnScreen([&](CSpecAnMode& s) { t = s.readout_panel()->GetCell(row, column)->GetValue(); });
        return t;
    }
    // Waits until the field's number stands within `tolerance` of `want`.
    ::testing::AssertionResult CellNear(int row, int column, double want, double tolerance) {
        core::Text last;
        const bool ok = Until([&](CSpecAnMode& s) {
            last = s.readout_panel()->GetCell(row, column)->GetValue();
            const auto v = NumberIn(last);
            return v && std::abs(*v - want) <= tolerance;
        });
        if (ok) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
               << "field (" << row << ", " << column << ") reads \"" << core::LowBytes(last)
               << "\", not " << want << " +- " << tolerance;
    }
    std::string SoftKey(int key) {
        std::string t;
        OnScreen(
            [&](CSpecAnMode& s) { t = core::LowBytes(s.soft_key_menu()->Key(key)->GetTitle()); });
        return t;
    }

    // A screenshot taken once the program has taken every key typed so far.
    specan_screen::Screen Shot(const std::string& name) {
        const std::filesystem::path png =
            run().root().path() / (name + std::to_string(++shots_) + ".png");
        run().Type("shot " + png.string() + "\n");
        specan_screen::Screen s;
        EXPECT_TRUE(Eventually([&] {
            s = specan_screen::ReadPng(png);
            return !s.bytes.empty();
        }));
        return s;
    }

    // The trace folder of the flash volume and the trace files in it.
    std::filesystem::path Traces() { return run().root().path() / "FlashFX Disk" / "My Traces"; }
    std::vector<std::filesystem::path> TraceFiles() {
        namespace fs = std::filesystem;
        std::vector<fs::path> out;
        if (fs::exists(Traces()))
            for (const auto& e : fs::directory_iterator(Traces()))
                if (e.path().extension() == ".twf") out.push_back(e.path());
        return out;
    }

    std::vector<BoardRecord> Records() {
        return specan_screen::ReadBoardLog(run_->root().path() / "board.log");
    }
    size_t RecordCount() { return Records().size(); }
    // The first record of `command` after `after` that satisfies `ok`.
    std::optional<BoardRecord> NextRecord(
        size_t after, uint16_t command,
        const std::function<bool(const BoardRecord&)>& ok = [](const BoardRecord&) {
            return true;
        }) {
        std::optional<BoardRecord> found;
        Eventually([&] {
            const auto all = Records();
            for (size_t i = after; i < all.size(); ++i)
                if (all[i].command == command && ok(all[i])) {
                    found = all[i];
                    return true;
                }
            return false;
        });
        return found;
    }
    // The first measurement message (a sweep or a function's) after `after`.
    std::optional<BoardRecord> NextMeasurement(size_t after) {
        std::optional<BoardRecord> found;
        Eventually([&] {
            const auto all = Records();
            for (size_t i = after; i < all.size(); ++i) {
                const uint16_t c = all[i].command;
                if (c == kSweep || c == kOccupied || c == kChannel || c == kAdjacent ||
                    c == kAudio || c == kZeroSpan) {
                    found = all[i];
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    // Switches the function of menu 17's soft key on and waits for two
    // whole sweeps of it.
    void SwitchOn(const char* key, uint32_t id) {
        Keys({"shift+F4", key, "F1"});
        ASSERT_TRUE(Until([&](CSpecAnMode& s) {
            return s.GetCurrentMeasurement() && s.GetCurrentMeasurement()->GetId() == id;
        }));
        WholeSweeps(2);
    }
    void WholeSweeps(int count) {
        int sweeps = 0;
        OnScreen([&](CSpecAnMode& s) { sweeps = s.GetCompletedSweeps(); });
        ASSERT_TRUE(
            Until([&](CSpecAnMode& s) { return s.GetCompletedSweeps() >= sweeps + count; }));
    }
    // Waits until the result row's field holds a number; that number.
    double Shown(int column) {
        std::optional<double> v;
        EXPECT_TRUE(Eventually([&] { return (v = NumberIn(Cell(4, column))).has_value(); }))
            << "field " << column << " reads \"" << core::LowBytes(Cell(4, column)) << "\"";
        return v.value_or(std::nan(""));
    }
    // Quick save by keys; the one file written.
    std::filesystem::path QuickSaved() {
        for (const std::filesystem::path& p : TraceFiles()) std::filesystem::remove(p);
        Keys({"shift+F6", "F1"});
        std::vector<std::filesystem::path> files;
        EXPECT_TRUE(Eventually([&] { return (files = TraceFiles()).size() == 1; }));
        return files.empty() ? std::filesystem::path() : files[0];
    }
    // Python's reading of the file against the checks.
    static int Check(const std::filesystem::path& file, const std::vector<std::string>& checks) {
        std::string cmd = std::string("/usr/bin/python3 ") + CELVANE_SOURCE_DIR +
                          "/app/tests/trace_results_check.py " + specan_screen::Quote(file);
        for (const std::string& c : checks) cmd += " '" + c + "'";
        return specan_screen::Shell(cmd);
    }
    static std::string Near(const std::string& name, double value, double tolerance) {
        char text[160];
        std::snprintf(text, sizeof text, "%s~%.6f/%.6f", name.c_str(), value, tolerance);
        return text;
    }
    // A frequency field ("13.013 MHz") in hertz.
    std::optional<double> ShownHertz(int column) {
        const std::string text = core::LowBytes(Cell(4, column));
        const std::optional<double> v = NumberIn(Cell(4, column));
        if (!v) return v;
        if (text.find("GHz") != std::string::npos) return *v * 1e9;
        if (text.find("MHz") != std::string::npos) return *v * 1e6;
        if (text.find("kHz") != std::string::npos) return *v * 1e3;
        return *v;
    }

    // The carrier-to-interference values a row shows.
    struct CarrierValues {
        double carrier = 0, interference = 0, difference = 0;
    };
    // On the C/I page: the live values cleared, the marker to the peak (the
    // channel at `centre_hz`), measured as carrier and as interference; the
    // values the row then shows. `sweeping`: the trace still comes in, so
    // the marker stands at the peak's point once a whole sweep has measured
    // it there.
    void MeasureCarrierRatio(double centre_hz, bool sweeping, CarrierValues& shown) {
        Keys({"shift+F4", "F7", "LEFT"});
        ASSERT_TRUE(Until([](CSpecAnMode& s) { return s.GetCarrierPower() == -1000.0; }));
        // The marker goes to the peak once a whole sweep has been searched.
        Keys({"F2"});
        ASSERT_TRUE(Until([centre_hz](CSpecAnMode& s) {
            int marker = 0;
            double level = 0;
            uint64_t hz = 0;
            return s.GetActiveFunction() == 25 && s.GetGraphPanel()->GetCurrentMarker(marker) &&
                   s.GetGraphPanel()->GetMarkerValues(marker, level, hz) &&
                   std::abs(static_cast<double>(hz) - centre_hz) <= 300e3;
        }));
        if (sweeping) WholeSweeps(2);
        Keys({"F3"});
        ASSERT_TRUE(Until([](CSpecAnMode& s) { return s.GetCarrierPower() > -999; }));
        Keys({"F4"});
        ASSERT_TRUE(Until([](CSpecAnMode& s) { return s.GetPowerDifference() > -999; }));
        shown = {Shown(1), Shown(2), Shown(3)};
    }

    std::unique_ptr<product_test::ProductRun> run_;
    int shots_ = 0;
};

}  // namespace specan_functions
