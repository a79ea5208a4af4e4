#pragma once
// vandro-sim sweep and vandro-sim merge as functions, apart from the parsing of their
// arguments. Each returns the process's exit status (cli/command_files.h) and reports a failure
// on `err`. Their outputs are OutputFiles (base/output_file.h), opened before the work starts:
// "-" is the standard output, a device or a pipe is written in place, a regular file replaced
// whole once complete.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "model/measurement_geometry.h"
#include "model/scene_units.h"

namespace vandro {

struct SweepCommandOptions {
    std::string scene;                   ///< the .per file every run starts from
    std::vector<std::string> vary;       ///< the --vary variations, as given
    std::optional<std::uint64_t> seeds;  ///< --seeds N: seeds 1 to N; seed 1 alone by default
    std::string seedList;                ///< --seed-list "1,5,9", used when not empty
    std::int64_t frames = 300;           ///< frames of each run, 0 to kMaxRunFrames
    bool noNoise = false;                ///< heading noise exactly zero
    unsigned jobs = 0;                   ///< threads; 0 for every core the process may use
    std::string shard;                   ///< "K/N", or empty for the whole sweep
    std::string plot;                    ///< a PNG of `metric`, none when empty
    std::string metric;                  ///< the measure plotted
    std::string output;                  ///< the summary CSV, "-" for standard output
    bool showProgress = false;           ///< a progress bar on `err`
    /// Measure columns of docs/measures.md added to the summary: "mean_density:area=0".
    std::vector<std::string> measures;
    std::string series;            ///< every run's measure tables in one SQLite file, or none
    UnitsChoice units;             ///< in place of the scene's scale
    MeasurementGeometry geometry;  ///< in place of the scene's areas and lines when not empty
    std::optional<double> cutOff;  ///< metres: the circle the Voronoi cells are cut to
    double flowWindow = 1.0;       ///< seconds of the flow's sliding window
};

/// vandro-sim sweep: every combination of the varied values with every seed, one run each,
/// and a summary row of each run.
int SweepCommand(const SweepCommandOptions& options, std::ostream& err);

struct MergeCommandOptions {
    std::vector<std::string> shards;  ///< the shards' summaries, every shard of one sweep
    std::string output;               ///< the summary CSV, "-" for standard output
    std::string plot;                 ///< a PNG of `metric`, none when empty
    std::string metric;               ///< the measure plotted
};

/// vandro-sim merge: the shards' summaries joined into the summary of the whole sweep.
int MergeCommand(const MergeCommandOptions& options, std::ostream& err);

}  // namespace vandro
