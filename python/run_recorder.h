#pragma once
// What the Python module records of a run, in plain C++: the trajectory of the Active persons
// and, when asked, their loop signals, written into memory the caller provides (the NumPy
// arrays the module returns), so a run of any length allocates nothing while it steps.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/person_table.h"
#include "model/record_fields.h"
#include "model/steer_step.h"
#include "model/steering_loops.h"

namespace vandro {

/// The values of a trajectory entry: x and y in world units, the heading in radians.
inline constexpr std::size_t kTrajectoryValues = 3;

/// A loop value a signal row carries: input, error or output of one of the six loops.
struct LoopColumn {
    std::string name;          ///< the record's name of the field: "AvoidProxIn", ...
    const RecordField* field;  ///< the field in kRecordFields
};

/// The input, error and output of each loop: avoid proximity and direction, seek proximity
/// and direction, destination proximity and direction.
inline constexpr std::size_t kLoopColumnCount = 3 * kSteeringLoops.size();  // In, Err, Out of each
const std::array<LoopColumn, kLoopColumnCount>& LoopColumns();

/// One stepped person after one frame: what the inspector shows of it. The members are laid
/// out without padding; the column order the user sees is the dtype's, not this one.
struct SignalRow {
    std::int64_t frame;  ///< 1 to the run's frames
    double leftSum;      ///< avoidance sums after normalising, as the step computed them
    double rightSum;
    double speed;  ///< world units per frame
    std::int32_t person;
    std::array<float, kLoopColumnCount> loops;  ///< in the order of LoopColumns()
    float heading;                              ///< radians, after the frame
    float x;                                    ///< world units, after the frame
    float y;
};
static_assert(sizeof(SignalRow) == 120, "the signal dtype relies on a record without padding");

/// The indices of the Active persons, in index order: the persons a run records.
std::vector<int> ActivePersons(const PersonTable& table);

/// Records a run of `persons` into `trajectory` (frames + 1 entries of kTrajectoryValues reals
/// for each person, frame 0 first) and, when `signals` is not empty, into `signals` (frames
/// rows for each person, frame 1 first). Call Record with every frame the run shows, and hand
/// the recorder to the step as its observer when signals are recorded. The persons are fixed
/// at the start: a record whose Activity changes meanwhile keeps its place.
class RunRecorder final : public StepObserver {
  public:
    RunRecorder(std::vector<int> persons, std::span<float> trajectory,
                std::span<SignalRow> signals);

    /// Stores frame `frame` (0 to frames) of the table.
    void Record(std::int64_t frame, const PersonTable& table);

    void Stepped(int i, const StepSignals& signals) override;
    void BeforeMove(int /*i*/) override {}
    void AfterMove(int /*i*/) override {}

  private:
    void RecordSignals(std::int64_t frame, const PersonTable& table);

    std::vector<int> persons_;
    std::span<float> trajectory_;
    std::span<SignalRow> signals_;
    std::array<StepSignals, kPersonCount> stepped_{};  ///< of the frame being stepped
};

}  // namespace vandro
