#pragma once
// What the Python module records of a run, in plain C++: the trajectory of the Active persons
// and, when asked, their loop signals, written into memory the caller provides (the NumPy
// arrays the module returns), so a run of any length allocates nothing while it steps.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "model/person_table.h"
#include "model/steer_step.h"
#include "model/steering_loops.h"
#include "model/step_observers.h"

namespace vandro {

/// The values of a trajectory entry: x and y in world units, the heading in radians.
inline constexpr std::size_t kTrajectoryValues = 3;

/// The loop values a signal row carries: the input, error and output (kLoopSignalParts) of
/// each loop of kSteeringLoops, in that order.
inline constexpr std::size_t kLoopColumnCount = kSteeringLoops.size() * kLoopSignalParts.size();

/// One stepped person after one frame: what the inspector shows of it. The members are in the
/// order of the signal columns (model/steering_loops.h), so that the dtype's fields, which
/// follow it, lie at rising offsets as NumPy's files need them.
struct SignalRow {
    std::int64_t frame;  ///< 1 to the run's frames
    std::int32_t person;
    std::array<float, kLoopColumnCount> loops;  ///< each loop's In, Err and Out
    /// kStepValueColumns: the side sums after normalising and the speed in world units per
    /// frame, as the step computed them
    std::array<double, kStepValueColumns.size()> stepValues;
    std::array<float, kPlaceColumns.size()> place;  ///< kPlaceColumns, after the frame
};
static_assert(offsetof(SignalRow, person) < offsetof(SignalRow, loops) &&
                  offsetof(SignalRow, loops) < offsetof(SignalRow, stepValues) &&
                  offsetof(SignalRow, stepValues) < offsetof(SignalRow, place),
              "the signal dtype's fields lie in the order of the columns");

/// Records a run of `persons` into `trajectory` (frames + 1 entries of kTrajectoryValues reals
/// for each person, frame 0 first) and, when `signals` is not empty, into `signals` (frames
/// rows for each person, frame 1 first). Call Record with every frame the run shows, and hand
/// Observer() to the step when signals are recorded. The persons are fixed at the start: a
/// record whose Activity changes meanwhile keeps its place.
class RunRecorder {
  public:
    RunRecorder(std::vector<int> persons, std::span<float> trajectory,
                std::span<SignalRow> signals);

    /// Stores frame `frame` (0 to frames) of the table.
    void Record(std::int64_t frame, const PersonTable& table);

    /// Must see every step of the run when signals are recorded: it keeps the values the
    /// record does not hold.
    StepObserver& Observer() { return stepped_; }

  private:
    void RecordSignals(std::int64_t frame, const PersonTable& table);

    std::vector<int> persons_;
    std::span<float> trajectory_;
    std::span<SignalRow> signals_;
    LastStepSignals stepped_;
};

}  // namespace vandro
