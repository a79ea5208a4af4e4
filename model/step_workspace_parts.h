#pragma once
// What a `StepWorkspace` holds; for the fast step only.

#include <cstdint>
#include <vector>

#include "model/fast_steer_step.h"
#include "model/used_persons.h"

namespace vandro::steer {

/// The working values of one thread's scans.
struct ScanScratch {
    ScanLanes lanes;
    /// The others within range of the person being scanned: their slots, then their positions
    /// in slot order as a `ScanList`.
    std::vector<std::int32_t> slots;
    AlignedVector<float> x;
    AlignedVector<float> y;
    ScanCounts counts;  ///< of the scans this thread did in the frame
};

/// What the frame computes for one Active person before anybody moves (simultaneous order).
struct PersonOutcome {
    double u;  ///< the heading noise's draw
    SideSums sums;
    double speed;
    float x;  ///< the new position
    float y;
};

struct WorkspaceParts {
    UsedPersons used;
    ScanScratch scratch;                  ///< the calling thread's
    std::vector<PersonOutcome> outcomes;  ///< one for each Active person, in index order
};

}  // namespace vandro::steer
