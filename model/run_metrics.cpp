/*
 * Gathers the measures of one run as it is stepped and turns them into means at the end. Frame 0
 * picks the persons to measure; later frames update arrivals, pair distances and, towards the end,
 * follower gaps, while Stepped adds up speeds separately. Past tables are not kept, only sums,
 * counts, first arrivals and the least squared distance, so Finish needs the last table just for
 * the final distances.
 */
#include "model/run_metrics.h"

#include <cmath>

#include "model/steering_loops.h"

namespace vandro {
namespace {

// Two persons overlap when their circles do: centres closer than two radii.
constexpr double kOverlapDistance = 2.0 * kPersonRadius;
// An arrival counts within one unit beyond the settling distance, which the walker only nears.
constexpr double kArrivalMargin = 1.0;

// Centre distance in double from the stored single-precision places; sqrt is correctly
// rounded, so the result is the same on every host.
double SquaredDistance(float ax, float ay, float bx, float by) {
    const double dx = static_cast<double>(bx) - ax;
    const double dy = static_cast<double>(by) - ay;
    return dx * dx + dy * dy;
}

double DistanceToDestination(const PersonRecord& p) {
    return std::sqrt(SquaredDistance(p.PosX, p.PosY, p.DestX, p.DestY));
}

std::optional<double> Mean(double sum, std::int64_t count) {
    if (count == 0) return std::nullopt;
    return sum / static_cast<double>(count);
}

}  // namespace

// For 10 frames the quarter is 13 / 4 = 3 frames, so gaps are taken from 10 - 3 + 1 = 8 on: frames
// 8, 9 and 10. For 0 frames this gives 1, which such a run does not reach.
RunMetricsRecorder::RunMetricsRecorder(std::int64_t frames)
    : followFrom_(frames - (frames + 3) / 4 + 1) {}  // a quarter, rounded up

void RunMetricsRecorder::Stepped(int /*i*/, const StepSignals& step) {
    speedSum_ += step.speed;
    ++speedCount_;
}

void RunMetricsRecorder::Frame(std::int64_t frame, const PersonTable& table) {
    // Frame 0 has to come first and only once per recorder: the lists are appended to, not
    // cleared, so a second one would enter the same persons twice.
    if (frame == 0) {
        // Activity and what a person seeks stay as set up for the whole run.
        for (int i = 0; i < table.Count(); ++i) {
            const PersonRecord& p = table[i];
            if (p.Activity != Activity::Active) continue;
            active_.push_back(i);
            if (p.SeekMode == SeekMode::SeekDestination) {
                // A seeker without a settling distance stays in the list for its final distance
                // but is left out of Seekers and Arrived.
                const std::optional<double> settling = DestinationSettlingDistance(p.DestProx.R);
                seekers_.push_back(
                    {i, settling ? std::optional(*settling + kArrivalMargin) : std::nullopt,
                     std::nullopt});
            } else if (const std::optional<int> target = SoughtPersonOf(table, i)) {
                followers_.emplace_back(i, *target);
            }
        }
        return;
    }
    MeasureSeekers(frame, table);
    MeasurePairs(table);
    if (frame >= followFrom_) MeasureFollowers(table);
}

void RunMetricsRecorder::MeasureSeekers(std::int64_t frame, const PersonTable& table) {
    for (Seeker& s : seekers_) {
        // The first arrival stands, even if the person later moves away again.
        if (!s.arrivalDistance || s.arrivalFrame) continue;
        if (DistanceToDestination(table[s.person]) <= *s.arrivalDistance) s.arrivalFrame = frame;
    }
}

void RunMetricsRecorder::MeasurePairs(const PersonTable& table) {
    bool overlap = false;
    for (std::size_t a = 0; a < active_.size(); ++a) {
        const PersonRecord& p = table[active_[a]];
        for (std::size_t b = a + 1; b < active_.size(); ++b) {
            const PersonRecord& q = table[active_[b]];
            const double squared = SquaredDistance(p.PosX, p.PosY, q.PosX, q.PosY);
            if (!closestSquared_ || squared < *closestSquared_) closestSquared_ = squared;
            // Strictly less: circles that just touch do not overlap. Comparing squares spares a
            // root for each pair.
            overlap = overlap || squared < kOverlapDistance * kOverlapDistance;
        }
    }
    // Counted once per frame, however many pairs overlap in it.
    if (overlap) ++overlapFrames_;
}

void RunMetricsRecorder::MeasureFollowers(const PersonTable& table) {
    for (const auto& [follower, sought] : followers_) {
        const PersonRecord& p = table[follower];
        const PersonRecord& q = table[sought];
        gapSum_ += std::sqrt(SquaredDistance(p.PosX, p.PosY, q.PosX, q.PosY));
        // One count per follower and frame: 2 followers over 3 frames make a mean over 6 gaps.
        ++gapCount_;
    }
}

RunMetrics RunMetricsRecorder::Finish(const PersonTable& table) const {
    std::int64_t withRest = 0, arrived = 0, arrivalFrameSum = 0;
    double finalDistanceSum = 0.0;
    for (const Seeker& s : seekers_) {
        if (s.arrivalDistance) ++withRest;
        if (s.arrivalFrame) {
            ++arrived;
            arrivalFrameSum += *s.arrivalFrame;
        }
        finalDistanceSum += DistanceToDestination(table[s.person]);
    }
    RunMetrics m;
    m[Metric::Seekers] = static_cast<double>(withRest);
    m[Metric::Arrived] = static_cast<double>(arrived);
    // Arrivals at frames 10 and 20 give 30 / 2 = 15; with no arrivals the measure holds no value.
    m[Metric::MeanArrivalFrame] = Mean(static_cast<double>(arrivalFrameSum), arrived);
    if (closestSquared_) m[Metric::ClosestApproach] = std::sqrt(*closestSquared_);
    m[Metric::OverlapFrames] = static_cast<double>(overlapFrames_);
    m[Metric::MeanSpeed] = Mean(speedSum_, speedCount_);
    m[Metric::FollowGap] = Mean(gapSum_, gapCount_);
    m[Metric::MeanFinalDistance] =
        Mean(finalDistanceSum, static_cast<std::int64_t>(seekers_.size()));
    return m;
}

}  // namespace vandro
