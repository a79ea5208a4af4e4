#include "control/parameter_steps.h"

#include <filesystem>
#include <utility>

namespace vandro {

std::string DialogStartFolder() {
    // A working folder that was removed has no path: the dialog then starts where it likes.
    std::error_code gone;
    const std::filesystem::path folder = std::filesystem::current_path(gone);
    if (gone) return {};
    std::string text = folder.string();
    const std::size_t rootLength = folder.root_path().string().size();
    while (text.size() > rootLength && text.back() == std::filesystem::path::preferred_separator) {
        text.pop_back();
    }
    return text;
}

ParameterSteps::ParameterSteps(FileChooser& chooser, ParameterDialogFilters filters)
    : chooser_(chooser), filters_(std::move(filters)) {}

void ParameterSteps::LoadFirstFile(std::string path) { firstFile_ = std::move(path); }

LoadReport ParameterSteps::LoadParameters(Scene& scene) {
    LoadReport report;
    // A file named when the program starts is opened as named, and shown by its own name; the
    // name picked in the dialog is cut at its first dot.
    const bool named = firstFile_.has_value();
    std::optional<std::string> chosen = std::exchange(firstFile_, std::nullopt);
    if (!named) {
        chosen = chooser_.ChooseOpen({DialogStartFolder(), filters_.open, fileName_});
        if (chosen) chosen = NormaliseParameterName(*chosen);
    }
    if (chosen) {
        report.chosen = true;
        fileName_ = *chosen;
        report.fileName = fileName_;
        report.result = ReadParameterFile(fileName_, scene.table);
        if (report.result.Loaded()) {
            report.nameLabel = named ? OwnNameLabelText(fileName_) : NameLabelText(fileName_);
        }
    }
    if (!report.result.Loaded()) DefaultScene(scene.table);
    RecountUsed(scene);
    return report;
}

// The dialog confirmed replacing the name that was picked; the name actually written to may
// differ ("scene" and "scene.bak" are saved as scene.per), and an existing file under it is
// only replaced when the user agrees. Declining counts as a cancelled dialog.
bool ParameterSteps::ConfirmedSaveName(const std::string& picked) {
    const std::string name = NormaliseParameterName(picked);
    std::error_code error;
    if (name == picked || !std::filesystem::exists(name, error)) return true;
    return chooser_.ConfirmReplace(name);
}

SaveReport ParameterSteps::SaveParameters(const PersonTable& table) {
    SaveReport report;
    const std::optional<std::string> picked =
        chooser_.ChooseSave({DialogStartFolder(), filters_.save, fileName_});
    if (picked && ConfirmedSaveName(*picked)) {
        report.chosen = true;
        fileName_ = NormaliseParameterName(*picked);
        report.fileName = fileName_;
        report.status = WriteParameterFile(fileName_, table);
    }
    return report;
}

}  // namespace vandro
