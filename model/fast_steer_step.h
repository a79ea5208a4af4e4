#pragma once
// The fast steering step `SteerStep` (declared in steer_step.h) and the choice of its avoidance
// scan: AVX2 with FMA where the build and the processor have them, else a portable scan. Both
// give the reference step's results bit for bit.

#include <cstdint>

#include "model/person_table.h"
#include "model/random_generator.h"
#include "model/steer_step.h"

namespace vandro {

enum class ScanKernel {
    Portable,  ///< one other person at a time, any processor
    Avx2,      ///< four at a time; x86-64 builds on processors with AVX2 and FMA
};

/// True when this build and this processor can run `kernel`.
bool ScanKernelAvailable(ScanKernel kernel);

/// The fastest kernel available, as `SteerStep` uses it; checked once.
ScanKernel FastestScanKernel();

/// `SteerStep` with a given scan kernel, for tests and benchmarks; a kernel that is not
/// available is replaced by the portable one.
void SteerStepWith(ScanKernel kernel, PersonTable& table, std::int32_t usedCount,
                   RandomGenerator& random, StepObserver* observer);

}  // namespace vandro
