#pragma once
// The steering step: advances every Active person of the table by one frame.

#include <cstdint>
#include <optional>
#include <span>

#include "model/person_table.h"
#include "model/random_generator.h"
#include "model/scene_layout.h"
#include "model/scene_options.h"
#include "model/step_workspace.h"

namespace vandro {

/// Radius of a person: subtracted twice from centre distances in the avoidance scan, and the
/// radius in pixels at which the view draws a person.
inline constexpr int kPersonRadius = 5;

/// The closeness signal's value at distance 0 (see ProximitySignal).
inline constexpr double kProximityPeak = 255.0;
/// Closeness constants k: of the avoidance and destination signals, and of the sought-person
/// signal, whose input the step also multiplies by kSeekSignalScale.
inline constexpr double kNearCloseness = 200.0;
inline constexpr double kSeekCloseness = 10.0;
inline constexpr double kSeekSignalScale = 100.0;
/// World units: at or beyond this distance from its destination a person's closeness input is 0.
inline constexpr double kDestinationCutOff = 255.0;

/// The values the step computes for a person but does not store in its record.
struct StepSignals {
    double leftSum = 0.0;   ///< avoidance sum on the left, after normalising and flooring at 0
    double rightSum = 0.0;  ///< the same on the right
    double speed = 0.0;     ///< world units per frame, floored at 0
    double u = 0.5;         ///< the heading noise's uniform draw in [0, 1); 0.5 without noise
};

/// Hooks the step calls around the move of each Active person i: `Stepped(i, signals)` and
/// `BeforeMove(i)` after the new heading and speed are computed, `AfterMove(i)` once the new
/// position is stored. `Stepped` does nothing unless an observer wants the signals. Between two
/// steps the scene's frame calls `Left(i)` for a person that left through an exit (it is no
/// longer Active) and `Entered(i)` for one a source bore (Active from now on).
class StepObserver {
  public:
    virtual ~StepObserver() = default;
    virtual void Stepped(int /*i*/, const StepSignals& /*signals*/) {}
    virtual void BeforeMove(int i) = 0;
    virtual void AfterMove(int i) = 0;
    virtual void Left(int /*i*/) {}
    virtual void Entered(int /*i*/) {}
};

/// Closeness signal 255 * k / (k + d * d): 255 at distance d = 0 (world units), falling off with
/// the square of the distance. Computed in double, returned as a single-precision real.
float ProximitySignal(double k, double d);

struct RangeBearing {
    double distance;  ///< world units
    double bearing;   ///< radians, atan2(dy, dx); 0 for a zero vector
};

/// Distance and bearing from (fromX, fromY) to (toX, toY); the differences are rounded to single
/// precision first, as the step stores them.
RangeBearing RangeAndBearing(float fromX, float fromY, float toX, float toY);

/// The three angle wraps (radians). Each runs the add and subtract passes in its own order,
/// rounding to single precision after every pass, so their results differ at the bounds.
/// A value too far out for a few passes is first reduced with a remainder; NaN passes through
/// and an infinity, which has no angle, comes out as NaN.
float WrapBearing(float x);  ///< into (-pi, pi]
float WrapError(float x);    ///< into [-pi, pi]
float WrapHeading(float h);  ///< into [-2 pi, 2 pi]

/// What the step needs to know beside the table: the scene's options, with the count the side
/// sums are divided by worked out.
struct StepRules {
    /// The side sums are scaled by 100 / this: the used count or the scene's `avoidNorm`.
    double avoidDivisor = 1.0;
    /// World units: others at a gap at or beyond it are not scanned; none scans everybody.
    std::optional<double> avoidRange;
    UpdateOrder update = UpdateOrder::Sequential;
    /// The walls' segments, in the order their terms join the avoidance sums; they must stay
    /// as they are while the step runs.
    std::span<const WallSegment> walls;
    std::optional<WrapSpan> wrapX;  ///< x is periodic over this span
    std::optional<WrapSpan> wrapY;
};

/// The rules of a scene with these options whose used count, as last counted, is `usedCount`.
/// A count below 1 is taken as 1 (possible only when Activity values changed since the last
/// count), and so is a norm that is not a positive number.
StepRules RulesOf(const SceneOptions& options, std::int32_t usedCount);

/// Runs one frame over the table: the Active persons in index order, each updated in place. In
/// `Sequential` order a later person sees the new positions of those already moved in this
/// frame; in `Simultaneous` order every person sees the positions at the start of the frame.
/// `random` supplies one heading-noise draw per Active person, in index order. `observer` may
/// be null.
/// The program's step: its stored results are those of `ReferenceSteerStep` bit for bit, and
/// so are the observer's calls but for the last bits of the signals' two avoidance sums (see
/// `VectorSumTolerance`); only the avoidance scan is done faster. In `Simultaneous` order the
/// observer's calls come, in index order, once every person's loops and heading are computed;
/// each person's move is stored between its `BeforeMove` and `AfterMove`.
/// Another thread writing into the table meanwhile may change what the frame computes, but the
/// step never reads or writes outside the table: which persons take part, and in which slot,
/// is read once at the start of the frame.
/// `workspace` holds memory the step reuses from frame to frame (a scene keeps one); the form
/// without makes its own for the frame.
void SteerStep(PersonTable& table, const StepRules& rules, RandomGenerator& random,
               StepObserver* observer, StepWorkspace& workspace);
void SteerStep(PersonTable& table, const StepRules& rules, RandomGenerator& random,
               StepObserver* observer);

/// The same frame computed the straightforward way, one other person at a time with the C
/// library's atan2 and cos: the yardstick of `SteerStep` in tests and benchmarks.
void ReferenceSteerStep(PersonTable& table, const StepRules& rules, RandomGenerator& random,
                        StepObserver* observer);

/// Both steps for a scene without options (a parameter file's): the sums divided by the used
/// count `usedCount`, everybody scanned, persons moved one after the other.
inline void SteerStep(PersonTable& table, std::int32_t usedCount, RandomGenerator& random,
                      StepObserver* observer) {
    SteerStep(table, RulesOf({}, usedCount), random, observer);
}
inline void ReferenceSteerStep(PersonTable& table, std::int32_t usedCount, RandomGenerator& random,
                               StepObserver* observer) {
    ReferenceSteerStep(table, RulesOf({}, usedCount), random, observer);
}

}  // namespace vandro
