#pragma once
// The measures of one run: a row of a sweep's summary, and what the Python module's
// scene.measure returns. They are taken outside the step: the frame hook sees the table after
// every frame, the step observer's Stepped gives the speed. Each measure is defined in the
// README ("Sweep summaries"); the frames measured are 1 to F, those after each step.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "model/person_table.h"
#include "model/steer_step.h"

namespace vandro {

enum class Metric {
    Seekers,            ///< destination seekers with a settling distance
    Arrived,            ///< of those, how many came within it plus one unit
    MeanArrivalFrame,   ///< mean of their first frames there
    ClosestApproach,    ///< least centre distance of two Active persons, world units
    OverlapFrames,      ///< frames in which two Active persons overlap
    MeanSpeed,          ///< world units per frame, over Active persons and frames
    FollowGap,          ///< followers' mean distance to the person sought, last quarter
    MeanFinalDistance,  ///< destination seekers' mean distance to the destination at the end
};

enum class MetricKind { Count, Real };

struct MetricInfo {
    Metric metric;
    std::string_view name;  ///< the summary's column
    MetricKind kind;
};

/// The measures in the order of the summary's columns.
inline constexpr std::array<MetricInfo, 8> kMetrics = {{
    {Metric::Seekers, "seekers", MetricKind::Count},
    {Metric::Arrived, "arrived", MetricKind::Count},
    {Metric::MeanArrivalFrame, "mean_arrival_frame", MetricKind::Real},
    {Metric::ClosestApproach, "closest_approach", MetricKind::Real},
    {Metric::OverlapFrames, "overlap_frames", MetricKind::Count},
    {Metric::MeanSpeed, "mean_speed", MetricKind::Real},
    {Metric::FollowGap, "follow_gap", MetricKind::Real},
    {Metric::MeanFinalDistance, "mean_final_distance", MetricKind::Real},
}};

/// The measures of one run; a measure that has nothing to measure (no follower, no frame)
/// holds no value.
struct RunMetrics {
    std::array<std::optional<double>, kMetrics.size()> values{};

    std::optional<double>& operator[](Metric m) { return values[static_cast<std::size_t>(m)]; }
    const std::optional<double>& operator[](Metric m) const {
        return values[static_cast<std::size_t>(m)];
    }
};

/// Takes the measures of one run of `frames` frames. It is the run's step observer, for the
/// speeds, and `Frame` is its frame hook.
class RunMetricsRecorder : public StepObserver {
  public:
    /// `frames`: the run's frame count, 0 to kMaxRunFrames.
    explicit RunMetricsRecorder(std::int64_t frames);

    void Stepped(int i, const StepSignals& step) override;
    void BeforeMove(int /*i*/) override {}
    void AfterMove(int /*i*/) override {}

    /// The frame hook: frame 0, the scene as set up, picks the persons measured; frames 1 to F
    /// are measured.
    void Frame(std::int64_t frame, const PersonTable& table);

    /// The measures, given the table after the last frame.
    RunMetrics Finish(const PersonTable& table) const;

  private:
    struct Seeker {
        int person;
        std::optional<double> arrivalDistance;  ///< settling distance plus one unit
        std::optional<std::int64_t> arrivalFrame;
    };
    void MeasureSeekers(std::int64_t frame, const PersonTable& table);
    void MeasurePairs(const PersonTable& table);
    void MeasureFollowers(const PersonTable& table);

    std::int64_t followFrom_;  ///< first frame of the last quarter
    std::vector<int> active_;
    std::vector<Seeker> seekers_;
    std::vector<std::pair<int, int>> followers_;  ///< follower, person sought
    double speedSum_ = 0.0;
    std::int64_t speedCount_ = 0;
    std::optional<double> closestSquared_;
    std::int64_t overlapFrames_ = 0;
    double gapSum_ = 0.0;
    std::int64_t gapCount_ = 0;
};

}  // namespace vandro
