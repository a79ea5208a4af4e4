/*
 * Carries the runner's scenes, input files and outputs between the command line and the disk,
 * turning the failures it handles into a message on `err` and a false or empty result, so that a
 * command can simply stop. An output is opened by OpenOutput, filled, and finished by
 * CommitOutput, in which CommitScene and CommitPng end as well. A name of "-" stands for standard
 * output in messages and in the choice of a scene's form.
 */
#include "cli/command_files.h"

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "base/message_text.h"
#include "base/small_file.h"

namespace vandro {

std::string OutputName(const std::string& name) {
    return name == "-" ? "standard output" : EscapeControls(name);
}

// Unlike the window, the runner never puts the default scene in place of a bad file.
bool LoadScene(const std::string& path, SceneContent& scene, std::ostream& err,
               std::optional<SceneForm> form) {
    try {
        // A form passed in wins over the one the path suggests. The assignment comes after the
        // load has returned, so a SceneLoadError leaves `scene` as it was.
        scene = LoadSceneFile(path, form.value_or(SceneFormOf(path)));
        return true;
    } catch (const SceneLoadError& e) {
        err << EscapeControls(path) << ": " << e.what() << '\n';
        return false;
    }
}

SceneForm OutputSceneForm(const std::string& name) {
    return name == "-" ? SceneForm::ParameterFile : SceneFormOf(name);
}

// Judges by the same OutputSceneForm that CommitScene encodes with, so the answer holds for the
// form really written.
bool OutputCanHold(const std::string& name, const SceneContent& scene, std::ostream& err) {
    const std::optional<std::string> reason =
        WhyFormCannotHold(OutputSceneForm(name), scene.table, scene.options, scene.layout);
    if (reason) err << OutputName(name) << ": " << *reason << '\n';
    return !reason;
}

bool CommitScene(OutputFile& output, const PersonTable& table, const SceneOptions& options,
                 const SceneLayout& layout, std::ostream& err) {
    try {
        EncodeScene(OutputSceneForm(output.Name()), table, options, layout,
                    [&output](std::span<const unsigned char> piece) { output.Write(piece); });
    } catch (const SceneFormError& e) {
        // The encoder may have handed over some pieces before it threw, so the output is given up,
        // not committed half written.
        output.Abandon();
        err << OutputName(output.Name()) << ": " << e.what() << '\n';
        return false;
    }
    return CommitOutput(output, err);
}

std::optional<std::string> ReadInputFile(const std::string& path, std::size_t maxBytes,
                                         std::string_view holder, std::ostream& err) {
    SmallFile file = ReadSmallFile(path, maxBytes);
    switch (file.status) {
        case SmallFileStatus::Read:
            // A member of a local is not moved on return by itself; without std::move the bytes
            // would be copied.
            return std::move(file.bytes);
        case SmallFileStatus::Missing:
            err << EscapeControls(path) << ": no such file\n";
            break;
        case SmallFileStatus::NotRegular:
            err << EscapeControls(path) << ": not a regular file\n";
            break;
        case SmallFileStatus::TooLarge:
            err << EscapeControls(path) << ": larger than the " << SizeText(maxBytes) << ' '
                << holder << " may have\n";
            break;
        case SmallFileStatus::Unreadable:
            err << EscapeControls(path) << ": cannot be read (" << std::strerror(file.errorNumber)
                << ")\n";
            break;
    }
    return std::nullopt;
}

// Compares targets, not spellings, each output against those before it: with targets A, B, A the
// third is refused and the message names the first option, then the third.
bool OutputsApart(std::span<const NamedOutput> outputs, std::ostream& err) {
    std::vector<std::pair<const NamedOutput*, OutputTarget>> seen;
    for (const NamedOutput& output : outputs) {
        if (output.name.empty()) continue;
        const std::optional<OutputTarget> target = TargetOf(output.name);
        // An output without a target is not remembered either, so it clashes with nothing.
        if (!target) continue;
        for (const auto& [earlier, itsTarget] : seen) {
            if (itsTarget != *target) continue;
            err << earlier->option << ' ' << EscapeControls(earlier->name) << " and "
                << output.option << ' ' << EscapeControls(output.name) << " name the same file\n";
            return false;
        }
        seen.emplace_back(&output, *target);
    }
    return true;
}

bool OpenOutput(std::optional<OutputFile>& output, const std::string& name, std::ostream& err,
                OutputFile::Temporary temporary) {
    try {
        // If the constructor throws, emplace leaves `output` empty.
        output.emplace(name, OutputFile::OtherTargets::WriteInPlace, SystemSyncs(), temporary);
        return true;
    } catch (const OutputError& e) {
        err << OutputName(name) << ": " << e.what();
        if (temporary == OutputFile::Temporary::Named && e.ErrorNumber() == EINVAL) {
            err << " (an SQLite file is written beside its name and renamed in)";
        }
        err << '\n';
        return false;
    }
}

bool CommitOutput(OutputFile& output, std::ostream& err) {
    try {
        output.Commit();
        return true;
    } catch (const OutputError& e) {
        err << OutputName(output.Name()) << ": " << e.what() << '\n';
        return false;
    }
}

bool CommitPng(OutputFile& output, std::string_view png, std::ostream& err) {
    // Empty bytes mean that encoding failed; committing them would pass off an empty file as a
    // picture.
    if (png.empty()) {
        output.Abandon();
        err << OutputName(output.Name()) << ": the picture could not be encoded\n";
        return false;
    }
    output.Write(png);
    return CommitOutput(output, err);
}

}  // namespace vandro
