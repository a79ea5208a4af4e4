#pragma once
// The load and save steps of the scene files: the dialogs, the name the file is used under, and
// what the program does with the scene around the file work of json/scene_files (a parameter
// file, scene JSON or a binary scene file, by the name). They only load and save; the scene
// set-up that follows each is the caller's.

#include <optional>
#include <string>

#include "control/file_chooser.h"
#include "model/parameter_file.h"
#include "model/scene.h"

namespace vandro {

struct LoadReport {
    bool chosen = false;    ///< false when the dialog was cancelled
    std::string fileName;   ///< the normalised name the file was read under, when chosen
    LoadResult result;      ///< whether it loaded, and why not; Unreadable with `refusal` for a
                            ///< scene JSON or binary scene file whose bytes are not a scene
    std::string refusal;    ///< why such a file was refused ("header: version 2; ..."), else empty
    std::string nameLabel;  ///< the name label's new text; empty when not loaded: the label keeps
                            ///< its old text
};

struct SaveReport {
    bool chosen = false;               ///< false when the dialog was cancelled
    std::string fileName;              ///< the normalised name written to, when chosen
    std::optional<SaveStatus> status;  ///< set when a write was tried
    std::string refusal;  ///< why nothing was written to a form that cannot hold the scene ("a
                          ///< parameter file holds 256 persons; ..."), the other form declined
};

/// The folder the dialogs start in: the working folder, without a trailing separator unless it
/// is the root.
std::string DialogStartFolder();

/// The filters of the load and save dialogs, as "description|pattern": the window's texts.
struct ParameterDialogFilters {
    std::string open;
    std::string save;
};

class ParameterSteps {
  public:
    ParameterSteps(FileChooser& chooser, ParameterDialogFilters filters);

    /// The load step: asks for a file and reads it, in the form its name asks for, into the
    /// scene's table, options and layout under its normalised name (or reads the one given to
    /// LoadFirstFile under the name it was given), or makes the default scene of 256 persons
    /// without options or layout when nothing loaded; then counts the used persons.
    LoadReport LoadParameters(Scene& scene);

    /// The save step: asks for a file name and writes the scene under its normalised name, in
    /// the form the name asks for. A scene that form cannot hold (a parameter file holds 256
    /// persons and no options) is offered the binary scene file of the same name instead, and
    /// nothing is written when the user declines. A ParameterFileError (a failed write)
    /// propagates.
    SaveReport SaveParameters(const Scene& scene);

    /// The next load step reads `path` as it is named instead of showing the dialog, once; for a
    /// file named when the program starts. The name label shows its own name, less ".per",
    /// ".json" or ".vsc".
    void LoadFirstFile(std::string path);

    /// The file name last chosen, offered by the dialog at its next use.
    const std::string& FileName() const { return fileName_; }

  private:
    void Load(Scene& scene, LoadReport& report) const;
    bool ConfirmedSaveName(const std::string& picked);
    bool MayReplace(const std::string& path);

    FileChooser& chooser_;
    ParameterDialogFilters filters_;
    std::string fileName_;
    std::optional<std::string> firstFile_;
};

}  // namespace vandro
