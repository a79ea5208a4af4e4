#pragma once
// The fast steering step `SteerStep` (declared in steer_step.h) and the choice of its avoidance
// scan: AVX-512 or AVX2 with FMA where the build and the processor have them, else a portable
// scan. All give the reference step's stored results bit for bit.

#include <cstdint>

#include "model/person_table.h"
#include "model/random_generator.h"
#include "model/steer_step.h"
#include "model/step_workspace.h"

namespace vandro {

enum class ScanKernel {
    Portable,  ///< one other person at a time with the C library, any processor
    Avx2,      ///< four at a time; x86-64 builds on processors with AVX2 and FMA
    Avx512,    ///< eight at a time; x86-64 builds on processors with AVX-512 F, DQ and VL
};

/// True when this build and this processor can run `kernel`.
bool ScanKernelAvailable(ScanKernel kernel);

/// The fastest kernel available, as `SteerStep` uses it; checked once.
ScanKernel FastestScanKernel();

/// How the Active persons of the frames stepped with a `ScanCounts` got their avoidance sums.
struct ScanCounts {
    std::int64_t persons = 0;         ///< Active persons stepped
    std::int64_t referenceScans = 0;  ///< of them, scanned (again) the reference's way
    std::int64_t pairs = 0;           ///< others weighed by the persons' first scans
};

/// How `SteerStepWith` runs a frame.
struct StepChoice {
    ScanKernel kernel = FastestScanKernel();  ///< one not available is replaced by the portable
    /// The most threads a frame's work is shared among: in simultaneous order its persons, in
    /// sequential order the scan of each person who senses thousands of others. 0 for as many
    /// as the processor has, 1 for the calling thread alone. The results are the same.
    int threads = 0;
};

/// `SteerStep` as `choice` says, for tests and benchmarks, in `workspace`. `counts`, when given,
/// is added to.
void SteerStepWith(const StepChoice& choice, PersonTable& table, const StepRules& rules,
                   RandomGenerator& random, StepObserver* observer, StepWorkspace& workspace,
                   ScanCounts* counts = nullptr);

/// The same in a workspace of its own.
void SteerStepWith(const StepChoice& choice, PersonTable& table, const StepRules& rules,
                   RandomGenerator& random, StepObserver* observer, ScanCounts* counts = nullptr);

/// The vector kernels' side sums, normalised, lie within this bound of the reference's,
/// relatively (|fast - reference| <= bound * fast), when the scan adds the weights of
/// `used - 1` others (`used` 1 or more): about 2^-44 for 256. The observer may see them differ
/// so much (`StepSignals::leftSum` and `rightSum`).
double VectorSumTolerance(int used);

/// True when every pair of side sums (normalised) within `tolerance` of `left` and `right`
/// gives the stored results that these give: the crowding right + left rounds to the same
/// single-precision value, and right > left is decided alike. False near a point halfway
/// between two floats, near a tie (exact ties included) and for sums that are not finite: the
/// step then scans the person again the reference's way.
bool SumsDecideAlike(double left, double right, double tolerance);

}  // namespace vandro
