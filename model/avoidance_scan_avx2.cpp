// The avoidance scan four other persons at a time with AVX2 and FMA. Compiled with -mavx2 -mfma
// and -ffp-contract=off: every multiply and add below rounds as the reference scan's does, and
// fused operations appear only where they are written out.
//
// Each lane follows `WeighOther` step by step. Where the vector functions could round
// differently from the C library, the lane is redone the reference's way: the cos of a lane
// near a halfway point with the C library's cos, and a whole lane with `WeighOther` when the
// bearing less the heading lies too near a rounding point of single precision, needs more than
// one wrap pass, or is not finite.

#include <immintrin.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "model/steer_step.h"
#include "model/used_persons.h"
#include "model/vector_math_avx2.h"

namespace vandro::steer {
namespace {

using avx2::Atan2;
using avx2::CosResult;
using avx2::CosUpToOne;

constexpr double kPi = std::numbers::pi;

__m256d Abs(__m256d v) { return _mm256_andnot_pd(_mm256_set1_pd(-0.0), v); }

// Rounds each lane to single precision and back, as storing into a float does.
__m256d RoundToSingle(__m256d v) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(v)); }

// True in the lanes where d, a double within `bound` of the reference's value, rounds to
// single precision as the reference's value does: d lies farther than `bound` from a halfway
// point between two floats. `single` is d rounded; the halfway points next to it are half its
// ulp away, or a quarter on the side below a power of two.
__m256d RoundsSurely(__m256d d, __m256d single, __m256d bound) {
    const __m256d error = Abs(_mm256_sub_pd(d, single));  // exact: d and single are close
    const __m256i bits = _mm256_castpd_si256(single);
    const __m256d powerOfTwo =
        _mm256_castsi256_pd(_mm256_and_si256(bits, _mm256_set1_epi64x(0x7ff0000000000000)));
    const __m256d noMantissa = _mm256_castsi256_pd(_mm256_cmpeq_epi64(
        _mm256_and_si256(bits, _mm256_set1_epi64x(0x000fffffffffffff)), _mm256_setzero_si256()));
    const __m256d halfGap = _mm256_mul_pd(
        powerOfTwo, _mm256_blendv_pd(_mm256_set1_pd(0x1p-24), _mm256_set1_pd(0x1p-25), noMantissa));
    return _mm256_cmp_pd(_mm256_add_pd(error, bound), halfGap, _CMP_LT_OQ);
}

// The phases below run two blocks a pass; 256 slots are a whole number of pairs, and the slots
// past the list hold zeros, so the second block of the last pair may lie past the list.
constexpr int kPair = 2 * UsedPersons::kBlock;

// Person p as the scan sees it, broadcast to every lane.
struct Viewer {
    __m128 x;
    __m128 y;
    __m256d heading;
};

// Closeness, |rel| / 4 and side of slots k to k + 3 as WeighOther computes them, but for the
// lanes it marks to redo.
void BearBlock(const UsedPersons& used, int k, const Viewer& v, ScanLanes& lanes) {
    // A difference of floats rounded once in double and again in single is the difference
    // rounded once in single: the subtraction in single gives the reference's dx and dy.
    const __m256d dx = _mm256_cvtps_pd(_mm_sub_ps(_mm_load_ps(&used.x[k]), v.x));
    const __m256d dy = _mm256_cvtps_pd(_mm_sub_ps(_mm_load_ps(&used.y[k]), v.y));
    const __m256d distance2 = _mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy));
    const __m256d finite =
        _mm256_cmp_pd(distance2, _mm256_set1_pd(INFINITY), _CMP_LT_OQ);  // false for NaN
    const __m256d zeroVector = _mm256_cmp_pd(distance2, _mm256_setzero_pd(), _CMP_EQ_OQ);

    // gap = distance - radius - radius, floored at 0; closeness 255 k / (k + gap^2) in single.
    const __m256d radius = _mm256_set1_pd(kPersonRadius);
    __m256d gap = _mm256_sub_pd(_mm256_sub_pd(_mm256_sqrt_pd(distance2), radius), radius);
    gap = _mm256_max_pd(gap, _mm256_setzero_pd());
    const __m256d closeness = RoundToSingle(
        _mm256_div_pd(_mm256_set1_pd(kProximityPeak * kNearCloseness),
                      _mm256_add_pd(_mm256_set1_pd(kNearCloseness), _mm256_mul_pd(gap, gap))));

    // The bearing less the heading, rounded to single precision. The zero vector has bearing 0,
    // exactly as the reference's; so has (dx > 0, dy = +-0), where atan2 is exact too.
    const __m256d bearing = _mm256_andnot_pd(zeroVector, Atan2(dy, dx));
    const __m256d difference = _mm256_sub_pd(bearing, v.heading);
    const __m256d relUnwrapped = RoundToSingle(difference);
    // Atan2 is within 8 ulp of the C library's with a wide margin, the subtraction adds half
    // an ulp of the difference: this bounds how far the reference's difference can lie.
    const __m256d bound = _mm256_add_pd(_mm256_mul_pd(Abs(bearing), _mm256_set1_pd(0x1p-49)),
                                        _mm256_mul_pd(Abs(difference), _mm256_set1_pd(0x1p-50)));
    const __m256d sure = _mm256_or_pd(RoundsSurely(difference, relUnwrapped, bound),
                                      _mm256_cmp_pd(bearing, _mm256_setzero_pd(), _CMP_EQ_OQ));

    // The wrap of a bearing, one pass: add 2 pi at or below -pi, else subtract it above pi,
    // rounding to single. A lane that a second pass would change is redone.
    const __m256d twoPi = _mm256_set1_pd(2.0 * kPi);
    const __m256d pi = _mm256_set1_pd(kPi);
    const __m256d minusPi = _mm256_set1_pd(-kPi);
    const __m256d low = _mm256_cmp_pd(relUnwrapped, minusPi, _CMP_LE_OQ);
    const __m256d high = _mm256_cmp_pd(relUnwrapped, pi, _CMP_GT_OQ);
    const __m256d pass = _mm256_or_pd(
        _mm256_and_pd(low, twoPi), _mm256_and_pd(high, _mm256_sub_pd(_mm256_setzero_pd(), twoPi)));
    const __m256d rel = RoundToSingle(_mm256_add_pd(relUnwrapped, pass));
    // After an added 2 pi the next pass tests rel <= -pi again, and then rel > pi; after a
    // subtracted one only rel > pi.
    const __m256d again =
        _mm256_or_pd(_mm256_cmp_pd(rel, pi, _CMP_GT_OQ),
                     _mm256_andnot_pd(high, _mm256_cmp_pd(rel, minusPi, _CMP_LE_OQ)));

    const int redo =
        (~_mm256_movemask_pd(_mm256_and_pd(finite, sure)) | _mm256_movemask_pd(again)) & 0xf;
    lanes.redo[k / UsedPersons::kBlock] = static_cast<std::uint8_t>(redo);
    _mm256_store_pd(&lanes.closeness[k], closeness);
    // c = cos(rel / 4) lies in [cos(pi / 4), 1], so the reference's floor at 0 never acts.
    _mm256_store_pd(&lanes.quarterRel[k], _mm256_mul_pd(Abs(rel), _mm256_set1_pd(0.25)));
    _mm256_store_si256(reinterpret_cast<__m256i*>(&lanes.onLeft[k]),
                       _mm256_castpd_si256(_mm256_cmp_pd(rel, _mm256_setzero_pd(), _CMP_GT_OQ)));
}

// out[k] = cos(values[k]) for the slots below `count`, bit for bit the C library's, times
// factor[k] when a factor is given.
void CosOfLanes(const std::array<double, kPersonCount>& values, int count,
                const std::array<double, kPersonCount>* factor,
                std::array<double, kPersonCount>& out) {
    std::array<std::uint8_t, kPersonCount / UsedPersons::kBlock> unsure;
    const auto cosOfBlock = [&](int k) {
        const CosResult r = CosUpToOne(_mm256_load_pd(&values[k]));
        unsure[k / UsedPersons::kBlock] =
            static_cast<std::uint8_t>(_mm256_movemask_pd(r.borderline));
        const __m256d value =
            factor ? _mm256_mul_pd(r.value, _mm256_load_pd(&(*factor)[k])) : r.value;
        _mm256_store_pd(&out[k], value);
    };
    // Two blocks a pass: their long chains of dependent operations overlap.
    for (int k = 0; k < count; k += kPair) {
        cosOfBlock(k);
        cosOfBlock(k + UsedPersons::kBlock);
    }
    for (int k = 0; k < count; k += UsedPersons::kBlock) {
        const int lanes = unsure[k / UsedPersons::kBlock];
        for (int lane = 0; lane < UsedPersons::kBlock; ++lane) {
            if (!(lanes & (1 << lane))) continue;
            const double c = std::cos(values[k + lane]);
            out[k + lane] = factor ? c * (*factor)[k + lane] : c;
        }
    }
}

// Redoes the marked lanes with the reference's WeighOther.
void RedoLanes(const UsedPersons& used, const PersonRecord& p, ScanLanes& lanes) {
    for (int k = 0; k < used.count; k += UsedPersons::kBlock) {
        const int redo = lanes.redo[k / UsedPersons::kBlock];
        if (redo == 0) continue;
        for (int lane = 0; lane < UsedPersons::kBlock; ++lane) {
            if (!(redo & (1 << lane))) continue;
            const OtherWeight seen = WeighOther(p, used.x[k + lane], used.y[k + lane]);
            lanes.weight[k + lane] = seen.weight;
            lanes.onLeft[k + lane] = seen.onLeft ? -1 : 0;
        }
    }
}

}  // namespace

SideSums ScanUsedAvx2(const UsedPersons& used, int self, const PersonRecord& p, ScanLanes& lanes) {
    const Viewer viewer{_mm_set1_ps(p.PosX), _mm_set1_ps(p.PosY),
                        _mm256_set1_pd(static_cast<double>(p.Heading))};
    for (int k = 0; k < used.count; k += kPair) {
        BearBlock(used, k, viewer, lanes);
        BearBlock(used, k + UsedPersons::kBlock, viewer, lanes);
    }
    CosOfLanes(lanes.quarterRel, used.count, nullptr, lanes.cosine);
    CosOfLanes(lanes.cosine, used.count, &lanes.closeness, lanes.weight);
    // The slots past the list and p's own slot drop out below; a redone lane there would be
    // wasted or, for p's own slot with a non-finite position, wrong.
    lanes.redo[self / UsedPersons::kBlock] &=
        static_cast<std::uint8_t>(~(1 << (self % UsedPersons::kBlock)));
    RedoLanes(used, p, lanes);

    const __m256d selfSlot = _mm256_set1_pd(self);
    const __m256d count = _mm256_set1_pd(used.count);
    __m256d slot = _mm256_setr_pd(0.0, 1.0, 2.0, 3.0);
    __m128d sums = _mm_setzero_pd();  // {left, right}
    for (int k = 0; k < used.count; k += UsedPersons::kBlock) {
        // p's own slot and the slots past the list add +0.0, which leaves a sum as it is
        // (the sums start at +0.0 and never become -0.0).
        const __m256d leftOut = _mm256_or_pd(_mm256_cmp_pd(slot, selfSlot, _CMP_EQ_OQ),
                                             _mm256_cmp_pd(slot, count, _CMP_GE_OQ));
        slot = _mm256_add_pd(slot, _mm256_set1_pd(UsedPersons::kBlock));
        const __m256d weight = _mm256_andnot_pd(leftOut, _mm256_load_pd(&lanes.weight[k]));
        const __m256d onLeft = _mm256_castsi256_pd(
            _mm256_load_si256(reinterpret_cast<const __m256i*>(&lanes.onLeft[k])));
        const __m256d left = _mm256_and_pd(onLeft, weight);
        const __m256d right = _mm256_andnot_pd(onLeft, weight);
        // Added one slot after the other, in index order, as the reference adds them.
        const __m256d slots02 = _mm256_unpacklo_pd(left, right);  // {l0, r0, l2, r2}
        const __m256d slots13 = _mm256_unpackhi_pd(left, right);  // {l1, r1, l3, r3}
        sums = _mm_add_pd(sums, _mm256_castpd256_pd128(slots02));
        sums = _mm_add_pd(sums, _mm256_castpd256_pd128(slots13));
        sums = _mm_add_pd(sums, _mm256_extractf128_pd(slots02, 1));
        sums = _mm_add_pd(sums, _mm256_extractf128_pd(slots13, 1));
    }
    return {_mm_cvtsd_f64(sums), _mm_cvtsd_f64(_mm_unpackhi_pd(sums, sums))};
}

}  // namespace vandro::steer
