#pragma once
// The files of vandro-sim's commands, for the runner's commands and the sweep's alike: the
// exit statuses, the scene and the other inputs read, and the outputs opened before the work
// and committed after it. Each failure is told on `err` as "<file>: <reason>", the file's name
// escaped (base/message_text.h) and "-" told as "standard output".

#include <cstddef>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>

#include "base/output_file.h"
#include "json/scene_files.h"
#include "model/scene.h"

namespace vandro {

enum ExitStatus : int {
    kExitSuccess = 0,
    kExitIoFailure = 1,  ///< an output file could not be created or written
    kExitDoubtful = 1,   ///< check: the scene holds doubtful values
    kExitBadInput = 2,   ///< bad arguments, or an input file that is missing or not a scene
};

/// How an output is named in a message: its name escaped, "-" as "standard output".
std::string OutputName(const std::string& name);

/// Reads a scene file into `scene`, in the form its name asks for (json/scene_files.h) or in
/// `form`; false, with the reason, when it is missing or not a scene of that form.
bool LoadScene(const std::string& path, SceneContent& scene, std::ostream& err,
               std::optional<SceneForm> form = std::nullopt);

/// The form of a scene output: the one its name asks for; a parameter file for standard output.
SceneForm OutputSceneForm(const std::string& name);

/// Checks before any work that the output `name` can hold the scene; false, with the reason.
bool OutputCanHold(const std::string& name, const SceneContent& scene, std::ostream& err);

/// Writes the scene as the whole output, in its form, and commits it; false, with the reason,
/// on a failure (a scene that grew too large for JSON among them: the output is abandoned).
bool CommitScene(OutputFile& output, const PersonTable& table, const SceneOptions& options,
                 const SceneLayout& layout, std::ostream& err);

/// The whole of a regular file of at most `maxBytes` bytes; none, with the reason, when it is
/// missing, not a regular file (a pipe, a device), larger or unreadable. `holder` says what the
/// file holds in the message of one too large: "larger than the 64 MiB a scene may have".
std::optional<std::string> ReadInputFile(const std::string& path, std::size_t maxBytes,
                                         std::string_view holder, std::ostream& err);

/// An output of a command: the option that names it, for the message, and the name given
/// ("" for an output not asked for).
struct NamedOutput {
    std::string_view option;  ///< "--signals", "-o"
    std::string name;
};

/// False, with the reason, when two of the outputs lead to one file (base/output_file.h's
/// TargetOf: "same.csv" and "./same.csv", a link and its file, "-" and /dev/stdout): one would
/// overwrite or mix into the other. Checked before any work, as bad input.
bool OutputsApart(std::span<const NamedOutput> outputs, std::ostream& err);

/// Opens the output `name` (base/output_file.h), before any work is done; false, with the
/// reason, for a name that cannot take it. Temporary::Named is for a writer that opens the file
/// by its name (an SQLite file), which only a regular file can be.
bool OpenOutput(std::optional<OutputFile>& output, const std::string& name, std::ostream& err,
                OutputFile::Temporary temporary = OutputFile::Temporary::Nameless);

/// Commits an output; false, with the reason, when it could not be written.
bool CommitOutput(OutputFile& output, std::ostream& err);

/// Writes a PNG file's bytes as the whole output and commits it; false, with the reason, on a
/// failure. Empty bytes, a picture that could not be encoded, abandon the output.
bool CommitPng(OutputFile& output, std::string_view png, std::ostream& err);

}  // namespace vandro
