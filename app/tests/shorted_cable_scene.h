#pragma once
// A scene of the simulated board: a cable of 30 m at 0.05 dB/m at 1 GHz,
// shorted at its far end, behind a reflectometer without errors. The loss
// of the scene's cable grows with the root of the frequency.
#include <cmath>

namespace shorted_cable {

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
