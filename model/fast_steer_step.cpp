#include "model/fast_steer_step.h"

#include <algorithm>
#include <cmath>

#include "model/steer_step_parts.h"
#include "model/step_workspace_parts.h"
#include "model/used_persons.h"

namespace vandro {

namespace steer {

SideSums ScanListPortable(const ScanList& list, const PersonRecord& p, ScanLanes& /*lanes*/) {
    SideSums sums;
    for (int k = 0; k < list.count; ++k) {
        const OtherWeight seen = WeighOther(p, list.x[k], list.y[k]);
        // p's own slot adds +0.0, which leaves a sum as it is (the sums start at +0.0 and never
        // become -0.0), so the order of the other additions stays the reference's.
        const double weight = k == list.self ? 0.0 : seen.weight;
        sums.left += seen.onLeft ? weight : 0.0;
        sums.right += seen.onLeft ? 0.0 : weight;
    }
    return sums;
}

}  // namespace steer

namespace {

using steer::ScanList;
using steer::ScanScratch;
using steer::SideSums;
using steer::UsedPersons;

constexpr double kUnitRoundoff = 0x1p-53;  // half an ulp of 1: a double's relative rounding
// Second-order terms of the bounds below (products of two of the first-order ones, each at most
// 2^-43) stay far below this share of them.
constexpr double kSecondOrderSlack = 1.0 + 0x1p-20;

bool ProcessorHas(ScanKernel kernel) {
#if defined(VANDRO_VECTOR_SCAN)
    switch (kernel) {
        case ScanKernel::Portable:
            return true;
        case ScanKernel::Avx2:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        case ScanKernel::Avx512:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                   __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("fma");
    }
    return false;
#else
    return kernel == ScanKernel::Portable;
#endif
}

steer::ListScan ScanOf(ScanKernel kernel) {
    if (!ScanKernelAvailable(kernel)) return steer::ScanListPortable;
#if defined(VANDRO_VECTOR_SCAN)
    if (kernel == ScanKernel::Avx2) return steer::ScanListAvx2;
    if (kernel == ScanKernel::Avx512) return steer::ScanListAvx512;
#endif
    return steer::ScanListPortable;
}

// The vector kernels take p's own values as they come in a running scene; anything else (a
// huge or non-finite heading, a non-finite position) is scanned by the reference.
bool VectorCanScan(const PersonRecord& p) {
    return std::fabs(p.Heading) <= steer::kVectorHeadingLimit && std::isfinite(p.PosX) &&
           std::isfinite(p.PosY);
}

// Decides, exactly as the reference does, whether another person is within a range: its gap
// (centre distance less two radii, floored at 0) below the range. Most pairs are decided by
// their squared distance alone, far from the boundary; the rest as the reference decides them.
class GapTest {
  public:
    // `range`: world units, above 0 (a range of 0 or below, or NaN, takes nobody).
    explicit GapTest(double range) : range_(range) {
        const double reach = range + 2.0 * kPersonRadius;  // the centre distance at the range
        // d^2 below `sureIn` gives, through the reference's sqrt and two subtractions, a gap at
        // least reach * 2^-32 below the range; d^2 above `sureOut` one as far above it. Each of
        // those roundings, and those of reach and these bounds, is within 2^-52 relatively.
        sureIn_ = reach * reach * (1.0 - 0x1p-30);
        sureOut_ = reach * reach * (1.0 + 0x1p-30);
    }

    bool Within(float px, float py, float x, float y) const {
        // The reference's dx, dy and squared distance (see RangeAndBearing).
        const float dx = static_cast<float>(static_cast<double>(x) - px);
        const float dy = static_cast<float>(static_cast<double>(y) - py);
        const double d2 = static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
        if (d2 < sureIn_) return true;
        if (d2 > sureOut_) return false;
        return steer::WithinRange(steer::GapOf(std::sqrt(d2)), range_);  // NaN is never within
    }

  private:
    double range_;
    double sureIn_;
    double sureOut_;
};

// Puts into `scratch` the others of `used` within `test` of the person in slot `self`, in slot
// order, and returns them as a list.
ScanList OthersWithin(const UsedPersons& used, int self, const PersonRecord& p, const GapTest& test,
                      ScanScratch& scratch) {
    scratch.x.clear();
    scratch.y.clear();
    for (int k = 0; k < used.count; ++k) {
        if (k == self || !test.Within(p.PosX, p.PosY, used.x[k], used.y[k])) continue;
        scratch.x.push_back(used.x[k]);
        scratch.y.push_back(used.y[k]);
    }
    const int count = static_cast<int>(scratch.x.size());
    scratch.x.resize(static_cast<std::size_t>(steer::WholeBlocks(count)), 0.0f);
    scratch.y.resize(static_cast<std::size_t>(steer::WholeBlocks(count)), 0.0f);
    return {scratch.x.data(), scratch.y.data(), count, -1};
}

// What the frame needs to know to find each person's avoidance sums.
struct FrameScan {
    steer::ListScan scan;
    const StepRules& rules;
    const UsedPersons& used;
};

// The others that the person p in slot `self` senses: everybody listed, or those within the
// range. None when the range takes nobody, or p stands nowhere (then no gap is below it).
ScanList SensedBy(const FrameScan& frame, const PersonRecord& p, int self, ScanScratch& scratch) {
    const std::optional<double>& range = frame.rules.avoidRange;
    if (!range) return frame.used.AsSeenBy(self);
    if (!(*range > 0.0) || !std::isfinite(p.PosX) || !std::isfinite(p.PosY)) return {};
    return OthersWithin(frame.used, self, p, GapTest(*range), scratch);
}

// The normalised avoidance sums of person p in slot `self`; the reference's where the kernel's
// cannot be vouched for.
SideSums AvoidanceSums(const FrameScan& frame, const PersonRecord& p, int self,
                       ScanScratch& scratch) {
    const ScanList list = SensedBy(frame, p, self, scratch);
    const int terms = list.count - (list.self >= 0 ? 1 : 0);
    ScanCounts& counts = scratch.counts;
    ++counts.persons;
    counts.pairs += terms;
    const double divisor = frame.rules.avoidDivisor;
    const bool portable = frame.scan == steer::ScanListPortable;
    if (portable || VectorCanScan(p)) {
        const SideSums sums = steer::NormaliseSums(frame.scan(list, p, scratch.lanes), divisor);
        if (portable || SumsDecideAlike(sums.left, sums.right, VectorSumTolerance(terms + 1))) {
            return sums;
        }
    }
    ++counts.referenceScans;
    return steer::NormaliseSums(steer::ScanListPortable(list, p, scratch.lanes), divisor);
}

// Where person i's target stands for this frame: from the listing, which holds the positions
// the frame's scans see, or, for a target that is not listed (Unused, so never moved), from
// its record.
std::optional<steer::TargetSight> TargetOf(const PersonTable& table, const UsedPersons& used,
                                           int i) {
    const std::optional<int> target = SoughtPersonOf(table, i);
    if (!target) return std::nullopt;
    const int slot = used.SlotOf(*target);
    if (slot < 0) return steer::TargetSight{table[*target].PosX, table[*target].PosY};
    return steer::TargetSight{used.x[static_cast<std::size_t>(slot)],
                              used.y[static_cast<std::size_t>(slot)]};
}

// Sequential order: each person in turn, the next ones seeing its new position.
void SequentialFrame(const FrameScan& frame, PersonTable& table, UsedPersons& used,
                     RandomGenerator& random, StepObserver* observer, ScanScratch& scratch) {
    for (const int i : used.active) {
        PersonRecord& p = table[i];
        const SideSums sums = AvoidanceSums(frame, p, used.SlotOf(i), scratch);
        steer::StepPerson(table, i, sums, TargetOf(table, used, i), random, observer);
        used.Moved(p, i);
    }
}

// Simultaneous order: the noise drawn for every person in index order; then each person's
// loops, heading and move computed from the listing, which keeps the positions at the start
// of the frame; then, in index order, the observer's calls around each stored move.
void SimultaneousFrame(const FrameScan& frame, PersonTable& table, steer::WorkspaceParts& parts,
                       RandomGenerator& random, StepObserver* observer) {
    const UsedPersons& used = parts.used;
    std::vector<steer::PersonOutcome>& outcomes = parts.outcomes;
    outcomes.resize(used.active.size());
    for (steer::PersonOutcome& outcome : outcomes) outcome.u = random.UniformReal();

    for (std::size_t k = 0; k < used.active.size(); ++k) {
        const int i = used.active[k];
        PersonRecord& p = table[i];
        steer::PersonOutcome& outcome = outcomes[k];
        outcome.sums = AvoidanceSums(frame, p, used.SlotOf(i), parts.scratch);
        outcome.speed = steer::SteerPerson(p, outcome.sums, outcome.u, TargetOf(table, used, i));
        const steer::Position moved = steer::MovedPosition(p, outcome.speed);
        outcome.x = moved.x;
        outcome.y = moved.y;
    }

    for (std::size_t k = 0; k < used.active.size(); ++k) {
        const int i = used.active[k];
        const steer::PersonOutcome& outcome = outcomes[k];
        if (observer) {
            observer->Stepped(
                i, StepSignals{outcome.sums.left, outcome.sums.right, outcome.speed, outcome.u});
            observer->BeforeMove(i);
        }
        table[i].PosX = outcome.x;
        table[i].PosY = outcome.y;
        if (observer) observer->AfterMove(i);
    }
}

void AddCounts(ScanCounts& to, const ScanCounts& from) {
    to.persons += from.persons;
    to.referenceScans += from.referenceScans;
    to.pairs += from.pairs;
}

}  // namespace

bool ScanKernelAvailable(ScanKernel kernel) {
    static const bool avx2 = ProcessorHas(ScanKernel::Avx2);
    static const bool avx512 = ProcessorHas(ScanKernel::Avx512);
    switch (kernel) {
        case ScanKernel::Portable:
            return true;
        case ScanKernel::Avx2:
            return avx2;
        case ScanKernel::Avx512:
            return avx512;
    }
    return false;
}

ScanKernel FastestScanKernel() {
    for (const ScanKernel kernel : {ScanKernel::Avx512, ScanKernel::Avx2}) {
        if (ScanKernelAvailable(kernel)) return kernel;
    }
    return ScanKernel::Portable;
}

// With u = 2^-53 and n = used - 1 other persons. Each weight is within e = kWeightError of the
// reference's, relatively, and on the same side. Both sums add their side's weights, none
// negative, in the same order, and a sum of at most n terms lies within g = n u / (1 - n u) of
// the exact sum of its terms, relatively. So the fast sum S' and the reference's S differ by at
// most (e + 2 g + e g) A, A the exact sum of the reference's weights, and A is at most
// S' / ((1 - e) (1 - g)): to first order by (e + 2 n u) S'. Normalising (times 100, over the
// count) rounds twice in each: 4 u more.
double VectorSumTolerance(int used) {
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

void SteerStepWith(const StepChoice& choice, PersonTable& table, const StepRules& rules,
                   RandomGenerator& random, StepObserver* observer, StepWorkspace& workspace,
                   ScanCounts* counts) {
    steer::WorkspaceParts& parts = workspace.Parts();
    // Who takes part, and in which slot, is read once: the frame steps the persons listed
    // Active here, whatever their records say later in the frame.
    parts.used.Refill(table);
    parts.scratch.counts = {};
    const FrameScan frame{ScanOf(choice.kernel), rules, parts.used};
    if (rules.update == UpdateOrder::Sequential) {
        SequentialFrame(frame, table, parts.used, random, observer, parts.scratch);
    } else {
        SimultaneousFrame(frame, table, parts, random, observer);
    }
    if (counts) AddCounts(*counts, parts.scratch.counts);
}

void SteerStepWith(const StepChoice& choice, PersonTable& table, const StepRules& rules,
                   RandomGenerator& random, StepObserver* observer, ScanCounts* counts) {
    StepWorkspace workspace;
    SteerStepWith(choice, table, rules, random, observer, workspace, counts);
}

void SteerStep(PersonTable& table, const StepRules& rules, RandomGenerator& random,
               StepObserver* observer, StepWorkspace& workspace) {
    static const StepChoice fastest{};
    SteerStepWith(fastest, table, rules, random, observer, workspace);
}

void SteerStep(PersonTable& table, const StepRules& rules, RandomGenerator& random,
               StepObserver* observer) {
    StepWorkspace workspace;
    SteerStep(table, rules, random, observer, workspace);
}

}  // namespace vandro
