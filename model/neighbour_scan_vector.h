#pragma once
// The vector forms of the ranged scan's search for candidates: the test of a run of the grid's
// entries against the range, and the sort of the slots found into index order. Written once
// over a set of vector lanes and compiled for each, as the avoidance scan is (see
// avoidance_scan_vector.h).

#include <cstdint>

#include "model/used_persons.h"

namespace vandro::steer {
namespace neighbour_scan {

// The numbers and positions of the run's entries but `self` whose squared distance from (px, py),
// in single precision, lies below `in`, written from `entry`, `x` and `y` on; `unsure` set when
// any lies in [in, out] or is NaN. Each is `GapTest::SquaredDistanceInSingle`: the same
// subtractions, and the same fused form over the same rounded square.
template <class L>
int FilterRun(const EntryRun& run, float px, float py, std::int32_t self, float in, float out,
              std::int32_t* entry, float* x, float* y, bool& unsure) {
    const auto atX = L::SplatFloat(px), atY = L::SplatFloat(py);
    const auto below = L::SplatFloat(in), beyond = L::SplatFloat(out);
    const auto selves = L::SplatInt(self);
    // The run's arrays in locals: the stores below could otherwise alias the run's pointers.
    const float* const runX = run.x;
    const float* const runY = run.y;
    const int count = run.count;
    int taken = 0;
    unsigned doubtful = 0;
    for (int e = 0; e < count; e += L::kWidth) {
        const int left = count - e;
        const unsigned present = left >= L::kWidth ? L::kAll : (1u << left) - 1;
        const auto xs = L::LoadFloatsUpTo(runX + e, left);
        const auto ys = L::LoadFloatsUpTo(runY + e, left);
        const auto dx = L::SubFloats(xs, atX);
        const auto dy = L::SubFloats(ys, atY);
        const auto d2 = L::FmaFloats(dx, dx, L::MulFloats(dy, dy));
        const auto numbers = L::CountingFrom(run.first + e);
        const unsigned surelyIn = L::LessFloatBits(d2, below);
        doubtful |= ~surelyIn & ~L::GreaterFloatBits(d2, beyond) & present;
        const unsigned taking = surelyIn & ~L::EqualIntBits(numbers, selves) & present;
        L::CompressFloats(x + taken, xs, taking);
        L::CompressFloats(y + taken, ys, taking);
        taken += L::CompressInts(entry + taken, numbers, taking);
    }
    unsure = doubtful != 0;
    return taken;
}

}  // namespace neighbour_scan
}  // namespace vandro::steer
