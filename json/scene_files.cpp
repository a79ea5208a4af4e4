/*
 * Picks a scene's form from the extension of its path and routes loading, encoding and saving to
 * the code for that form. Loading turns what the three readers report into SceneLoadError, so a
 * caller handles one exception type with a kind and a reason. Saving runs the other way:
 * WhyFormCannotHold judges the scene, EncodeScene turns it into bytes for a sink, and
 * SaveSceneFile has ReplaceFileContents supply that sink. The name helpers share FileNameStart and
 * ExtensionStart, and nothing is kept between calls.
 */
#include "json/scene_files.h"

#include <array>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "base/replace_file.h"
#include "base/small_file.h"
#include "json/scene_json.h"

namespace vandro {
namespace {

using Kind = SceneLoadError::Kind;

// Where the file-name part of a path begins: after its last "/".
std::size_t FileNameStart(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string_view::npos ? 0 : slash + 1;
}

// Where the last extension of the file-name part begins, at its last "."; npos without one.
std::size_t ExtensionStart(std::string_view path) {
    const std::size_t start = FileNameStart(path);
    // The last dot is sought in the whole path, so it may belong to a directory. In "a.b/plaza"
    // the dot is at 1 but the name starts at 4, so the path counts as having no extension.
    const std::size_t dot = path.find_last_of('.');
    return dot == std::string_view::npos || dot < start ? std::string_view::npos : dot;
}

// The last extension of the file-name part, in lower case; empty without one.
std::string LowerExtension(std::string_view path) {
    const std::size_t dot = ExtensionStart(path);
    if (dot == std::string_view::npos) return {};
    std::string extension(path.substr(dot));
    for (char& c : extension) {
        // Folds ASCII letters by hand, so the result does not depend on the process's locale as
        // std::tolower would.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return extension;
}

// This reader reports by status, not by exception. Options and layout keep their defaults, since a
// parameter file fills the table alone. A file that is too short leaves the switch and is thrown
// as Invalid below.
SceneContent LoadParameterFile(const std::string& path) {
    SceneContent content;
    const LoadResult result = ReadParameterFile(path, content.table);
    switch (result.status) {
        case LoadStatus::Loaded:
            return content;
        case LoadStatus::Missing:
            throw SceneLoadError(Kind::Missing, LoadFailureReason(result));
        case LoadStatus::Unreadable:
            throw SceneLoadError(Kind::Unreadable, LoadFailureReason(result));
        case LoadStatus::TooShort:
            break;
    }
    throw SceneLoadError(Kind::Invalid, LoadFailureReason(result));
}

SceneContent LoadJson(const std::string& path) {
    // Read with a bound, so that a pipe, /dev/zero or a huge file can neither block the load
    // nor fill the memory.
    const SmallFile file = ReadSmallFile(path, kMaxSceneJsonBytes);
    // Each status but Read throws here, so the bytes are parsed only after a successful read.
    switch (file.status) {
        case SmallFileStatus::Read:
            break;
        case SmallFileStatus::Missing:
            throw SceneLoadError(Kind::Missing, "no such file");
        case SmallFileStatus::NotRegular:
            throw SceneLoadError(Kind::Unreadable, "not a regular file");
        case SmallFileStatus::TooLarge:
            throw SceneLoadError(Kind::Invalid, "larger than the " + SizeText(kMaxSceneJsonBytes) +
                                                    " a scene may have");
        case SmallFileStatus::Unreadable:
            throw SceneLoadError(Kind::Unreadable, std::string("cannot be read (") +
                                                       std::strerror(file.errorNumber) + ")");
    }
    try {
        return SceneFromJsonText(file.bytes);
    } catch (const SceneJsonError& e) {
        throw SceneLoadError(Kind::Invalid, e.what());
    }
}

SceneContent LoadBinary(const std::string& path) {
    try {
        return ReadSceneFile(path);
    } catch (const SceneFileError& e) {
        // SceneLoadError borrows its Kind from SceneFileError, so the kind from What() and the
        // text from what() pass through unchanged.
        throw SceneLoadError(e.What(), e.what());
    }
}

}  // namespace

SceneForm SceneFormOf(std::string_view path) {
    const std::optional<SceneForm> named = NamedSceneFormOf(path);
    return named.value_or(SceneForm::ParameterFile);
}

// Compares with ExtensionOf for each form, so an extension is spelt in one place. A path without
// an extension gives an empty string, which matches none of them.
std::optional<SceneForm> NamedSceneFormOf(std::string_view path) {
    const std::string extension = LowerExtension(path);
    for (const SceneForm form : {SceneForm::ParameterFile, SceneForm::Json, SceneForm::Binary}) {
        if (extension == ExtensionOf(form)) return form;
    }
    return std::nullopt;
}

std::string_view ExtensionOf(SceneForm form) {
    switch (form) {
        case SceneForm::ParameterFile:
            break;
        case SceneForm::Json:
            return ".json";
        case SceneForm::Binary:
            return ".vsc";
    }
    return ".per";
}

std::string NormaliseSceneName(const std::string& path) {
    if (SceneFormOf(path) == SceneForm::ParameterFile) return NormaliseParameterName(path);
    // A ".json" or ".vsc" name gets this far, so both dots exist. In "run/a.b.JSON" the name
    // starts at 4, its first dot is at 5 and its last at 7, which gives "run/a.JSON" with the
    // extension's case kept.
    const std::size_t firstDot = path.find('.', FileNameStart(path));
    return path.substr(0, firstDot) + path.substr(ExtensionStart(path));
}

std::string WithForm(const std::string& path, SceneForm form) {
    // Without an extension ExtensionStart gives npos and substr takes the whole path, so "plaza"
    // becomes "plaza.vsc" for the binary form.
    return path.substr(0, ExtensionStart(path)) + std::string(ExtensionOf(form));
}

std::string WithoutSceneExtension(const std::string& path) {
    if (SceneFormOf(path) == SceneForm::ParameterFile) return path;
    return path.substr(0, ExtensionStart(path));
}

SceneContent LoadSceneFile(const std::string& path) {
    return LoadSceneFile(path, SceneFormOf(path));
}

SceneContent LoadSceneFile(const std::string& path, SceneForm form) {
    try {
        switch (form) {
            case SceneForm::ParameterFile:
                break;
            case SceneForm::Json:
                return LoadJson(path);
            case SceneForm::Binary:
                return LoadBinary(path);
        }
        // Stands after the switch but inside the try, so running out of memory here is reported
        // like it is for the other two forms.
        return LoadParameterFile(path);
    } catch (const std::bad_alloc&) {
        // The table's own allocation is refused with its count where it is made; this is the
        // rest: a large scene's JSON tree, its layout.
        throw SceneLoadError(Kind::Invalid,
                             "more memory than this program can have is needed "
                             "to read the scene");
    }
}

std::optional<std::string> WhyFormCannotHold(SceneForm form, const PersonTable& table,
                                             const SceneOptions& options,
                                             const SceneLayout& layout) {
    // For a parameter file the first test that fails gives the reason: persons, then options, then
    // layout. The binary form has no test here; EncodeScene turns its encoder's invalid_argument
    // into a SceneFormError instead.
    switch (form) {
        case SceneForm::ParameterFile:
            if (!FitsParameterFile(table)) return TooManyPersonsText(table);
            if (!AreDefault(options)) return "a parameter file cannot hold the scene's options";
            if (!IsEmpty(layout)) {
                return "a parameter file cannot hold walls, exits, sources or waypoints";
            }
            break;
        case SceneForm::Json:
            return JsonTooLargeReason(table);
        case SceneForm::Binary:
            break;
    }
    return std::nullopt;
}

void EncodeScene(SceneForm form, const PersonTable& table, const SceneOptions& options,
                 const SceneLayout& layout, const ByteSink& sink) {
    if (const std::optional<std::string> reason = WhyFormCannotHold(form, table, options, layout)) {
        throw SceneFormError(*reason);
    }
    switch (form) {
        case SceneForm::ParameterFile: {
            // EncodeTable takes a span of exactly kTableBytes, so the table is encoded whole and
            // the sink gets it in one piece.
            std::vector<unsigned char> bytes(kTableBytes);
            EncodeTable(table, std::span<unsigned char, kTableBytes>(bytes.data(), kTableBytes));
            sink(bytes);
            return;
        }
        case SceneForm::Json: {
            // The text is finished before the sink sees any of it, because the JSON writer may
            // find out that the scene is too large only while it writes the persons.
            std::string text;
            try {
                text = SceneToJsonText(table, options, layout);
            } catch (const SceneJsonError& e) {
                throw SceneFormError(e.what());
            }
            // A view of the text's own bytes without a copy, valid until `text` goes out of scope
            // at the end of this case.
            sink(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
            return;
        }
        case SceneForm::Binary:
            try {
                EncodeSceneFile(table, options, layout, sink);
            } catch (const std::invalid_argument& e) {
                throw SceneFormError(e.what());
            }
            return;
    }
}

SaveStatus SaveSceneFile(const std::string& path, const PersonTable& table,
                         const SceneOptions& options, const SceneLayout& layout) {
    const SceneForm form = SceneFormOf(path);
    try {
        // The encoding runs inside the callback, so a SceneFormError passes through this function
        // uncaught, while a FileWriteError becomes a ParameterFileError with the text for its
        // error number. A status other than Replaced is reported as CannotCreate.
        const ReplaceStatus status = ReplaceFileContents(
            path, [&](const PutBytes& put) { EncodeScene(form, table, options, layout, put); });
        return status == ReplaceStatus::Replaced ? SaveStatus::Saved : SaveStatus::CannotCreate;
    } catch (const FileWriteError& e) {
        throw ParameterFileError(FileErrorText(e.ErrorNumber()));
    }
}

}  // namespace vandro
