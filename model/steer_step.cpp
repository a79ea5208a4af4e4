#include "model/steer_step.h"

#include <cmath>
#include <limits>
#include <numbers>

#include "model/steer_step_parts.h"
#include "model/wall_rules.h"

namespace vandro {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Beyond this magnitude the add/subtract passes would take too long, or never end once adding
// 2 pi no longer changes a single-precision value; such values are reduced with a remainder.
// Headings and bearings of a running scene stay far below it.
constexpr double kLoopWrapLimit = 64.0 * kPi;

// The factors of the loops' outputs, of the heading's turn and of the speed.
constexpr double kAvoidProxFactor = 0.0001;
constexpr double kAvoidDirFactor = 0.001;
constexpr double kHeadingNoiseSpan = 0.3;  // the noise is (u - 0.5) times this, radians
constexpr double kSeekProxFactor = 0.01;
constexpr double kSeekDirFactor = -0.02;
constexpr double kDestProxFactor = 0.01;
constexpr double kDestDirFactor = -0.05;
constexpr double kTurnIntegration = 0.05;   // multiplies the sum of the three turn terms
constexpr double kSpeedMix = 0.1;           // multiplies the sum of the three speed terms
constexpr double kAvoidSpeedWeight = 10.0;  // of the crowding term in that sum
constexpr double kSumScale = 100.0;         // the side sums are scaled by this over the count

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

std::optional<TargetSight> SightOf(const PersonRecord& p, float targetX, float targetY,
                                   const StepRules& rules) {
    return TargetSight{NearestImage(p.PosX, targetX, rules.wrapX),
                       NearestImage(p.PosY, targetY, rules.wrapY)};
}

double GapOf(double distance) {
    const double gap = distance - kPersonRadius - kPersonRadius;
    return gap < 0.0 ? 0.0 : gap;
}

float RelativeBearing(const PersonRecord& p, float otherX, float otherY) {
    return Relative(p, RangeAndBearing(p.PosX, p.PosY, otherX, otherY).bearing);
}

OtherWeight WeighOther(const PersonRecord& p, float otherX, float otherY) {
    const RangeBearing seen = RangeAndBearing(p.PosX, p.PosY, otherX, otherY);
    const double gap = GapOf(seen.distance);
    const float rel = Relative(p, seen.bearing);
    double c = std::cos(rel / 4.0);
    if (c < 0.0) c = 0.0;
    // The cosine is taken a second time, of c: the weight runs from cos(1) straight ahead
    // to cos(cos(pi / 4)) straight behind.
    const double w = std::cos(c) * ProximitySignal(kNearCloseness, gap);
    // A person exactly ahead (rel 0) counts on the right.
    return {w, rel > 0.0f};
}

double DistanceBetween(float fromX, float fromY, float toX, float toY) {
    const float dx = Single(static_cast<double>(toX) - fromX);
    const float dy = Single(static_cast<double>(toY) - fromY);
    return std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
}

SideSums ScanOthers(const PersonTable& seen, int i, const StepRules& rules) {
    const PersonRecord& p = seen[i];
    const std::optional<double>& range = rules.avoidRange;
    SideSums sums;
    for (int j = 0; j < seen.Count(); ++j) {
        const PersonRecord& other = seen[j];
        if (j == i || other.Activity == Activity::Unused) continue;
        // Across a periodic seam, the other's nearest image.
        const float x = NearestImage(p.PosX, other.PosX, rules.wrapX);
        const float y = NearestImage(p.PosY, other.PosY, rules.wrapY);
        // With a range, the distance alone decides, before the bearing is worked out.
        if (range && !WithinRange(GapOf(DistanceBetween(p.PosX, p.PosY, x, y)), range)) continue;
        const OtherWeight weight = WeighOther(p, x, y);
        if (weight.onLeft) {
            sums.left += weight.weight;
        } else {
            sums.right += weight.weight;
        }
    }
    return sums;
}

SideSums NormaliseSums(SideSums sums, double divisor) {
    sums.left = kSumScale * sums.left / divisor;
    sums.right = kSumScale * sums.right / divisor;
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

void UpdateAvoidanceLoops(PersonRecord& p, const SideSums& sums, double u) {
    const float crowding = Single(sums.right + sums.left);  // the input of both loops
    p.AvoidProx.In = crowding;
    p.AvoidProx.Err = Single(p.AvoidProx.R - p.AvoidProx.In);
    // Only crowding beyond the reference slows the person; otherwise the output is -0.0,
    // which files record as the bytes 00 00 00 80.
    p.AvoidProx.Out =
        p.AvoidProx.Err < 0.0f ? Single(kAvoidProxFactor * p.AvoidProx.G * p.AvoidProx.Err) : -0.0f;

    p.AvoidDir.In = crowding;
    float err = Single(p.AvoidDir.R - p.AvoidDir.In);
    if (err > 0.0f) err = 0.0f;
    if (sums.right > sums.left) err = -err;  // a tie keeps the sign
    p.AvoidDir.Err = err;
    p.AvoidDir.Out =
        Single((u - 0.5) * kHeadingNoiseSpan + kAvoidDirFactor * p.AvoidDir.G * p.AvoidDir.Err);
}

void UpdateSeekLoops(PersonRecord& p, const steer::TargetSight& target) {
    const RangeBearing rb = RangeAndBearing(p.PosX, p.PosY, target.x, target.y);
    p.SeekProx.In = Single(kSeekSignalScale * ProximitySignal(kSeekCloseness, rb.distance));
    p.SeekProx.Err = Single(p.SeekProx.R - p.SeekProx.In);
    p.SeekProx.Out = Single(kSeekProxFactor * p.SeekProx.G * p.SeekProx.Err);

    p.SeekDir.In = WrapBearing(Single(rb.bearing - p.Heading));
    p.SeekDir.Err = WrapError(Single(p.SeekDir.R - p.SeekDir.In));
    p.SeekDir.Out = Single(kSeekDirFactor * p.SeekDir.G * p.SeekDir.Err);
}

void UpdateDestinationLoops(PersonRecord& p) {
    p.DestDir.Err = WrapError(Single(p.DestDir.R - p.DestDir.In));
    p.DestDir.Out = Single(kDestDirFactor * p.DestDir.G * p.DestDir.Err);
    p.DestProx.Err = Single(p.DestProx.R - p.DestProx.In);
    p.DestProx.Out = Single(kDestProxFactor * p.DestProx.G * p.DestProx.Err);
}

// Where the target of person i stands for this frame: in `seen`, the table whose positions
// count (the table itself, or its state at the start of the frame), at its nearest image.
std::optional<steer::TargetSight> TargetIn(const PersonTable& seen, int i, const StepRules& rules) {
    const std::optional<int> target = SoughtPersonOf(seen, i);
    if (!target) return std::nullopt;
    return steer::SightOf(seen[i], seen[*target].PosX, seen[*target].PosY, rules);
}

}  // namespace

double steer::SteerPerson(PersonRecord& p, const SideSums& sums, double u,
                          const std::optional<TargetSight>& target) {
    UpdateDestinationInputs(p);
    UpdateAvoidanceLoops(p, sums, u);
    // Any mode but Person leaves the ten seek slots as they are; their stored outputs still
    // enter heading and speed below. A target outside the table is skipped the same way.
    // The target's position counts whatever its Activity.
    if (target) UpdateSeekLoops(p, *target);
    UpdateDestinationLoops(p);

    p.Heading = Single(p.Heading + kTurnIntegration * (static_cast<double>(p.DestDir.Out) +
                                                       p.AvoidDir.Out + p.SeekDir.Out));
    p.Heading = WrapHeading(p.Heading);
    const double speed =
        kSpeedMix * (kAvoidSpeedWeight * p.AvoidProx.Out + p.DestProx.Out + p.SeekProx.Out);
    return speed < 0.0 ? 0.0 : speed;
}

steer::Position steer::MovedPosition(const PersonRecord& p, double speed) {
    // cos and sin of the heading in double, as the rest of the step: of a float they would be
    // the single-precision functions.
    const double heading = p.Heading;
    return {Single(p.PosX + std::cos(heading) * speed), Single(p.PosY + std::sin(heading) * speed)};
}

steer::Position steer::MovedPosition(const PersonRecord& p, double speed, WallSource* walls) {
    if (!walls) return MovedPosition(p, speed);
    const double heading = p.Heading;
    const double dx = std::cos(heading) * speed;
    const double dy = std::sin(heading) * speed;
    return MoveAgainstWalls(p.PosX, p.PosY, dx, dy, walls->Near(MoveReach(p.PosX, p.PosY, dx, dy)));
}

void steer::MovePerson(PersonRecord& p, double speed, WallSource* walls) {
    const Position moved = MovedPosition(p, speed, walls);
    p.PosX = moved.x;
    p.PosY = moved.y;
}

void steer::StepPerson(PersonTable& table, int i, const SideSums& sums,
                       const std::optional<TargetSight>& target, RandomGenerator& random,
                       StepObserver* observer, WallSource* walls) {
    PersonRecord& p = table[i];
    const double u = random.UniformReal();
    const double speed = SteerPerson(p, sums, u, target);
    if (observer) {
        observer->Stepped(i, StepSignals{sums.left, sums.right, speed, u});
        observer->BeforeMove(i);
    }
    MovePerson(p, speed, walls);
    if (observer) observer->AfterMove(i);
}

StepRules RulesOf(const SceneOptions& options, std::int32_t usedCount) {
    double divisor = usedCount < 1 ? 1.0 : static_cast<double>(usedCount);
    if (options.avoidNorm) {
        const double norm = *options.avoidNorm;
        divisor = norm > 0.0 && std::isfinite(norm) ? norm : 1.0;
    }
    return {divisor, options.avoidRange, options.update, {}, options.wrapX, options.wrapY};
}

float ProximitySignal(double k, double d) { return Single(kProximityPeak * k / (k + d * d)); }

RangeBearing RangeAndBearing(float fromX, float fromY, float toX, float toY) {
    const float dx = Single(static_cast<double>(toX) - fromX);
    const float dy = Single(static_cast<double>(toY) - fromY);
    // atan2 of a signed zero can give +-pi; the zero vector has bearing 0.
    if (dx == 0.0f && dy == 0.0f) return {0.0, 0.0};
    return {steer::DistanceBetween(fromX, fromY, toX, toY),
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

void ReferenceSteerStep(PersonTable& table, const StepRules& rules, RandomGenerator& random,
                        StepObserver* observer) {
    // Simultaneous: every person sees the table as it stood at the start of the frame. A
    // person's own record is unchanged there until it is stepped, so its own position and
    // heading come from the copy too.
    std::optional<PersonTable> start;
    if (rules.update == UpdateOrder::Simultaneous) start = table;
    const PersonTable& seen = start ? *start : table;
    // Every wall piece counts for every person: the reference looks at all of them.
    std::vector<steer::WallPiece> pieces;
    steer::CollectWallPieces(rules.walls, rules.wrapX, rules.wrapY, pieces);
    steer::AllWalls walls(pieces);
    for (int i = 0; i < table.Count(); ++i) {
        if (seen[i].Activity != Activity::Active) continue;
        steer::SideSums raw = steer::ScanOthers(seen, i, rules);
        steer::AddWallTerms(seen[i], pieces, rules.avoidRange, raw);  // after the persons
        const SideSums sums = steer::NormaliseSums(raw, rules.avoidDivisor);
        steer::StepPerson(table, i, sums, TargetIn(seen, i, rules), random, observer,
                          pieces.empty() ? nullptr : &walls);
    }
}

}  // namespace vandro
