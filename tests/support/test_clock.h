#pragma once
// A frame clock that stands still until the test moves it.

#include <cstdint>

#include "view/frame_loop.h"

namespace vandro::testing {

class TestClock : public FrameClock {
public:
    std::int64_t NowNanoseconds() override { return now; }
    void Advance(std::int64_t nanoseconds) { now += nanoseconds; }

    std::int64_t now = 1'000'000'000;
};

}  // namespace vandro::testing
