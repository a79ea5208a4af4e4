#include "model/fast_steer_step.h"

#include <cmath>

#include "model/steer_step_parts.h"
#include "model/used_persons.h"

namespace vandro {

namespace steer {

SideSums ScanUsedPortable(const UsedPersons& used, int self, const PersonRecord& p,
                          ScanLanes& /*lanes*/) {
    SideSums sums;
    for (int k = 0; k < used.count; ++k) {
        const OtherWeight seen = WeighOther(p, used.x[k], used.y[k]);
        // p's own slot adds +0.0, which leaves a sum as it is (the sums start at +0.0 and never
        // become -0.0), so the order of the other additions stays the reference's.
        const double weight = k == self ? 0.0 : seen.weight;
        sums.left += seen.onLeft ? weight : 0.0;
        sums.right += seen.onLeft ? 0.0 : weight;
    }
    return sums;
}

SideSums ScanUsedWithin(const UsedPersons& used, int self, const PersonRecord& p,
                        const std::optional<double>& range) {
    SideSums sums;
    for (int k = 0; k < used.count; ++k) {
        if (k == self) continue;
        const RangeBearing rb = RangeAndBearing(p.PosX, p.PosY, used.x[k], used.y[k]);
        if (!WithinRange(GapOf(rb.distance), range)) continue;
        const OtherWeight seen = WeighSeen(p, rb);
        if (seen.onLeft) {
            sums.left += seen.weight;
        } else {
            sums.right += seen.weight;
        }
    }
    return sums;
}

}  // namespace steer

namespace {

constexpr double kUnitRoundoff = 0x1p-53;  // half an ulp of 1: a double's relative rounding
// Second-order terms of the bounds below (products of two of the first-order ones, each at most
// 2^-43) stay far below this share of them.
constexpr double kSecondOrderSlack = 1.0 + 0x1p-20;

bool ProcessorHasAvx2AndFma() {
#if defined(VANDRO_AVX2_SCAN)
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
    return false;
#endif
}

steer::UsedScan ScanOf(ScanKernel kernel) {
#if defined(VANDRO_AVX2_SCAN)
    if (kernel == ScanKernel::Avx2 && ScanKernelAvailable(kernel)) return steer::ScanUsedAvx2;
#endif
    (void)kernel;
    return steer::ScanUsedPortable;
}

// The AVX2 kernel takes p's own values as they come in a running scene; anything else (a huge
// or non-finite heading, a non-finite position) is scanned by the reference.
bool Avx2CanScan(const PersonRecord& p) {
    return std::fabs(p.Heading) <= steer::kAvx2HeadingLimit && std::isfinite(p.PosX) &&
           std::isfinite(p.PosY);
}

// The normalised avoidance sums of person p in slot `self`, by `scan`; the reference's where
// that cannot be vouched for. With a range, every other person is weighed the reference's way.
steer::SideSums AvoidanceSums(steer::UsedScan scan, const steer::UsedPersons& used,
                              steer::ScanLanes& lanes, const PersonRecord& p, int self,
                              const StepRules& rules, ScanCounts* counts) {
    if (rules.avoidRange) {
        return steer::NormaliseSums(steer::ScanUsedWithin(used, self, p, rules.avoidRange),
                                    rules.avoidDivisor);
    }
    const bool portable = scan == steer::ScanUsedPortable;
    if (portable || Avx2CanScan(p)) {
        const steer::SideSums sums =
            steer::NormaliseSums(scan(used, self, p, lanes), rules.avoidDivisor);
        if (portable || SumsDecideAlike(sums.left, sums.right, Avx2SumTolerance(used.count))) {
            return sums;
        }
    }
    if (counts) ++counts->referenceScans;
    return steer::NormaliseSums(steer::ScanUsedPortable(used, self, p, lanes), rules.avoidDivisor);
}

// Where person i's target stands for this frame: from the listing, which holds the positions
// the frame's scans see, or, for a target that is not listed (Unused, so never moved), from
// its record.
std::optional<steer::TargetSight> TargetOf(const PersonTable& table, const steer::UsedPersons& used,
                                           int i) {
    const std::optional<int> target = SoughtPersonOf(table, i);
    if (!target) return std::nullopt;
    const int slot = used.SlotOf(*target);
    if (slot < 0) return steer::TargetSight{table[*target].PosX, table[*target].PosY};
    return steer::TargetSight{used.x[static_cast<std::size_t>(slot)],
                              used.y[static_cast<std::size_t>(slot)]};
}

}  // namespace

bool ScanKernelAvailable(ScanKernel kernel) {
    static const bool avx2 = ProcessorHasAvx2AndFma();
    return kernel == ScanKernel::Portable || avx2;
}

ScanKernel FastestScanKernel() {
    return ScanKernelAvailable(ScanKernel::Avx2) ? ScanKernel::Avx2 : ScanKernel::Portable;
}

// With u = 2^-53 and n = used - 1 other persons. Each weight is within e = kWeightError of the
// reference's, relatively, and on the same side. Both sums add their side's weights, none
// negative, in the same order, and a sum of at most n terms lies within g = n u / (1 - n u) of
// the exact sum of its terms, relatively. So the fast sum S' and the reference's S differ by at
// most (e + 2 g + e g) A, A the exact sum of the reference's weights, and A is at most
// S' / ((1 - e) (1 - g)): to first order by (e + 2 n u) S'. Normalising (times 100, over the
// count) rounds twice in each: 4 u more.
double Avx2SumTolerance(int used) {
    return (steer::kWeightError + (2.0 * (used - 1) + 4.0) * kUnitRoundoff) * kSecondOrderSlack;
}

// Each sum of the reference lies within t = tolerance of the given one, relatively. Then the
// reference's crowding, rounded once in double as the given one c is, lies within (t + 2 u) c
// of c, and c -+ bound rounds once more: a bound of (t + 3 u) c brackets every crowding the
// reference can have. Rounding to single is monotonic, so if both ends round alike, so does
// the reference's crowding. right - left, exact in sign and within u of its value, beyond that
// bound leaves the reference's right - left the same sign.
bool SumsDecideAlike(double left, double right, double tolerance) {
    if (!std::isfinite(left) || !std::isfinite(right)) return false;
    const double crowding = right + left;
    const double bound = (tolerance + 3.0 * kUnitRoundoff) * kSecondOrderSlack * crowding;
    if (static_cast<float>(crowding - bound) != static_cast<float>(crowding + bound)) return false;
    return std::fabs(right - left) > bound;
}

void SteerStepWith(ScanKernel kernel, PersonTable& table, const StepRules& rules,
                   RandomGenerator& random, StepObserver* observer, ScanCounts* counts) {
    const steer::UsedScan scan = ScanOf(kernel);
    // Who takes part, and in which slot, is read once: the frame steps the persons listed
    // Active here, whatever their records say later in the frame.
    steer::UsedPersons used = steer::UsedPersons::Of(table);
    steer::ScanLanes lanes(used.count);
    const bool sequential = rules.update == UpdateOrder::Sequential;
    for (const int i : used.active) {
        PersonRecord& p = table[i];
        if (counts) ++counts->persons;
        const int self = used.SlotOf(i);
        const steer::SideSums sums = AvoidanceSums(scan, used, lanes, p, self, rules, counts);
        steer::StepPerson(table, i, sums, TargetOf(table, used, i), random, observer);
        // In sequential order the next persons see this one's new position; in simultaneous
        // order the listing keeps the positions at the start of the frame.
        if (sequential) used.Moved(p, i);
    }
}

void SteerStep(PersonTable& table, const StepRules& rules, RandomGenerator& random,
               StepObserver* observer) {
    static const ScanKernel fastest = FastestScanKernel();
    SteerStepWith(fastest, table, rules, random, observer);
}

}  // namespace vandro
