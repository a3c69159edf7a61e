// The network analyzer's distance-to-fault markers in feet, its Auto range
// and its key lock, in the program itself in this process on the simulated
// board, driven by keys as the user presses them.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/tests/product_run.h"
#include "app/tests/vna_in_process.h"
#include "core/res_string.h"
#include "files/vna_meas_setup.h"
#include "platform/framework/system_services.h"
#include "platform/text/utf.h"
#include "platform/window/window.h"
#include "screens/vna/vna_mode.h"
#include "widgets/graph_panel.h"
#include "widgets/readout_panel.h"
#include "widgets/text_widget.h"

using product_test::ProductRun;

namespace {

// The definition of the foot.
constexpr double kMetresPerFoot = 0.3048;

// A cable of 30 m with the velocity factor of the factory setup, one fault
// at 12 m and a matched far end, behind a reflectometer without errors:
// the distance-to-fault trace peaks at the fault.
constexpr double kFaultMetres = 12.0;
constexpr char kFaultScene[] = R"({"receiver": {"noise_variation": false},
  "error_terms": {"directivity_db": 300, "source_match_db": 300,
                  "reflection_tracking_db": 0, "tracking_delay_ns": 0},
  "dut": {"cable": {"length_m": 30, "loss_db_per_m": 0, "velocity_factor": 0.89},
          "faults": [{"distance_m": 12.0, "return_loss_db": 10.0}],
          "termination": "load", "load_return_loss_db": 60}})";

// The readout's active-marker cell: "M1:-10.00dB/39.370 ft".
struct MarkerCell {
    std::string text;
    double db = 0, position = 0;
    std::string unit;
    bool parsed = false;
};

MarkerCell ParseMarkerCell(const std::string& text) {
    MarkerCell c;
    c.text = text;
    static const std::regex kForm(
        R"(^M\d(?:-M\d)?:\s*([-+0-9.]+)dB/(-?[0-9.]+) ?(ft|m|GHz|MHz|kHz|Hz)$)");
    std::smatch m;
    if (!std::regex_match(text, m, kForm)) return c;
    c.db = std::stod(m[1]);
    c.position = std::stod(m[2]);
    c.unit = m[3];
    c.parsed = true;
    return c;
}

struct Screen {
    MarkerCell marker;
    double m1_mm = 0, m2_mm = 0;
    bool m1_on = false, m2_on = false;
    double start_m = 0, stop_m = 0;
    int points = 0, type = 0;
};

Screen Look(ProductRun& run) {
    Screen s;
    vna_in_process::OnVna(run, [&](CVnaMode& vna) {
        s.type = vna.CurrentType();
        CVNAMeasSetup* setup = vna.GetVnaSetup();
        s.start_m = setup->GetDtfStartRaw();
        s.stop_m = setup->GetDtfStopRaw();
        s.points = setup->GetDataPoints();
        if (CReadoutPanel* panel = vna.readout_panel())
            if (CTextWidget* cell = panel->GetCell(3, 2))
                s.marker = ParseMarkerCell(plat::to_utf8(cell->GetValue()));
        if (CGraphPanel* graph = vna.GetGraphPanel()) {
            double level = 0;
            uint64_t at = 0;
            s.m1_on = graph->GetMarkerState(0) != 0 && graph->GetMarkerValues(0, level, at) != 0;
            s.m1_mm = static_cast<double>(at);
            s.m2_on = graph->GetMarkerState(1) != 0 && graph->GetMarkerValues(1, level, at) != 0;
            s.m2_mm = static_cast<double>(at);
        }
    });
    return s;
}

// The program on the factory network analyzer setup, measuring distance to
// fault by keys; false when it did not get there.
bool StartOnDistanceToFault(ProductRun& run) {
    if (!run.ImageOk() || !run.Start()) return false;
    run.RecallSetup(1);  // the factory network analyzer setup
    if (!product_test::Eventually([&] { return Look(run).type == vna::kMatch; })) return false;
    run.Type("key shift+F4\nkey F1\nkey F2\n");  // Measure: distance to fault
    return product_test::Eventually([&] { return Look(run).type == vna::kDistanceToFault; });
}

// Distance to fault in feet: marker 1 at the highest peak reads the scene's
// fault distance in feet; marker 2 moved by the wheel with delta on reads
// its distance from marker 1 in feet, and keeps doing so after the wheel's
// pause; after a switch to cable loss the markers read frequencies.
TEST(VnaMarkersProgram, DistanceToFaultMarkersReadInFeet) {
    ProductRun run{"celvane-vna-feet", kFaultScene};
    ASSERT_TRUE(StartOnDistanceToFault(run));
    // Units: feet.
    run.Type("key F4\n");
    // Marker 1 on, to the highest peak.
    run.Type("key shift+F5\nkey F2\n");
    Screen s;
    ASSERT_TRUE(product_test::Eventually([&] {
        s = Look(run);
        return s.m1_on && s.marker.parsed && s.marker.unit == "ft";
    })) << s.marker.text;
    const double spacing_ft = [&] {
        const Screen now = Look(run);
        return (now.stop_m - now.start_m) / (now.points - 1) / kMetresPerFoot;
    }();
    const double fault_ft = kFaultMetres / kMetresPerFoot;
    // Marker to the highest peak, once a whole sweep has ranked the peaks:
    // pressed again until the marker stands there.
    int polls = 0;
    ASSERT_TRUE(product_test::Eventually([&] {
        if (polls++ % 50 == 0) run.Type("key F3\n");
        s = Look(run);
        return s.m1_on && s.marker.parsed &&
               std::abs(s.marker.position - fault_ft) < 2 * spacing_ft;
    })) << s.marker.text
        << " want " << fault_ft << " ft";
    EXPECT_EQ(s.marker.unit, "ft") << s.marker.text;
    EXPECT_NEAR(s.marker.position, fault_ft, spacing_ft) << s.marker.text;
    // The marker's own distance in feet, as the cell shows it (three
    // decimals).
    EXPECT_NEAR(s.marker.position, s.m1_mm / 1000.0 / kMetresPerFoot, 0.0006) << s.marker.text;

    // Marker 2 on, delta against marker 1, moved by the wheel; then more
    // than the wheel's pause passes.
    run.Type("key F1\nkey F2\nkey F5\nwheel 40\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    ASSERT_TRUE(product_test::Eventually([&] {
        s = Look(run);
        return s.m2_on && s.marker.parsed && s.marker.text.rfind("M2-M1:", 0) == 0 &&
               s.m2_mm != s.m1_mm;
    })) << s.marker.text;
    const double delta_ft = (s.m2_mm - s.m1_mm) / 1000.0 / kMetresPerFoot;
    EXPECT_EQ(s.marker.unit, "ft") << s.marker.text;
    EXPECT_NEAR(s.marker.position, delta_ft, 0.0006) << s.marker.text;
    EXPECT_GT(std::abs(delta_ft), 10 * spacing_ft) << s.marker.text;

    // Measure: cable loss. The markers stand at frequencies of its sweep.
    run.Type("key shift+F4\nkey F1\nkey F3\nkey shift+F5\n");
    ASSERT_TRUE(product_test::Eventually([&] {
        s = Look(run);
        return s.type == vna::kCableLoss && s.marker.parsed &&
               (s.marker.unit == "GHz" || s.marker.unit == "MHz");
    })) << s.marker.text;
    EXPECT_EQ(run.Finish(), 0);
}

struct Scale {
    double top = 0, bottom = 0;
    std::vector<double> trace;
    uint64_t start = 0, stop = 0;
};

Scale ReadScale(ProductRun& run) {
    Scale s;
    vna_in_process::OnVna(run, [&](CVnaMode& vna) {
        CVNAMeasSetup* setup = vna.GetVnaSetup();
        s.top = setup->GetAmplitudeTop();
        s.bottom = setup->GetAmplitudeBottom();
        s.start = setup->GetFrequencyRange()->GetStart();
        s.stop = setup->GetFrequencyRange()->GetStop();
        s.trace = vna.GetShownTrace();
    });
    return s;
}

// Presses Auto range (soft key 1 of the amplitude page, which is shown) and
// returns the scale it set. The scale is first set to one that no Auto
// range of these traces gives, so that the press is seen to be taken.
Scale PressAutoRange(ProductRun& run) {
    constexpr double kTop = -40.0, kBottom = -90.0;
    vna_in_process::OnVna(run, [&](CVnaMode& vna) {
        vna.GetVnaSetup()->SetAmplitudeTop(kTop);
        vna.GetVnaSetup()->SetAmplitudeBottom(kBottom);
    });
    run.Type("key F1\n");
    Scale s;
    EXPECT_TRUE(product_test::Eventually([&] {
        s = ReadScale(run);
        return s.top != kTop || s.bottom != kBottom;
    }));
    return s;
}

// The closed form of a trace of the shorted cable over a sweep, at `n`
// points: its highest and lowest value (the loss grows with frequency).
std::pair<double, double> Bounds(const Scale& s, double ways) {
    return {ways * shorted_cable::OneWayLossAt(static_cast<double>(s.start)),
            ways * shorted_cable::OneWayLossAt(static_cast<double>(s.stop))};
}

// Auto range pressed at any moment of the continuous sweep frames the whole
// trace of the shorted cable (its return loss, both ways), not the part of
// the sweep measured so far.
TEST(VnaAutoRangeProgram, MidSweepFramesTheWholeTrace) {
    ProductRun run{"celvane-vna-autorange", shorted_cable::kScene};
    ASSERT_TRUE(run.ImageOk());
    ASSERT_TRUE(run.Start());
    run.RecallSetup(1);  // match, continuous
    ASSERT_TRUE(product_test::Eventually([&] {
        const Scale s = ReadScale(run);
        return s.trace.size() > 2 && s.stop > s.start;
    }));
    // Amplitude page; then Auto range at moments spread over the sweeps.
    run.Type("key shift+F3\n");
    for (int press = 0; press < 16; ++press) {
        SCOPED_TRACE(press);
        std::this_thread::sleep_for(std::chrono::milliseconds(37 * press % 230));
        const Scale s = PressAutoRange(run);
        const auto [highest, lowest] = Bounds(s, 2.0);
        EXPECT_GE(s.top, highest - 0.05) << "bottom " << s.bottom;
        EXPECT_LE(s.bottom, lowest + 0.05) << "top " << s.top;
    }
    EXPECT_EQ(run.Finish(), 0);
}

// Match, distance to fault, then cable loss: Auto range frames the cable
// loss trace (the loss one way), closely, not the distance-to-fault
// trace's extremes.
TEST(VnaAutoRangeProgram, OnCableLossAfterDistanceToFaultFramesTheCableLoss) {
    ProductRun run{"celvane-vna-autorange-loss", shorted_cable::kScene};
    ASSERT_TRUE(run.ImageOk());
    ASSERT_TRUE(run.Start());
    run.RecallSetup(1);
    ASSERT_TRUE(product_test::Eventually([&] { return Look(run).type == vna::kMatch; }));
    run.Type("key shift+F4\nkey F1\nkey F2\n");
    ASSERT_TRUE(product_test::Eventually([&] {
        return Look(run).type == vna::kDistanceToFault && ReadScale(run).trace.size() > 2;
    }));
    run.Type("key F1\nkey F3\n");
    // A whole cable-loss trace on the screen: every point near its closed
    // form.
    Scale s;
    ASSERT_TRUE(product_test::Eventually([&] {
        if (Look(run).type != vna::kCableLoss) return false;
        s = ReadScale(run);
        if (s.trace.size() < 2) return false;
        const size_t n = s.trace.size();
        for (size_t i = 0; i < n; ++i) {
            const double hz = static_cast<double>(s.start) + static_cast<double>(s.stop - s.start) *
                                                                 static_cast<double>(i) /
                                                                 static_cast<double>(n - 1);
            if (!(std::abs(s.trace[i] - shorted_cable::OneWayLossAt(hz)) < 0.05)) return false;
        }
        return true;
    }));
    // A sweep later, Auto range.
    const auto completed = [&run] {
        int n = 0;
        run.OnUi([&] {
            if (CMeasurementBase* m = run.Measurement()) n = m->GetCompletedSweeps();
        });
        return n;
    };
    const int seen = completed();
    ASSERT_TRUE(product_test::Eventually([&] { return completed() > seen; }));
    run.Type("key shift+F3\n");
    const auto [highest, lowest] = Bounds(s, 1.0);
    s = PressAutoRange(run);
    EXPECT_GE(s.top, highest - 0.05) << "bottom " << s.bottom;
    EXPECT_LE(s.bottom, lowest + 0.05) << "top " << s.top;
    // Closely: ten divisions of at most a tenth of the trace's range above
    // the tightest scale's step.
    EXPECT_LE(s.top - s.bottom, 10.0) << "top " << s.top << " bottom " << s.bottom;
    EXPECT_EQ(run.Finish(), 0);
}

// A key pressed while the network analyzer uploads its calibration terms
// at its start is answered: the question beep, and the key lock's text in
// the status line while the lock holds.
TEST(VnaKeyLockProgram, AKeyDuringTheUploadBeepsAndSaysWhy) {
    ProductRun run{"celvane-vna-key-lock", shorted_cable::kScene};
    ASSERT_TRUE(run.ImageOk());
    ASSERT_TRUE(run.Start());
    plat::reset_system_service_calls();
    // The network analyzer starts: its upload holds the keys for a few
    // seconds. A key at once.
    run.RecallSetup(1);
    run.Type("key shift+F5\n");
    constexpr uint32_t kKeyLockText = 64392, kQuestionBeep = 0x20;
    constexpr ColorSchemeIndex kShownMessageColour = 46;
    bool locked_seen = false, text_seen = false;
    std::u16string caption;
    ASSERT_TRUE(product_test::Eventually([&] {
        run.OnUi([&] {
            auto* vna = dynamic_cast<CVnaMode*>(run.app().GetCurrentMode());
            if (!vna || !vna->IsUploadBusy() || !vna->readout_panel()) return;
            locked_seen = true;
            CReadoutPanel* panel = vna->readout_panel();
            caption = panel->GetRowCaption(CReadoutPanel::kCaptionRow);
            // Shown as a message is: in its own colour, while the lock holds.
            text_seen |= caption == LoadResString(kKeyLockText) &&
                         panel->GetHighlightColour() == kShownMessageColour;
        });
        const auto beeps = plat::system_service_calls().beeps;
        const bool beeped = std::count(beeps.begin(), beeps.end(), kQuestionBeep) > 0;
        return text_seen && beeped;
    })) << "locked "
        << locked_seen << ", caption " << plat::to_utf8(caption);
    // The lock ends; the key that was refused did nothing.
    ASSERT_TRUE(product_test::Eventually([&] {
        bool free = false;
        run.OnUi([&] {
            auto* vna = dynamic_cast<CVnaMode*>(run.app().GetCurrentMode());
            free = vna && !vna->IsUploadBusy() && !vna->IsDownloadBusy();
        });
        return free;
    }));
    EXPECT_EQ(run.Finish(), 0);
}

// The texts of the windows shown over the program's frame, with their
// children's (user-interface thread).
std::string TextsOverTheFrame(ProductRun& run) {
    std::string out;
    const std::function<void(plat::Window*)> gather = [&](plat::Window* w) {
        out += plat::to_utf8(w->text()) + "|";
        for (plat::Window* c : w->children()) gather(c);
    };
    run.OnUi([&] {
        CModeBase* screen = run.app().GetCurrentMode();
        plat::Window* frame = screen ? screen->main_frame() : nullptr;
        for (plat::Window* w : plat::top_level_windows())
            if (w != frame && w->is_visible()) gather(w);
    });
    return out;
}

// A stop distance typed above the greatest distance the sweep reaches, on a
// cable of Vp 85 % (27.389 m, shown as "27.4"): the entry shows the maximum
// in its place, a second Enter takes it, the program says the distance was
// above the maximum, and the stop holds the maximum, (N - 1) Vp c / (2 span).
TEST(VnaDistanceEntryProgram, AStopAboveTheMaximumIsHeldAtItWithItsMessage) {
    ProductRun run{"celvane-vna-stop-above", kFaultScene};
    ASSERT_TRUE(StartOnDistanceToFault(run));
    // The cable page: Vp 85 %, and back.
    run.Type("key F5\nkey F2\nkey 8\nkey 5\nkey RETURN\nkey F8\n");
    float vp = 0;
    ASSERT_TRUE(product_test::Eventually([&] {
        vna_in_process::OnVna(run, [&](CVnaMode& vna) { vp = vna.GetVnaSetup()->GetDtfVp(); });
        return std::abs(vp - 0.85f) < 1e-6f;
    })) << vp;
    const std::string above = plat::to_utf8(LoadResString(64188));
    run.Type("key F3\nkey 3\nkey 5\nkey RETURN\nkey RETURN\n");
    std::string shown;
    ASSERT_TRUE(product_test::Eventually([&] {
        shown = TextsOverTheFrame(run);
        return shown.find(above) != std::string::npos;
    })) << "no message over the frame: "
        << shown;
    run.Type("key RETURN\n");
    double stop = 0, max = 0, closed = 0;
    ASSERT_TRUE(product_test::Eventually([&] {
        vna_in_process::OnVna(run, [&](CVnaMode& vna) {
            CVNAMeasSetup* setup = vna.GetVnaSetup();
            stop = setup->GetDtfStopRaw();
            max = setup->GetMaxDistance();
            const double span = static_cast<double>(setup->GetFrequencyRange()->GetStop() -
                                                    setup->GetFrequencyRange()->GetStart());
            closed = (setup->GetDataPoints() - 1) * static_cast<double>(setup->GetDtfVp()) *
                     299792458.0 / (2 * span);
        });
        return stop > 20.0 && TextsOverTheFrame(run).find(above) == std::string::npos;
    })) << stop;
    EXPECT_NEAR(stop, max, 1e-4);
    EXPECT_NEAR(stop, closed, 1e-3);
    EXPECT_LT(std::abs(closed - 27.389), 5e-4) << "the case of a maximum that rounds up";
    EXPECT_EQ(run.Finish(), 0);
}

}  // namespace
