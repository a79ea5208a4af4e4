#pragma once
// vandro-sim measure as a function, apart from the parsing of its arguments: the measures of
// docs/measures.md of one or more runs (trajectory files the runner wrote, or scenes it runs),
// written as tables and drawn as the fundamental diagram.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "model/measurement_geometry.h"
#include "model/scene_units.h"

namespace vandro {

struct MeasureCommandOptions {
    /// Trajectories (.sqlite, .sqlite3, .db, .npy) and scene files to run, one run each.
    std::vector<std::string> inputs;
    /// The areas and lines, world units; when empty, the input's own (an SQLite file's, a
    /// scene file's).
    MeasurementGeometry geometry;
    /// In place of a scene's scale; the scale of an .npy (the defaults for what is not given).
    /// An SQLite file keeps its own.
    UnitsChoice units;
    std::int64_t frames = 300;          ///< steps of a scene's run
    std::optional<std::uint64_t> seed;  ///< of a scene's run; none: seeded from the clock
    bool noNoise = false;               ///< a scene's run without heading noise
    std::optional<double> cutOff;       ///< metres: the circle the Voronoi cells are cut to
    double flowWindow = 1.0;            ///< seconds of the flow's sliding window
    std::string output;                 ///< every table in one SQLite file, none when empty
    std::vector<std::string> csv;       ///< "TABLE=FILE": one table as a CSV
    std::string diagram;                ///< the fundamental diagram as a PNG, none when empty
    std::string steady;                 ///< "FROM:TO" frames of the steady state, or empty
    std::int64_t diagramArea = 0;       ///< the area the diagram is of
    bool classicDiagram = false;        ///< the classic density and speed, not Voronoi's
};

/// vandro-sim measure. Returns the process's exit status (cli/command_files.h).
int MeasureCommand(const MeasureCommandOptions& options, std::ostream& err);

}  // namespace vandro
