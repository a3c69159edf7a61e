#pragma once
// The power meter's road pairs: a sensor of each family on the port it
// answers on, the keys that choose that port on the mode selection, and the
// quiet scene with it plugged in.
#include <string>

#include "app/tests/road_pair.h"

namespace road_pair {

struct PowerSensor {
    const char* model;
    const char* com1;
    const char* usb;
    const char* chosen;  // the port's row of the power meter list
};

// Through-line on the serial port, terminating on the serial port, peak on
// USB.
inline constexpr PowerSensor kPowerSensors[] = {
    {"K610", "K610", "none", "shift+F3 RETURN"},
    {"K615", "K615", "none", "shift+F3 RETURN"},
    {"K640", "none", "K640", "shift+F3 DOWN RETURN"},
};

inline std::string PowerScene(const PowerSensor& s) {
    return QuietScene(std::string(R"("peripherals": {"com1": ")") + s.com1 + R"(", "usb": ")" +
                      s.usb + R"(", "sensor": {"level_dbm": 10}})");
}

}  // namespace road_pair
