// The avoidance scan four other persons at a time with AVX2 and FMA. Compiled with -mavx2 -mfma
// and -ffp-contract=off: every multiply and add below rounds as written, and fused operations
// appear only where they are written out.
//
// Each lane follows `WeighOther` step by step. The side of each other person and its closeness
// are the reference's bit for bit, and its weight is within `kWeightError` of the reference's:
// - the closeness takes the same basic operations in the same order, so it rounds the same;
// - rel, the bearing less the heading rounded to single precision and wrapped, is the
//   reference's wherever no value within the error of `Atan2` rounds otherwise; a lane where
//   one could, where the wrap needs a second pass, or where a value is not finite gets the
//   reference's rel;
// - the two cosines of the weight, `CosQuarter` and `CosOuter`, are each faithful.
// The sums are added in index order as the reference adds them; the step then checks that the
// last bits in which they may differ from the reference's cannot show (`SumsDecideAlike`).
//
// The scan runs in phases, each a loop over the whole list whose passes do not depend on each
// other: a block's chain of dependent operations from positions to weight is far longer than
// the processor's window of waiting operations, while the passes of one phase overlap.

#include <immintrin.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <numbers>

#include "model/steer_step.h"
#include "model/used_persons.h"
#include "model/vector_math_avx2.h"

namespace vandro::steer {
namespace {

using avx2::Add;
using avx2::Mul;
using avx2::Splat;
using avx2::Sub;

constexpr double kPi = std::numbers::pi;
constexpr float kPiAbove = std::numbers::pi_v<float>;  // the float nearest pi, above it
constexpr int kBlock = 4;                              // slots a vector of doubles holds

// How far, in radians, the bearing less the heading (in double) may lie from the reference's:
// the bearings differ by at most the error of Atan2 and 1 ulp of the C library's atan2 (2^-51
// below pi), and the reference's subtraction rounds by half an ulp of its result (2^-50 below
// 16: the heading is within 4 pi). The scan adds the heading less or more this bound, negated,
// to the bearing, which rounds twice more by as much; 2^-48 covers these roundings with room.
constexpr double kDifferenceBound = avx2::kAtan2Error + 0x1p-51 + 0x1p-48;

// Person p as the scan sees it: its position, and its heading less and more the bound, negated,
// so that bearing + belowHeading and bearing + aboveHeading bracket every difference bearing -
// heading that the reference can have.
struct Viewer {
    float x;
    float y;
    double belowHeading;
    double aboveHeading;
};

// Phase 1 for the four slots from `first` on: the squared distance and the bearing of each
// other person. A difference of floats rounded once in double and again in single is the
// difference rounded once in single: the subtraction in single gives the reference's dx and
// dy. Both squares are exact in double (24-bit factors), so the fused form rounds only the
// sum, as the reference's dx * dx + dy * dy does. Atan2 gives NaN, and the lane is redone, for
// the zero vector (p's own slot, another person on p's spot), where the reference's bearing is
// 0, and for a NaN difference.
void BearBlock(const UsedPersons& used, int first, const Viewer& v, ScanLanes& lanes) {
    const __m256d dx = _mm256_cvtps_pd(_mm_sub_ps(_mm_load_ps(&used.x[first]), _mm_set1_ps(v.x)));
    const __m256d dy = _mm256_cvtps_pd(_mm_sub_ps(_mm_load_ps(&used.y[first]), _mm_set1_ps(v.y)));
    _mm256_store_pd(&lanes.distance2[first], avx2::Fma(dx, dx, Mul(dy, dy)));
    _mm256_store_pd(&lanes.bearing[first], avx2::Atan2(dy, dx));
}

// Phase 2 for the four slots from `first` on: rel, the bearing less the heading rounded to
// single precision and wrapped, and the lanes to redo: where another value within the bound
// could round otherwise, where the wrap needs a second pass, or where a value is not finite.
void RelateBlock(int first, const Viewer& v, ScanLanes& lanes) {
    const __m256d bearing = _mm256_load_pd(&lanes.bearing[first]);
    const __m128 below = _mm256_cvtpd_ps(Add(bearing, Splat(v.belowHeading)));
    const __m128 above = _mm256_cvtpd_ps(Add(bearing, Splat(v.aboveHeading)));
    const int unsure = ~_mm_movemask_ps(_mm_cmpeq_ps(below, above));  // also for NaN

    // The wrap of a bearing, one pass: add 2 pi at or below -pi, else subtract it above pi,
    // rounding to single.
    const __m256d relUnwrapped = _mm256_cvtps_pd(above);
    const __m256d low = _mm256_cmp_pd(relUnwrapped, Splat(-kPi), _CMP_LE_OQ);
    const __m256d high = _mm256_cmp_pd(relUnwrapped, Splat(kPi), _CMP_GT_OQ);
    const __m256d pass =
        avx2::Or(avx2::And(low, Splat(2.0 * kPi)), avx2::And(high, Splat(-2.0 * kPi)));
    const __m128 rel = _mm256_cvtpd_ps(Add(relUnwrapped, pass));
    // A second pass can follow only a result at or beyond +-pi: the float nearest pi lies
    // above it, so that is |rel| >= that float. (The reference leaves -pi after a subtracted
    // 2 pi; such a lane is redone needlessly, and rarely.)
    static_assert(static_cast<double>(kPiAbove) > kPi);
    const __m128 magnitude = _mm_andnot_ps(_mm_set1_ps(-0.0f), rel);
    const int again = _mm_movemask_ps(_mm_cmpge_ps(magnitude, _mm_set1_ps(kPiAbove)));
    _mm_store_ps(&lanes.rel[first], rel);
    lanes.redo[first / 64] |= static_cast<std::uint64_t>((unsure | again) & 0xf) << (first % 64);
}

// Gives the lanes marked to redo the reference's rel.
void RedoLanes(const UsedPersons& used, const PersonRecord& p, ScanLanes& lanes) {
    for (int word = 0; word < static_cast<int>(lanes.redo.size()); ++word) {
        for (std::uint64_t redo = lanes.redo[word]; redo != 0; redo &= redo - 1) {
            const int k = 64 * word + std::countr_zero(redo);
            lanes.rel[k] = RelativeBearing(p, used.x[k], used.y[k]);
        }
    }
}

// 255 k / (k + gap^2) rounded to single precision, gap = distance - radius - radius floored at
// 0: the reference's operations in its order, each correctly rounded, so the same bits for any
// squared distance (0 for an infinite one, NaN for NaN).
__m256d Closeness(__m256d distance2) {
    const __m256d radius = Splat(kPersonRadius);
    // max gives its second operand where one is NaN: a NaN gap stays NaN, as the reference's
    // floor (gap < 0) leaves it.
    const __m256d gap =
        _mm256_max_pd(_mm256_setzero_pd(), Sub(Sub(_mm256_sqrt_pd(distance2), radius), radius));
    const __m256d signal = avx2::Div(Splat(kProximityPeak * kNearCloseness),
                                     Add(Splat(kNearCloseness), Mul(gap, gap)));
    return _mm256_cvtps_pd(_mm256_cvtpd_ps(signal));
}

// Phase 3 for the four slots from `first` on: the weights cos(cos(rel / 4)) times the
// closeness, each put on its side. c = cos(rel / 4) lies in [cos(pi / 4), 1], so the
// reference's floor at 0 never acts.
void WeighBlock(int first, ScanLanes& lanes) {
    const __m256d rel = _mm256_cvtps_pd(_mm_load_ps(&lanes.rel[first]));
    const __m256d weight = Mul(avx2::CosOuter(avx2::CosQuarter(rel)),
                               Closeness(_mm256_load_pd(&lanes.distance2[first])));
    const __m256d onLeft = avx2::Greater(rel, _mm256_setzero_pd());
    _mm256_store_pd(&lanes.left[first], avx2::And(onLeft, weight));
    _mm256_store_pd(&lanes.right[first], avx2::AndNot(onLeft, weight));
}

// Phase 4 for the four slots from `first` on: their weights added to {left, right}, one slot
// after the other in index order, as the reference adds them.
__m128d AddBlock(__m128d sums, int first, const ScanLanes& lanes) {
    const __m256d left = _mm256_load_pd(&lanes.left[first]);
    const __m256d right = _mm256_load_pd(&lanes.right[first]);
    const __m256d slots02 = _mm256_unpacklo_pd(left, right);  // {l0, r0, l2, r2}
    const __m256d slots13 = _mm256_unpackhi_pd(left, right);  // {l1, r1, l3, r3}
    sums = _mm_add_pd(sums, _mm256_castpd256_pd128(slots02));
    sums = _mm_add_pd(sums, _mm256_castpd256_pd128(slots13));
    sums = _mm_add_pd(sums, _mm256_extractf128_pd(slots02, 1));
    return _mm_add_pd(sums, _mm256_extractf128_pd(slots13, 1));
}

// Phase 4 runs this many slots behind phase 3, in the same loop: the chain of additions then
// finds its weights ready and overlaps the work on the next ones.
constexpr int kSumLag = 4 * kBlock;

}  // namespace

SideSums ScanUsedAvx2(const UsedPersons& used, int self, const PersonRecord& p, ScanLanes& lanes) {
    const double heading = p.Heading;
    const Viewer viewer{p.PosX, p.PosY, -heading - kDifferenceBound, -heading + kDifferenceBound};
    // Whole blocks; the slots past the list hold zeros.
    const int end = (used.count + kBlock - 1) / kBlock * kBlock;
    for (int first = 0; first < end; first += kBlock) BearBlock(used, first, viewer, lanes);
    std::fill(lanes.redo.begin(), lanes.redo.end(), 0);
#pragma GCC unroll 2
    for (int first = 0; first < end; first += kBlock) RelateBlock(first, viewer, lanes);
    // p's own slot weighs nothing (below): any finite rel serves there.
    lanes.redo[self / 64] &= ~(std::uint64_t{1} << (self % 64));
    lanes.rel[self] = 0.0f;
    RedoLanes(used, p, lanes);
    // p's own slot and the slots past the list get an infinite distance: closeness 0, so they
    // add +0.0, which leaves a sum as it is (the sums start at +0.0 and never become -0.0).
    lanes.distance2[self] = INFINITY;
    for (int k = used.count; k < end; ++k) lanes.distance2[k] = INFINITY;

    __m128d sums = _mm_setzero_pd();  // {left, right}
    for (int first = 0; first < end; first += kBlock) {
        WeighBlock(first, lanes);
        if (first >= kSumLag) sums = AddBlock(sums, first - kSumLag, lanes);
    }
    for (int first = std::max(end - kSumLag, 0); first < end; first += kBlock) {
        sums = AddBlock(sums, first, lanes);
    }
    return {_mm_cvtsd_f64(sums), _mm_cvtsd_f64(_mm_unpackhi_pd(sums, sums))};
}

}  // namespace vandro::steer
