#pragma once
// What the runner writes of a run: the trajectory CSV and the text of its reals. The run
// itself is model/scene's RunScene.

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "model/person_table.h"
#include "model/scene.h"
#include "model/scene_flow.h"
#include "model/scene_units.h"

namespace vandro {

/// A real with 9 significant digits, enough to read back as the same single-precision value.
std::string FormatReal(float value);

/// Writes the persons that left through exits, in the order they left, as a CSV: the header
/// "person,exit,frame,start_frame,travel_frames,travel_s,source", then a row each: its record,
/// the exit's number, the frame whose step took it in, the frame it started at (0, or its
/// birth), its travel time in frames and in seconds (at the scale `units`), and the source that
/// bore it (-1 for a person of the set-up).
void WriteExitRecords(std::ostream& out, const std::vector<ExitRecord>& exited,
                      const SceneUnits& units);

/// Writes the trajectory CSV: the header "frame,person,x,y,heading", then for each frame one
/// row per Active person in index order.
class TrajectoryWriter {
  public:
    explicit TrajectoryWriter(std::ostream& out);
    void WriteFrame(std::int64_t frame, const PersonTable& table);

  private:
    std::ostream& out_;
};

}  // namespace vandro
