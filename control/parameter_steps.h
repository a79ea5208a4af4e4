#pragma once
// The load and save steps of the parameter file: the dialogs, the name the file is used under,
// and what the program does with the table around the file work of model/parameter_file.
// They only load and save; the scene set-up that follows each is the caller's.

#include <optional>
#include <string>

#include "control/file_chooser.h"
#include "model/parameter_file.h"
#include "model/scene.h"

namespace vandro {

struct LoadReport {
    bool chosen = false;    ///< false when the dialog was cancelled
    std::string fileName;   ///< the normalised name the file was read under, when chosen
    LoadResult result;      ///< whether it loaded, and why not
    std::string nameLabel;  ///< the name label's new text; empty when not loaded: the label keeps
                            ///< its old text
};

struct SaveReport {
    bool chosen = false;               ///< false when the dialog was cancelled
    std::string fileName;              ///< the normalised name written to, when chosen
    std::optional<SaveStatus> status;  ///< set when a write was tried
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

    /// The load step: asks for a file and reads it into the scene's table under its normalised
    /// name (or reads the one given to LoadFirstFile under the name it was given), or makes the
    /// default scene when nothing loaded; then counts the used persons.
    LoadReport LoadParameters(Scene& scene);

    /// The save step: asks for a file name and writes the table under its normalised name.
    /// A ParameterFileError (a failed write) propagates.
    SaveReport SaveParameters(const PersonTable& table);

    /// The next load step reads `path` as it is named instead of showing the dialog, once; for a
    /// file named when the program starts. The name label shows its own name, less ".per".
    void LoadFirstFile(std::string path);

    /// The file name last chosen, offered by the dialog at its next use.
    const std::string& FileName() const { return fileName_; }

  private:
    bool ConfirmedSaveName(const std::string& picked);

    FileChooser& chooser_;
    ParameterDialogFilters filters_;
    std::string fileName_;
    std::optional<std::string> firstFile_;
};

}  // namespace vandro
