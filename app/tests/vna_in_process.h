#pragma once
// The network analyzer in the program run in this process: a scene of the
// simulated board with a known cable, and the screen as the user-interface
// thread sees it.
#include <cmath>
#include <functional>

#include "app/tests/product_run.h"
#include "screens/vna/vna_mode.h"

namespace shorted_cable {

// A cable of 30 m at 0.05 dB/m at 1 GHz, shorted at its far end, behind a
// reflectometer without errors. The loss of the scene's cable grows with
// the root of the frequency.
inline constexpr char kScene[] = R"({"receiver": {"noise_variation": false},
  "error_terms": {"directivity_db": 300, "source_match_db": 300,
                  "reflection_tracking_db": 0, "tracking_delay_ns": 0},
  "dut": {"cable": {"length_m": 30, "loss_db_per_m": 0.05}, "faults": [],
          "termination": "short"}})";
inline constexpr double kDbAt1GHz = 30 * 0.05;

// The cable's loss one way at `hz` (negative dB).
inline double OneWayLossAt(double hz) {
    return -kDbAt1GHz * std::sqrt(hz / 1e9);
}

}  // namespace shorted_cable

namespace vna_in_process {

// Runs `fn` on the user-interface thread with the network analyzer when it
// is the current screen and takes keys (no calibration terms travelling);
// false otherwise.
inline bool OnVna(product_test::ProductRun& run, const std::function<void(CVnaMode&)>& fn) {
    bool ran = false;
    run.OnUi([&] {
        auto* vna = dynamic_cast<CVnaMode*>(run.app().GetCurrentMode());
        if (!vna || vna->IsUploadBusy() || vna->IsDownloadBusy()) return;
        fn(*vna);
        ran = true;
    });
    return ran;
}

}  // namespace vna_in_process
