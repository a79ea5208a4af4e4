#pragma once
// The sub-commands of vandro-sim as functions, apart from the parsing of their arguments.
// Each returns the process's exit status (cli/command_files.h) and reports a failure on `err`
// as "<file>: <reason>".

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

#include "cli/command_files.h"
#include "model/measurement_geometry.h"
#include "model/scene_units.h"
#include "view/signal_colouring.h"

namespace vandro {

struct RunCommandOptions {
    std::string scene;                  ///< the scene file to run: .per, .json or .vsc
    std::int64_t frames = 300;          ///< 0 runs no step
    std::optional<std::uint64_t> seed;  ///< none: seeded from the clock
    bool noNoise = false;               ///< heading noise exactly zero
    bool resume = false;                ///< no scene set-up: start from the table as stored
    /// The trajectory, none when empty: a CSV, or by its name's end an .npy, an SQLite file
    /// (.sqlite, .sqlite3, .db) or PedPy's plain text (.txt)
    std::string trajectory;
    std::string loopSignals;       ///< every loop's values: a CSV, an .npy or an SQLite file
    std::int64_t every = 1;        ///< the trajectory and the signals keep every K-th frame
    UnitsChoice units;             ///< in place of the scene's scale, for the files in metres
    MeasurementGeometry geometry;  ///< in place of the scene's own when not empty
    std::string save;           ///< the final scene, in the form its name asks for; none when empty
    std::string exits;          ///< a CSV of the persons that left through exits; none when empty
    bool showProgress = false;  ///< a progress bar on `err`
    std::string png;            ///< a picture of the last frame, none when empty
    std::string video;          ///< .mp4 or .gif of every frame, none when empty
    int fps = 30;               ///< the video's frames a second, 1 to 50
    int pngWidth = 1080;        ///< the picture's and the video's size in pixels, as
    int pngHeight = 800;        ///< a client area: an 80-pixel margin, then the arena
    bool trails = false;        ///< the picture and video show the trails of the run
    ColourSignal colourBy = ColourSignal::None;    ///< the picture's and video's fills
    ColourRange colourRange = ColourRange::Fixed;  ///< what their map spans
};

/// vandro-sim run: loads the scene, runs it and writes what was asked for.
int RunCommand(const RunCommandOptions& options, std::ostream& err);

/// vandro-sim check: lists on `out` every doubtful value of a scene file of any form
/// (model/table_check.h), one line each, then their count. Exit status 0 when there is none,
/// 1 (kExitDoubtful) when there are some.
int CheckCommand(const std::string& scene, std::ostream& out, std::ostream& err);

/// vandro-sim dump: a scene file as JSON in `output` ("-": standard output).
int DumpCommand(const std::string& scene, const std::string& output, std::ostream& err);

/// vandro-sim build: a .per file from scene JSON. `output` "-" is standard output.
int BuildCommand(const std::string& json, const std::string& output, std::ostream& err);

/// vandro-sim convert: the scene file `input` in the form `output`'s name asks for (.per, .json
/// or .vsc).
int ConvertCommand(const std::string& input, const std::string& output, std::ostream& err);

/// vandro-sim new: a .per file holding the default scene. `output` "-" is standard output.
int NewCommand(const std::string& output, std::ostream& err);

}  // namespace vandro
