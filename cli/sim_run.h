#pragma once
// What the runner writes of a run: the trajectory CSV and the text of its reals. The run
// itself is model/scene's RunScene.

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "model/person_table.h"
#include "model/scene.h"

namespace vandro {

/// A real with 9 significant digits, enough to read back as the same single-precision value.
std::string FormatReal(float value);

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
