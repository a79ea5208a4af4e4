#pragma once
// The parts of the steering step that the reference step and the fast step share: the weight of
// one other person, the reference scan, and everything a person does once its avoidance sums are
// known. Not part of the model's public interface.

#include <cstdint>

#include "model/person_table.h"
#include "model/random_generator.h"
#include "model/steer_step.h"

namespace vandro::steer {

struct SideSums {
    double left = 0.0;
    double right = 0.0;
};

/// What one other person adds to the avoidance sums of person p.
struct OtherWeight {
    double weight;  ///< cos(cos(rel / 4)) times the closeness of the gap, at least 0 or NaN
    bool onLeft;    ///< rel > 0: counter-clockwise of p's heading; else it counts on the right
};

/// rel: the bearing of another person standing at (otherX, otherY), world units, less p's
/// heading, rounded to single precision and wrapped into (-pi, pi] (radians), as `WeighOther`
/// takes it.
float RelativeBearing(const PersonRecord& p, float otherX, float otherY);

/// The weight of another person standing at (otherX, otherY), world units, as p sees it.
OtherWeight WeighOther(const PersonRecord& p, float otherX, float otherY);

/// The reference avoidance scan of person i: every other used person in index order, obstacles
/// included, each weight added to its side in that order. Returns the sums before normalising.
SideSums ScanOthers(const PersonTable& table, int i);

/// Scales both sums by 100 / `usedCount` (a count below 1 is taken as 1) and floors them at 0.
SideSums NormaliseSums(SideSums sums, std::int32_t usedCount);

/// Everything person i (Active) does in a frame once its normalised avoidance sums are known:
/// destination inputs, the six loops, heading, speed, the observer's hooks and the move.
void StepPerson(PersonTable& table, int i, const SideSums& sums, RandomGenerator& random,
                StepObserver* observer);

}  // namespace vandro::steer
