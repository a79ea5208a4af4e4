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

}  // namespace steer

namespace {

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

}  // namespace

bool ScanKernelAvailable(ScanKernel kernel) {
    static const bool avx2 = ProcessorHasAvx2AndFma();
    return kernel == ScanKernel::Portable || avx2;
}

ScanKernel FastestScanKernel() {
    return ScanKernelAvailable(ScanKernel::Avx2) ? ScanKernel::Avx2 : ScanKernel::Portable;
}

void SteerStepWith(ScanKernel kernel, PersonTable& table, std::int32_t usedCount,
                   RandomGenerator& random, StepObserver* observer) {
    const steer::UsedScan scan = ScanOf(kernel);
    const bool vector = scan != steer::ScanUsedPortable;
    // Activity does not change during a frame: the used persons are listed once.
    steer::UsedPersons used = steer::UsedPersons::Of(table);
    steer::ScanLanes lanes;
    for (int i = 0; i < kPersonCount; ++i) {
        const PersonRecord& p = table[i];
        if (p.Activity != Activity::Active) continue;
        const steer::SideSums sums = (!vector || Avx2CanScan(p))
                                         ? scan(used, used.slotOf[i], p, lanes)
                                         : steer::ScanOthers(table, i);
        steer::StepPerson(table, i, steer::NormaliseSums(sums, usedCount), random, observer);
        used.Moved(p, i);  // the next persons see this one's new position
    }
}

void SteerStep(PersonTable& table, std::int32_t usedCount, RandomGenerator& random,
               StepObserver* observer) {
    static const ScanKernel fastest = FastestScanKernel();
    SteerStepWith(fastest, table, usedCount, random, observer);
}

}  // namespace vandro
