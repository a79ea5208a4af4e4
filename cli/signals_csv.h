#pragma once
// The signals CSV of a run (vandro-sim run --signals): after every step, one row per Active
// person with each loop's input, error and output, the side sums, the speed, the heading and
// the position, written as the run goes, so that a long run keeps its memory flat.

#include <cstdint>
#include <ostream>

#include "model/person_table.h"
#include "model/step_observers.h"

namespace vandro {

/// The header "frame,person", then for each loop of kSteeringLoops its "<name>In",
/// "<name>Err" and "<name>Out", then "LeftSum,RightSum,speed,heading,x,y" (the columns of
/// model/steering_loops.h, which the Python module's signal rows share). The record's values
/// are written with FormatReal and read back as the same single-precision values; LeftSum,
/// RightSum and speed, which the step computes in double and does not store, are written in
/// the shortest form that reads back as the same double.
class SignalsCsvWriter {
  public:
    explicit SignalsCsvWriter(std::ostream& out);

    /// Must see every step of the run: it keeps the values the record does not hold.
    StepObserver& Observer() { return last_; }

    /// The rows of frame `frame` (1 for the first step), from the table as it stands after
    /// that step, Active persons in index order. Frame 0, before any step, has no rows.
    void WriteFrame(std::int64_t frame, const PersonTable& table);

  private:
    std::ostream& out_;
    LastStepSignals last_;
};

}  // namespace vandro
