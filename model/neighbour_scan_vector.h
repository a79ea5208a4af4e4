#pragma once
// The vector forms of the ranged scan's search for candidates: the test of a run of the grid's
// entries against the range, and the sort of the slots found into index order. Written once
// over a set of vector lanes and compiled for each, as the avoidance scan is (see
// avoidance_scan_vector.h).

#include <cstdint>

#include "model/used_persons.h"

namespace vandro::steer {
namespace neighbour_scan {

// The numbers and positions of the run's entries but `self` whose squared distance from (px, py)
// lies below `sureIn`, written from `entry`, `x` and `y` on; `unsure` set when any lies in [sureIn,
// sureOut] or is NaN. Each squared distance is the reference's: the difference of two floats in
// single precision is the reference's dx (rounded once in double, then in single), and both squares
// are exact in double, so the fused form rounds only their sum, as the reference's addition does.
template <class L>
int FilterRun(const EntryRun& run, float px, float py, std::int32_t self, double sureIn,
              double sureOut, std::int32_t* entry, float* x, float* y, bool& unsure) {
    using D = typename L::D;
    const auto atX = L::SplatFloat(px), atY = L::SplatFloat(py);
    const D in = L::Splat(sureIn), far = L::Splat(sureOut);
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
        const D dx = L::Widen(L::SubFloats(xs, atX));
        const D dy = L::Widen(L::SubFloats(ys, atY));
        const D d2 = L::Fma(dx, dx, L::Mul(dy, dy));
        const auto numbers = L::CountingFrom(run.first + e);
        const unsigned surelyIn = L::LessBits(d2, in);
        doubtful |= ~surelyIn & ~L::GreaterBits(d2, far) & present;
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
