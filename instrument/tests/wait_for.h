#pragma once
// Polls a condition until it holds or the time runs out, in real time or on
// the program's clock.
#include <chrono>
#include <cstdint>
#include <thread>

#include "platform/kernel/clock.h"

namespace instrument_test {

// True as soon as done() holds; checks once more when real_ms have passed.
template <typename F>
bool WaitFor(F done, int real_ms = 5000) {
    for (int i = 0; i < real_ms; ++i) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

// True once done() holds, looked at every 10 ms of the program's clock, or
// false after `ms` of it: the clock waits for each look, so the time read
// afterwards is when it came, within a step.
template <typename F>
bool WaitOnClock(F done, uint32_t ms) {
    const uint64_t end = plat::now_ms() + ms;
    while (!done()) {
        if (plat::now_ms() >= end) return false;
        plat::sleep_ms(10);
    }
    return true;
}

}  // namespace instrument_test
