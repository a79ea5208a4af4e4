#include "model/steer_step.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "model/steer_step_parts.h"

namespace vandro {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Beyond this magnitude the add/subtract passes would take too long, or never end once adding
// 2 pi no longer changes a single-precision value; such values are reduced with a remainder.
// Headings and bearings of a running scene stay far below it.
constexpr double kLoopWrapLimit = 64.0 * kPi;

constexpr double kTurnIntegration = 0.05;

// Every value stored into a record is a single-precision real.
float Single(double v) { return static_cast<float>(v); }

float ReduceIfFar(float x) {
    if (std::fabs(x) <= kLoopWrapLimit) return x;  // NaN fails the test and stays NaN below
    return Single(std::remainder(static_cast<double>(x), kTwoPi));
}

}  // namespace

namespace steer {

namespace {

// The bearing of another person relative to p's heading, in (-pi, pi].
float Relative(const PersonRecord& p, double bearing) {
    return WrapBearing(Single(bearing - p.Heading));
}

}  // namespace

float RelativeBearing(const PersonRecord& p, float otherX, float otherY) {
    return Relative(p, RangeAndBearing(p.PosX, p.PosY, otherX, otherY).bearing);
}

OtherWeight WeighOther(const PersonRecord& p, float otherX, float otherY) {
    const RangeBearing rb = RangeAndBearing(p.PosX, p.PosY, otherX, otherY);
    double gap = rb.distance - kPersonRadius - kPersonRadius;
    if (gap < 0.0) gap = 0.0;
    const float rel = Relative(p, rb.bearing);
    double c = std::cos(rel / 4.0);
    if (c < 0.0) c = 0.0;
    // The cosine is taken a second time, of c: the weight runs from cos(1) straight ahead
    // to cos(cos(pi / 4)) straight behind.
    const double w = std::cos(c) * ProximitySignal(kNearCloseness, gap);
    // A person exactly ahead (rel 0) counts on the right.
    return {w, rel > 0.0f};
}

SideSums ScanOthers(const PersonTable& table, int i) {
    const PersonRecord& p = table[i];
    SideSums sums;
    for (int j = 0; j < kPersonCount; ++j) {
        const PersonRecord& other = table[j];
        if (j == i || other.Activity == Activity::Unused) continue;
        const OtherWeight seen = WeighOther(p, other.PosX, other.PosY);
        if (seen.onLeft) {
            sums.left += seen.weight;
        } else {
            sums.right += seen.weight;
        }
    }
    return sums;
}

SideSums NormaliseSums(SideSums sums, std::int32_t usedCount) {
    // A count below 1 is possible only when Activity values changed since the last count;
    // dividing by 1 then keeps the sums finite.
    const double divisor = usedCount < 1 ? 1.0 : static_cast<double>(usedCount);
    sums.left = 100.0 * sums.left / divisor;
    sums.right = 100.0 * sums.right / divisor;
    if (sums.left < 0.0) sums.left = 0.0;
    if (sums.right < 0.0) sums.right = 0.0;
    // A NaN weight makes its sum NaN, but which NaN (its sign shows once stored) depends on
    // the order in which the compiler puts the operands of an addition; one NaN for all keeps
    // the results the same in every build.
    if (std::isnan(sums.left)) sums.left = std::numeric_limits<double>::quiet_NaN();
    if (std::isnan(sums.right)) sums.right = std::numeric_limits<double>::quiet_NaN();
    return sums;
}

}  // namespace steer

namespace {

using steer::SideSums;

void UpdateDestinationInputs(PersonRecord& p) {
    const RangeBearing rb = RangeAndBearing(p.PosX, p.PosY, p.DestX, p.DestY);
    p.DestProx.In =
        rb.distance >= kDestinationCutOff ? 0.0f : ProximitySignal(kNearCloseness, rb.distance);
    p.DestDir.In = WrapBearing(Single(rb.bearing - p.Heading));
}

// Returns the noise draw u, which the observer may want.
double UpdateAvoidanceLoops(PersonRecord& p, const SideSums& sums, RandomGenerator& random) {
    const float crowding = Single(sums.right + sums.left);  // the input of both loops
    p.AvoidProx.In = crowding;
    p.AvoidProx.Err = Single(p.AvoidProx.R - p.AvoidProx.In);
    // Only crowding beyond the reference slows the person; otherwise the output is -0.0,
    // which files record as the bytes 00 00 00 80.
    p.AvoidProx.Out =
        p.AvoidProx.Err < 0.0f ? Single(0.0001 * p.AvoidProx.G * p.AvoidProx.Err) : -0.0f;

    p.AvoidDir.In = crowding;
    float err = Single(p.AvoidDir.R - p.AvoidDir.In);
    if (err > 0.0f) err = 0.0f;
    if (sums.right > sums.left) err = -err;  // a tie keeps the sign
    p.AvoidDir.Err = err;
    const double u = random.UniformReal();
    p.AvoidDir.Out = Single((u - 0.5) * 0.3 + 0.001 * p.AvoidDir.G * p.AvoidDir.Err);
    return u;
}

void UpdateSeekLoops(PersonRecord& p, const PersonRecord& target) {
    // The target's position counts whatever its Activity.
    const RangeBearing rb = RangeAndBearing(p.PosX, p.PosY, target.PosX, target.PosY);
    p.SeekProx.In = Single(kSeekSignalScale * ProximitySignal(kSeekCloseness, rb.distance));
    p.SeekProx.Err = Single(p.SeekProx.R - p.SeekProx.In);
    p.SeekProx.Out = Single(0.01 * p.SeekProx.G * p.SeekProx.Err);

    p.SeekDir.In = WrapBearing(Single(rb.bearing - p.Heading));
    p.SeekDir.Err = WrapError(Single(p.SeekDir.R - p.SeekDir.In));
    p.SeekDir.Out = Single(-0.02 * p.SeekDir.G * p.SeekDir.Err);
}

void UpdateDestinationLoops(PersonRecord& p) {
    p.DestDir.Err = WrapError(Single(p.DestDir.R - p.DestDir.In));
    p.DestDir.Out = Single(-0.05 * p.DestDir.G * p.DestDir.Err);
    p.DestProx.Err = Single(p.DestProx.R - p.DestProx.In);
    p.DestProx.Out = Single(0.01 * p.DestProx.G * p.DestProx.Err);
}

}  // namespace

void steer::StepPerson(PersonTable& table, int i, const SideSums& sums, RandomGenerator& random,
                       StepObserver* observer) {
    PersonRecord& p = table[i];
    UpdateDestinationInputs(p);
    const double u = UpdateAvoidanceLoops(p, sums, random);
    // Any mode but Person leaves the ten seek slots as they are; their stored outputs still
    // enter heading and speed below. A target outside the table is skipped the same way.
    if (p.SeekMode == SeekMode::SeekPerson && IsPersonIndex(p.SeekPerNum)) {
        UpdateSeekLoops(p, table[p.SeekPerNum]);
    }
    UpdateDestinationLoops(p);

    p.Heading = Single(p.Heading + kTurnIntegration * (static_cast<double>(p.DestDir.Out) +
                                                       p.AvoidDir.Out + p.SeekDir.Out));
    p.Heading = WrapHeading(p.Heading);
    double speed = 0.1 * (10.0 * p.AvoidProx.Out + p.DestProx.Out + p.SeekProx.Out);
    if (speed < 0.0) speed = 0.0;

    if (observer) {
        observer->Stepped(i, StepSignals{sums.left, sums.right, speed, u});
        observer->BeforeMove(i);
    }
    // cos and sin of the heading in double, as the rest of the step: of a float they would be
    // the single-precision functions.
    const double heading = p.Heading;
    p.PosX = Single(p.PosX + std::cos(heading) * speed);
    p.PosY = Single(p.PosY + std::sin(heading) * speed);
    if (observer) observer->AfterMove(i);
}

float ProximitySignal(double k, double d) { return Single(kProximityPeak * k / (k + d * d)); }

RangeBearing RangeAndBearing(float fromX, float fromY, float toX, float toY) {
    const float dx = Single(static_cast<double>(toX) - fromX);
    const float dy = Single(static_cast<double>(toY) - fromY);
    // atan2 of a signed zero can give +-pi; the zero vector has bearing 0.
    if (dx == 0.0f && dy == 0.0f) return {0.0, 0.0};
    return {std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy),
            std::atan2(static_cast<double>(dy), static_cast<double>(dx))};
}

float WrapBearing(float x) {
    x = ReduceIfFar(x);
    while (x <= -kPi) x = Single(x + kTwoPi);
    while (x > kPi) x = Single(x - kTwoPi);
    return x;
}

float WrapError(float x) {
    x = ReduceIfFar(x);
    while (x > kPi) x = Single(x - kTwoPi);
    while (x < -kPi) x = Single(x + kTwoPi);
    return x;
}

float WrapHeading(float h) {
    h = ReduceIfFar(h);
    while (h > kTwoPi) h = Single(h - kTwoPi);
    while (h < -kTwoPi) h = Single(h + kTwoPi);
    return h;
}

void ReferenceSteerStep(PersonTable& table, std::int32_t usedCount, RandomGenerator& random,
                        StepObserver* observer) {
    for (int i = 0; i < kPersonCount; ++i) {
        if (table[i].Activity != Activity::Active) continue;
        const SideSums sums = steer::NormaliseSums(steer::ScanOthers(table, i), usedCount);
        steer::StepPerson(table, i, sums, random, observer);
    }
}

}  // namespace vandro
