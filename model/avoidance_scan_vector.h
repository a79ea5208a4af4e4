#pragma once
// The avoidance scan several other persons at a time, written once over a set of vector lanes
// (model/vector_math.h) and compiled once for each: avoidance_scan_avx2.cpp (four doubles a
// vector) and avoidance_scan_avx512.cpp (eight). Both files are compiled with
// -ffp-contract=off: every multiply and add below rounds as written, and fused operations
// appear only where they are written out. Both widths take the same operations lane by lane,
// so they give the same weights and, adding them in the same order, the same sums.
//
// Each lane follows `WeighOther` step by step. The side of each other person and its closeness
// are the reference's bit for bit, and its weight is within `kWeightError` of the reference's:
// - the closeness takes the same basic operations in the same order, so it rounds the same;
// - rel, the bearing less the heading rounded to single precision and wrapped, is the
//   reference's wherever no value within the error of `Atan2` rounds otherwise; a lane where
//   one could, where the wrap needs a second pass, or where a value is not finite gets the
//   reference's rel;
// - the two cosines of the weight, `CosQuarter` and `CosOuter`, are each faithful.
// The weights of each tile are added in eight running sums a side, one for the slots of each
// place in a block of eight (so both widths add the same weights in the same order); the tiles'
// sums are added in tile order and the eight lanes at the end (`TileSums`), so that a long
// list's tiles may be scanned on several threads. The reference adds the weights one by one.
// Every weight is at least 0, so any order of adding keeps a sum within the same bound of the
// exact sum of its terms, and the step checks that the last bits in which the sums may differ
// from the reference's cannot show (`SumsDecideAlike`).
//
// The list is taken a tile at a time (`kScanTile` slots), and each tile in phases, each a loop
// over the tile whose passes do not depend on each other: a block's chain of dependent
// operations from positions to weight is far longer than the processor's window of waiting
// operations, while the passes of one phase overlap.

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "model/steer_step.h"
#include "model/used_persons.h"
#include "model/vector_math.h"

namespace vandro::steer {
namespace vector_scan {

static_assert(kScanTile % 64 == 0, "a tile's redo bits fill whole words");

inline constexpr double kPi = std::numbers::pi;
inline constexpr float kPiAbove = std::numbers::pi_v<float>;  // the float nearest pi, above it

// How far, in radians, the bearing less the heading (in double) may lie from the reference's:
// the bearings differ by at most the error of Atan2 and 1 ulp of the C library's atan2 (2^-51
// below pi), and the reference's subtraction rounds by half an ulp of its result (2^-50 below
// 16: the heading is within 4 pi). The scan adds the heading less or more this bound, negated,
// to the bearing, which rounds twice more by as much; 2^-48 covers these roundings with room.
inline constexpr double kDifferenceBound = vec::kAtan2Error + 0x1p-51 + 0x1p-48;

// Person p as the scan sees it: its position, and its heading less and more the bound, negated,
// so that bearing + belowHeading and bearing + aboveHeading bracket every difference bearing -
// heading that the reference can have.
struct Viewer {
    float x;
    float y;
    double belowHeading;
    double aboveHeading;
};

// Phase 1 for the block of slots from `first` on (of the tile whose positions start at x and
// y): the squared distance and the bearing of each other person. A difference of floats rounded
// once in double and again in single is the difference rounded once in single: the subtraction
// in single gives the reference's dx and dy. Both squares are exact in double (24-bit factors),
// so the fused form rounds only the sum, as the reference's dx * dx + dy * dy does. Atan2 gives
// NaN, and the lane is redone, for the zero vector (p's own slot, another person on p's spot),
// where the reference's bearing is 0, and for a NaN difference.
template <class L>
void BearBlock(const float* x, const float* y, int first, const Viewer& v, ScanLanes& lanes) {
    using D = typename L::D;
    const D dx = L::Widen(L::SubFloats(L::LoadFloats(x + first), L::SplatFloat(v.x)));
    const D dy = L::Widen(L::SubFloats(L::LoadFloats(y + first), L::SplatFloat(v.y)));
    L::Store(&lanes.distance2[first], L::Fma(dx, dx, L::Mul(dy, dy)));
    L::Store(&lanes.bearing[first], vec::Atan2<L>(dy, dx));
}

// Phase 2 for the block from `first` on: rel, the bearing less the heading rounded to single
// precision and wrapped, and the lanes to redo: where another value within the bound could
// round otherwise, where the wrap needs a second pass, or where a value is not finite.
template <class L>
void RelateBlock(int first, const Viewer& v, ScanLanes& lanes) {
    using D = typename L::D;
    using F = typename L::F;
    const D bearing = L::Load(&lanes.bearing[first]);
    const F below = L::Narrow(L::Add(bearing, L::Splat(v.belowHeading)));
    const F above = L::Narrow(L::Add(bearing, L::Splat(v.aboveHeading)));
    const unsigned unsure = ~L::EqualBits(below, above);  // also for NaN

    // The wrap of a bearing, one pass: add 2 pi at or below -pi, else subtract it above pi,
    // rounding to single.
    const D relUnwrapped = L::Widen(above);
    const D pass = L::Or(L::Keep(L::LessEqual(relUnwrapped, L::Splat(-kPi)), L::Splat(2.0 * kPi)),
                         L::Keep(L::Greater(relUnwrapped, L::Splat(kPi)), L::Splat(-2.0 * kPi)));
    const F rel = L::Narrow(L::Add(relUnwrapped, pass));
    // A second pass can follow only a result at or beyond +-pi: the float nearest pi lies
    // above it, so that is |rel| >= that float. (The reference leaves -pi after a subtracted
    // 2 pi; such a lane is redone needlessly, and rarely.)
    static_assert(static_cast<double>(kPiAbove) > kPi);
    const unsigned again = L::GreaterEqualBits(L::AbsFloats(rel), L::SplatFloat(kPiAbove));
    L::StoreFloats(&lanes.rel[first], rel);
    constexpr unsigned kLanes = (1u << L::kWidth) - 1;
    lanes.redo[first / 64] |= static_cast<std::uint64_t>((unsure | again) & kLanes) << (first % 64);
}

// Gives the lanes marked to redo the reference's rel.
inline void RedoLanes(const float* x, const float* y, const PersonRecord& p, ScanLanes& lanes,
                      int words) {
    for (int word = 0; word < words; ++word) {
        for (std::uint64_t redo = lanes.redo[word]; redo != 0; redo &= redo - 1) {
            const int k = 64 * word + std::countr_zero(redo);
            lanes.rel[k] = RelativeBearing(p, x[k], y[k]);
        }
    }
}

// 255 k / (k + gap^2) rounded to single precision, gap = distance - radius - radius floored at
// 0: the reference's operations in its order, each correctly rounded, so the same bits for any
// squared distance (0 for an infinite one, NaN for NaN).
template <class L>
typename L::D Closeness(typename L::D distance2) {
    using D = typename L::D;
    const D radius = L::Splat(kPersonRadius);
    // max gives its second operand where one is NaN: a NaN gap stays NaN, as the reference's
    // floor (gap < 0) leaves it.
    const D gap = L::Max(L::Splat(0.0), L::Sub(L::Sub(L::Sqrt(distance2), radius), radius));
    const D signal = L::Div(L::Splat(kProximityPeak * kNearCloseness),
                            L::Add(L::Splat(kNearCloseness), L::Mul(gap, gap)));
    return L::Widen(L::Narrow(signal));
}

// The running sums of a tile: for each side, the sums of the slots at each of the eight places
// of a block, in as many vectors as that takes (two for four lanes, one for eight).
template <class L>
struct RunningSums {
    static constexpr int kVectors = kScanBlock / L::kWidth;
    static_assert(kVectors * L::kWidth == kScanBlock);
    typename L::D left[kVectors];
    typename L::D right[kVectors];

    RunningSums() {
        for (int v = 0; v < kVectors; ++v) left[v] = right[v] = L::Splat(0.0);
    }
    void StoreTo(TileSums& sums) const {
        for (int v = 0; v < kVectors; ++v) {
            L::Store(&sums.left[v * L::kWidth], left[v]);
            L::Store(&sums.right[v * L::kWidth], right[v]);
        }
    }
};

// Phase 3 for the block of slots from `first` on, its `v`-th vector of a block of eight: the
// weights cos(cos(rel / 4)) times the closeness, each added to its side's running sum. c =
// cos(rel / 4) lies in [cos(pi / 4), 1], so the reference's floor at 0 never acts.
template <class L>
void WeighBlock(int first, int v, const ScanLanes& lanes, RunningSums<L>& sums) {
    using D = typename L::D;
    const D rel = L::Widen(L::LoadFloats(&lanes.rel[first]));
    const D weight = L::Mul(vec::CosOuter<L>(vec::CosQuarter<L>(rel)),
                            Closeness<L>(L::Load(&lanes.distance2[first])));
    const auto onLeft = L::Greater(rel, L::Splat(0.0));
    sums.left[v] = L::Add(sums.left[v], L::Keep(onLeft, weight));
    sums.right[v] = L::Add(sums.right[v], L::KeepNot(onLeft, weight));
}

// The slots [start, start + n) of `list`, n at most a tile: their sums.
template <class L>
RunningSums<L> ScanTile(const ScanList& list, int start, int n, const PersonRecord& p,
                        const Viewer& v, ScanLanes& lanes) {
    constexpr int kWidth = L::kWidth;
    const float* x = list.x + start;
    const float* y = list.y + start;
    // Whole blocks of eight; the list's slots past its count hold zeros.
    const int end = WholeBlocks(n);
    for (int first = 0; first < end; first += kWidth) BearBlock<L>(x, y, first, v, lanes);
    const int words = (end + 63) / 64;
    std::fill_n(lanes.redo.begin(), words, 0);
#pragma GCC unroll 2
    for (int first = 0; first < end; first += kWidth) RelateBlock<L>(first, v, lanes);
    // Slots past the list need no redo. p's own slot weighs nothing (below): any finite rel
    // serves there.
    if (n % 64 != 0) lanes.redo[n / 64] &= (std::uint64_t{1} << (n % 64)) - 1;
    const int self = list.self - start;
    const bool selfHere = self >= 0 && self < n;
    if (selfHere) {
        lanes.redo[self / 64] &= ~(std::uint64_t{1} << (self % 64));
        lanes.rel[self] = 0.0f;
    }
    RedoLanes(x, y, p, lanes, words);
    // p's own slot and the slots past the list get an infinite distance: closeness 0, so they
    // add +0.0, which leaves a sum as it is (the sums start at +0.0 and never become -0.0).
    if (selfHere) lanes.distance2[self] = INFINITY;
    for (int k = n; k < end; ++k) lanes.distance2[k] = INFINITY;

    RunningSums<L> sums;
    for (int block = 0; block < end; block += kScanBlock) {
        for (int vector = 0; vector < RunningSums<L>::kVectors; ++vector) {
            WeighBlock<L>(block + vector * kWidth, vector, lanes, sums);
        }
    }
    return sums;
}

// The sums of the tile numbered `tile` of `list`.
template <class L>
void ScanOneTile(const ScanList& list, int tile, const PersonRecord& p, ScanLanes& lanes,
                 TileSums& sums) {
    const double heading = p.Heading;
    const Viewer viewer{p.PosX, p.PosY, -heading - kDifferenceBound, -heading + kDifferenceBound};
    const int start = tile * kScanTile;
    ScanTile<L>(list, start, std::min(kScanTile, list.count - start), p, viewer, lanes)
        .StoreTo(sums);
}

template <class L>
SideSums ScanWith(const ScanList& list, const PersonRecord& p, ScanLanes& lanes) {
    TileSums tile;
    const int tiles = TileCount(list.count);
    if (tiles == 1) {  // most lists within a range: the tile's sums are the total (0 + x = x)
        ScanOneTile<L>(list, 0, p, lanes, tile);
        return tile.Total();
    }
    TileSums total;
    for (int t = 0; t < tiles; ++t) {
        ScanOneTile<L>(list, t, p, lanes, tile);
        total.Add(tile);
    }
    return total.Total();
}

}  // namespace vector_scan
}  // namespace vandro::steer
