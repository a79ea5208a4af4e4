#include "control/parameter_steps.h"

#include <filesystem>
#include <utility>

#include "json/scene_files.h"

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

namespace {

// The scene's table becomes all that the scene holds: a parameter file's scene has no options
// and no layout, whatever the scene before it had.
void KeepOnlyTheTable(Scene& scene) { TakeContent(scene, SceneContent{std::move(scene.table)}); }

// The scene without a file: 256 records with person 0 the default walker, no options and no
// layout. A table of 256 keeps the other values its records held, as the parameter file's load
// step always kept them.
void MakeDefaultScene(Scene& scene) {
    if (scene.table.Count() != kFilePersonCount) scene.table = PersonTable();
    DefaultScene(scene.table);
    KeepOnlyTheTable(scene);
}

}  // namespace

LoadReport ParameterSteps::LoadParameters(Scene& scene) {
    LoadReport report;
    // A file named when the program starts is opened as named, and shown by its own name; the
    // name picked in the dialog is cut at its first dot.
    const bool named = firstFile_.has_value();
    std::optional<std::string> chosen = std::exchange(firstFile_, std::nullopt);
    if (!named) {
        chosen = chooser_.ChooseOpen({DialogStartFolder(), filters_.open, fileName_});
        if (chosen) chosen = NormaliseSceneName(*chosen);
    }
    if (chosen) {
        report.chosen = true;
        fileName_ = *chosen;
        report.fileName = fileName_;
        Load(scene, report);
        if (report.result.Loaded()) {
            report.nameLabel = named ? OwnNameLabelText(WithoutSceneExtension(fileName_))
                                     : NameLabelText(fileName_);
        }
    }
    if (!report.result.Loaded()) MakeDefaultScene(scene);
    RecountUsed(scene);
    return report;
}

// Reads the file chosen into the scene. A parameter file is read straight into the table, as
// it always was; the other forms through json/scene_files.
void ParameterSteps::Load(Scene& scene, LoadReport& report) const {
    if (SceneFormOf(report.fileName) == SceneForm::ParameterFile) {
        report.result = ReadParameterFile(report.fileName, scene.table);
        if (report.result.Loaded()) KeepOnlyTheTable(scene);
        return;
    }
    try {
        TakeContent(scene, LoadSceneFile(report.fileName));
        report.result.status = LoadStatus::Loaded;
    } catch (const SceneLoadError& e) {
        using Kind = SceneLoadError::Kind;
        report.result.status =
            e.What() == Kind::Missing ? LoadStatus::Missing : LoadStatus::Unreadable;
        if (e.What() == Kind::Invalid) report.refusal = e.what();
    }
}

// The dialog confirmed replacing the name that was picked; the name actually written to may
// differ ("scene" and "scene.bak" are saved as scene.per), and an existing file under it is
// only replaced when the user agrees. Declining counts as a cancelled dialog.
bool ParameterSteps::ConfirmedSaveName(const std::string& picked) {
    const std::string name = NormaliseSceneName(picked);
    return name == picked || MayReplace(name);
}

// True when nothing is at `path`, or the user agrees to replace it.
bool ParameterSteps::MayReplace(const std::string& path) {
    std::error_code error;
    return !std::filesystem::exists(path, error) || chooser_.ConfirmReplace(path);
}

SaveReport ParameterSteps::SaveParameters(const Scene& scene) {
    SaveReport report;
    const std::optional<std::string> picked =
        chooser_.ChooseSave({DialogStartFolder(), filters_.save, fileName_});
    if (!picked || !ConfirmedSaveName(*picked)) return report;
    report.chosen = true;
    report.fileName = NormaliseSceneName(*picked);
    const SceneForm form = SceneFormOf(report.fileName);
    if (const auto reason = WhyFormCannotHold(form, scene.table, scene.options, scene.layout)) {
        // The binary scene file holds every scene.
        const std::string other = WithForm(report.fileName, SceneForm::Binary);
        if (!chooser_.ConfirmOtherForm(*reason, other) || !MayReplace(other)) {
            report.refusal = *reason;
            return report;
        }
        report.fileName = other;
    }
    fileName_ = report.fileName;
    try {
        report.status = SaveSceneFile(report.fileName, scene.table, scene.options, scene.layout);
    } catch (const SceneFormError& e) {
        report.refusal = e.what();  // JSON that grew past its bound while written
    }
    return report;
}

}  // namespace vandro
