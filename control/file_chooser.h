#pragma once
// The open and save dialogs of the scene files, behind an interface: the program shows the
// platform's file dialogs, tests answer from a script.

#include <optional>
#include <string>

namespace vandro {

struct FileDialogRequest {
    std::string startFolder;  ///< the folder the dialog opens in
    std::string filter;       ///< "description|pattern", pairs joined by ";;"; the dialog turns
                              ///< it into its own form
    std::string fileName;     ///< the name offered, the one last chosen (empty at first)
};

class FileChooser {
  public:
    virtual ~FileChooser() = default;
    /// The full path of the file picked, or nothing when the user cancels. The file need not
    /// exist and is not asked about.
    virtual std::optional<std::string> ChooseOpen(const FileDialogRequest& request) = 0;
    /// The full path to save to, or nothing when the user cancels. The dialog asks before it
    /// returns the name of a file that exists.
    virtual std::optional<std::string> ChooseSave(const FileDialogRequest& request) = 0;
    /// Asks whether the existing file `path` may be replaced; for a save whose file name the
    /// program changed after the dialog.
    virtual bool ConfirmReplace(const std::string& path) = 0;
    /// Says why the scene cannot be saved as the name picked asks (`reason`: "a parameter file
    /// holds 256 persons; this scene has 2000") and asks whether to save it as `path` instead.
    virtual bool ConfirmOtherForm(const std::string& reason, const std::string& path) = 0;
};

}  // namespace vandro
