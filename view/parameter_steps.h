#pragma once
// The load and save steps of the parameter file: the dialogs, the name the file is used under,
// and what the program does with the table around the file work of model/parameter_file.

#include <QSize>
#include <optional>
#include <string>

#include "model/parameter_file.h"
#include "view/app_state.h"
#include "view/file_chooser.h"

namespace vandro {

class ArenaView;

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

/// The table-loaded notification, raised at the end of every load step, loaded or not.
class LoadListener {
  public:
    virtual ~LoadListener() = default;
    virtual void TableLoaded(const LoadReport& report) = 0;
};

/// The folder the dialogs start in: the working folder, without a trailing separator unless it
/// is the root.
std::string DialogStartFolder();

class ParameterSteps {
  public:
    ParameterSteps(AppState& state, FileChooser& chooser, LoadListener& listener);

    /// The load step: asks for a file (or takes the one given to LoadFirstFile), reads it into
    /// the table under its normalised name, or makes the default scene when nothing loaded;
    /// then person 0 becomes current, the listener is told, the load is marked done and the
    /// used persons are counted. The scene set-up that follows is the caller's.
    LoadReport LoadParameters();

    /// The save step: asks for a file name and writes the table under its normalised name, then
    /// sets the scene up again on `view` for a client area of `clientSize`, also when the dialog
    /// was cancelled or the file could not be created. A ParameterFileError (a failed write)
    /// propagates and the scene is not set up.
    SaveReport SaveParameters(ArenaView& view, QSize clientSize);

    /// The next load step reads `path` instead of showing the dialog, once; for a file named
    /// when the program starts.
    void LoadFirstFile(std::string path);

    /// The file name last chosen, offered by the dialog at its next use.
    const std::string& FileName() const { return fileName_; }

  private:
    std::optional<std::string> ChooseFileToLoad();
    bool ConfirmedSaveName(const std::string& picked);

    AppState& state_;
    FileChooser& chooser_;
    LoadListener& listener_;
    std::string fileName_;
    std::optional<std::string> firstFile_;
};

}  // namespace vandro
