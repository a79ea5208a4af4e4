#pragma once
// A frame clock that stands still until the test moves it.

#include <cstdint>

#include "control/frame_loop.h"

namespace vandro::testing {

class TestClock : public FrameClock {
  public:
    std::int64_t NowNanoseconds() override { return now; }
    /// Sleeping moves the clock on at once, and is counted.
    void SleepUntil(std::int64_t deadline) override {
        ++sleeps;
        if (now < deadline) now = deadline;
    }
    void Advance(std::int64_t nanoseconds) { now += nanoseconds; }

    std::int64_t now = 1'000'000'000;
    int sleeps = 0;
};

}  // namespace vandro::testing
