#include "ui/frame_rate_meter.h"

namespace vandro {
namespace {

constexpr std::int64_t kNanosecondsPerSecond = 1'000'000'000;

}  // namespace

std::optional<double> FrameRateMeter::Stepped(std::int64_t now) {
    // The count runs from one step to another: the time before the first one is no frame's.
    if (!first_) {
        first_ = now;
        steps_ = 0;
        return std::nullopt;
    }
    ++steps_;
    const std::int64_t elapsed = now - *first_;
    if (elapsed < kNanosecondsPerSecond) return std::nullopt;
    const double rate = static_cast<double>(steps_) * static_cast<double>(kNanosecondsPerSecond) /
                        static_cast<double>(elapsed);
    first_ = now;
    steps_ = 0;
    return rate;
}

}  // namespace vandro
