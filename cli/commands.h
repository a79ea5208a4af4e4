#pragma once
// The sub-commands of vandro-sim as functions, apart from the parsing of their arguments.
// Each returns the process's exit status and reports a failure on `err` as
// "<file>: <reason>".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "base/output_file.h"
#include "model/person_table.h"

namespace vandro {

enum ExitStatus : int {
    kExitSuccess = 0,
    kExitIoFailure = 1,  ///< an output file could not be created or written
    kExitBadInput = 2,   ///< bad arguments, or an input file that is missing or not a scene
};

// The files of a command, for the runner's commands and the sweep's alike: each failure is told
// on `err` as "<file>: <reason>", the file's name escaped (base/message_text.h) and "-" told as
// "standard output".

/// Reads a parameter file into `table`; false, with the reason, when it is missing or not a
/// parameter file.
bool LoadScene(const std::string& path, PersonTable& table, std::ostream& err);

/// The whole of a regular file of at most `maxBytes` bytes; none, with the reason, when it is
/// missing, not a regular file (a pipe, a device), larger or unreadable. `holder` says what the
/// file holds in the message of one too large: "larger than the 16 MiB a scene may have".
std::optional<std::string> ReadInputFile(const std::string& path, std::size_t maxBytes,
                                         std::string_view holder, std::ostream& err);

/// Opens the output `name` (base/output_file.h), before any work is done; false, with the
/// reason, for a name that cannot take it.
bool OpenOutput(std::optional<OutputFile>& output, const std::string& name, std::ostream& err);

/// Commits an output; false, with the reason, when it could not be written.
bool CommitOutput(OutputFile& output, std::ostream& err);

/// Writes a PNG file's bytes as the whole output and commits it; false, with the reason, on a
/// failure. Empty bytes, a picture that could not be encoded, abandon the output.
bool CommitPng(OutputFile& output, std::string_view png, std::ostream& err);

struct RunCommandOptions {
    std::string scene;                  ///< the .per file to run
    std::int64_t frames = 300;          ///< 0 runs no step
    std::optional<std::uint64_t> seed;  ///< none: seeded from the clock
    bool noNoise = false;               ///< heading noise exactly zero
    bool resume = false;                ///< no scene set-up: start from the table as stored
    std::string trajectory;             ///< CSV output, none when empty
    std::string loopSignals;            ///< CSV of every loop's values, none when empty
    std::string save;                   ///< .per output of the final table, none when empty
    bool showProgress = false;          ///< a progress bar on `err`
    std::string png;                    ///< a picture of the last frame, none when empty
    std::string video;                  ///< .mp4 or .gif of every frame, none when empty
    int fps = 30;                       ///< the video's frames a second, 1 to 50
    int pngWidth = 1080;                ///< the picture's and the video's size in pixels, as
    int pngHeight = 800;                ///< a client area: an 80-pixel margin, then the arena
    bool trails = false;                ///< the picture and video show the trails of the run
};

/// vandro-sim run: loads the scene, runs it and writes what was asked for.
int RunCommand(const RunCommandOptions& options, std::ostream& err);

/// vandro-sim dump: the table of a .per file as JSON in `output` ("-": standard output).
int DumpCommand(const std::string& scene, const std::string& output, std::ostream& err);

/// vandro-sim build: a .per file from scene JSON. `output` "-" is standard output.
int BuildCommand(const std::string& json, const std::string& output, std::ostream& err);

/// vandro-sim new: a .per file holding the default scene. `output` "-" is standard output.
int NewCommand(const std::string& output, std::ostream& err);

}  // namespace vandro
