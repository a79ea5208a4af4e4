#pragma once
// The parts of the steering step that the reference step and the fast step share: the weight of
// one other person, the reference scan, and everything a person does once its avoidance sums are
// known. Not part of the model's public interface.

#include <cstdint>
#include <optional>
#include <span>

#include "model/person_table.h"
#include "model/random_generator.h"
#include "model/steer_step.h"

namespace vandro::steer {

class WallSource;  // model/wall_rules.h

struct SideSums {
    double left = 0.0;
    double right = 0.0;
};

/// What one other person adds to the avoidance sums of person p.
struct OtherWeight {
    double weight;  ///< cos(cos(rel / 4)) times the closeness of the gap, at least 0 or NaN
    bool onLeft;    ///< rel > 0: counter-clockwise of p's heading; else it counts on the right
};

/// World units: the centre distance less two radii, floored at 0 (NaN stays NaN).
double GapOf(double distance);

/// The distance of `RangeAndBearing`, without the bearing.
double DistanceBetween(float fromX, float fromY, float toX, float toY);

/// True when another person at `gap` is scanned: always without a range, else when the gap lies
/// below it (a NaN gap or range never does).
inline bool WithinRange(double gap, const std::optional<double>& range) {
    return !range || gap < *range;
}

/// rel: the bearing of another person standing at (otherX, otherY), world units, less p's
/// heading, rounded to single precision and wrapped into (-pi, pi] (radians), as `WeighOther`
/// takes it.
float RelativeBearing(const PersonRecord& p, float otherX, float otherY);

/// The weight of another person standing at (otherX, otherY), world units, as p sees it.
OtherWeight WeighOther(const PersonRecord& p, float otherX, float otherY);

/// The reference avoidance scan of person i: every other used person of `seen` (whose positions
/// count) within the rules' range, in index order, obstacles included, each weight added to its
/// side in that order; across periodic seams each other person at its nearest image
/// (NearestImage). p is `seen[i]`. Returns the sums before normalising.
SideSums ScanOthers(const PersonTable& seen, int i, const StepRules& rules);

/// Scales both sums by 100 / `divisor` and floors them at 0.
SideSums NormaliseSums(SideSums sums, double divisor);

/// Where the person that p seeks stands, as p sees it in this frame; none when p seeks nobody.
struct TargetSight {
    float x;
    float y;
};

/// A target standing at (targetX, targetY) as p sees it: at its nearest image across the
/// rules' periodic seams.
std::optional<TargetSight> SightOf(const PersonRecord& p, float targetX, float targetY,
                                   const StepRules& rules);

// SteerPerson and MovedPosition are never inlined: every caller, in either step, then runs the
// same machine code. Where a value is NaN, which NaN an addition passes on (its sign shows once
// stored) depends on the order in which the compiler puts the operands, and a compiler may put
// them otherwise in each place it inlines a function.

/// Person p's loops and heading for this frame, once its normalised avoidance sums, its noise
/// draw `u` and where its target stands are known: destination inputs, the six loops and the
/// new heading are stored in p. Returns the speed, world units a frame, floored at 0.
[[gnu::noinline]] double SteerPerson(PersonRecord& p, const SideSums& sums, double u,
                                     const std::optional<TargetSight>& target);

/// A position, world units.
struct Position {
    float x;
    float y;
};

/// Where p's move takes it: `speed` world units along its heading.
[[gnu::noinline]] Position MovedPosition(const PersonRecord& p, double speed);

/// The same, the move cut by the walls that `walls` finds near it (MoveAgainstWalls). Without
/// walls (null) it is MovedPosition.
Position MovedPosition(const PersonRecord& p, double speed, WallSource* walls);

/// The move: p goes `speed` world units along its heading, as far as the walls let it.
void MovePerson(PersonRecord& p, double speed, WallSource* walls);

/// Everything person i (Active) does in a frame once its normalised avoidance sums are known:
/// the noise draw, the loops, the observer's hooks and the move, cut by `walls` (as for
/// MovedPosition). `target` is where its target stands in this frame.
void StepPerson(PersonTable& table, int i, const SideSums& sums,
                const std::optional<TargetSight>& target, RandomGenerator& random,
                StepObserver* observer, WallSource* walls);

}  // namespace vandro::steer
