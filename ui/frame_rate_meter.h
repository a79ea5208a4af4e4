#pragma once
// The frame rate of a run as the status line shows it: the steps counted over each whole second
// of the clock.

#include <cstdint>
#include <optional>

namespace vandro {

class FrameRateMeter {
  public:
    /// A step was drawn at `now` (clock nanoseconds). Once a second or more has passed since
    /// the first step counted, returns the steps per second since then and counts afresh.
    std::optional<double> Stepped(std::int64_t now);
    /// The run stopped or paused: the next step starts a new count.
    void Reset() { first_.reset(); }

  private:
    std::optional<std::int64_t> first_;  ///< when the count began
    std::int64_t steps_ = 0;             ///< steps after the first one
};

}  // namespace vandro
