#pragma once
// The options that give a run its scale and its measurement geometry, shared by vandro-sim
// run, measure and sweep: --metres-per-unit, --seconds-per-frame, --area and --line.

#include <CLI/CLI.hpp>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "model/measurement_geometry.h"
#include "model/scene_units.h"

namespace vandro {

class ScaleArguments {
  public:
    /// Adds the options to `command`; they are parsed into this object, which must outlive the
    /// parse.
    void AddTo(CLI::App& command);

    /// The scale given, in place of a scene's own.
    UnitsChoice Units() const;
    /// The areas and lines given, in order (empty when none is: the scene's own are measured);
    /// none, with the reason on `err`, when one is not a list of points or cannot be measured
    /// (fewer than three corners, crossing itself, zero length).
    std::optional<MeasurementGeometry> Geometry(std::ostream& err) const;

  private:
    std::string metresPerUnit_;
    std::string secondsPerFrame_;
    std::vector<std::string> areas_;
    std::vector<std::string> lines_;
};

}  // namespace vandro
