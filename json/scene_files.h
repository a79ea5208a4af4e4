#pragma once
// Scene files of every form, chosen by the name's extension: ".json" scene JSON (json/
// scene_json.h), ".vsc" the binary scene file (model/scene_file.h), and every other name a
// parameter file (model/parameter_file.h), as names have always been read. The runner, the
// Python module and the window load and save scenes through these.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "model/parameter_file.h"
#include "model/scene.h"
#include "model/scene_file.h"

namespace vandro {

enum class SceneForm {
    ParameterFile,  ///< ".per": 256 persons, no options
    Json,           ///< ".json": scene JSON, at most kMaxSceneJsonBytes
    Binary,         ///< ".vsc": the binary scene file
};

/// The form a name asks for: ".json" and ".vsc" (in any case) theirs, every other name a
/// parameter file.
SceneForm SceneFormOf(std::string_view path);

/// The form a name asks for where it must name one: ".per", ".json" or ".vsc", in any case;
/// none for another name.
std::optional<SceneForm> NamedSceneFormOf(std::string_view path);

/// ".per", ".json" or ".vsc".
std::string_view ExtensionOf(SceneForm form);

/// The name a path picked in the window's dialogs is used under: the file-name part cut at its
/// first ".", then the extension of the form the name asks for, ".json" or ".vsc" as the name
/// spells it, ".per" for every other name. "a.b.per" gives "a.per", "plaza.v2.vsc" "plaza.vsc",
/// "scene.bak" "scene.per".
std::string NormaliseSceneName(const std::string& path);

/// The path with its last extension, if any, put in place by `form`'s: "plaza.per" gives
/// "plaza.vsc".
std::string WithForm(const std::string& path, SceneForm form);

/// The path less a last ".json" or ".vsc" (in any case); every other path as it is.
std::string WithoutSceneExtension(const std::string& path);

/// A scene file that could not be read. The text is the reason, to follow the file's name:
/// "no such file", "not a parameter file (100 bytes, need 40960)", "persons[3].InitX: expected
/// a number", "header: version 2; ...".
class SceneLoadError : public std::runtime_error {
  public:
    using Kind = SceneFileError::Kind;
    SceneLoadError(Kind kind, const std::string& reason)
        : std::runtime_error(reason), kind_(kind) {}
    Kind What() const { return kind_; }

  private:
    Kind kind_;
};

/// Reads a scene file of the form its name asks for. A parameter file gives 256 persons and no
/// options. Throws SceneLoadError.
SceneContent LoadSceneFile(const std::string& path);
/// The same, in the form given whatever the name.
SceneContent LoadSceneFile(const std::string& path, SceneForm form);

/// Why `form` cannot hold the scene, known before it is written: a parameter file holds at most
/// 256 persons, no options and no layout; scene JSON holds at most about 95,000 persons. None
/// when it can, or may: the JSON of a scene near its bound is only known to fit once it is
/// written.
std::optional<std::string> WhyFormCannotHold(SceneForm form, const PersonTable& table,
                                             const SceneOptions& options,
                                             const SceneLayout& layout);

/// A scene a form cannot hold; the text is WhyFormCannotHold's, or the JSON writer's.
class SceneFormError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// The scene's bytes in `form`, handed to `sink` in pieces. Throws SceneFormError before the
/// first piece when the form cannot hold the scene.
void EncodeScene(SceneForm form, const PersonTable& table, const SceneOptions& options,
                 const SceneLayout& layout, const ByteSink& sink);

/// Writes the scene to `path` in the form its name asks for, through a file beside it that
/// replaces the target only when complete (model/parameter_file.h's WriteParameterFile for a
/// parameter file). Throws SceneFormError, before anything is written, for a scene the form
/// cannot hold, and ParameterFileError ("Disk full", ...) for a failed write.
SaveStatus SaveSceneFile(const std::string& path, const PersonTable& table,
                         const SceneOptions& options, const SceneLayout& layout);

}  // namespace vandro
