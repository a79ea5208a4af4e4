#include "cli/commands.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "base/output_file.h"
#include "base/small_file.h"
#include "base/message_text.h"
#include "cli/progress_bar.h"
#include "cli/sim_run.h"
#include "json/scene_json.h"
#include "model/parameter_file.h"
#include "video/video_error.h"
#include "video/video_writer.h"
#include "view/run_picture.h"

namespace vandro {
namespace {

// Unlike the window, the runner never puts the default scene in place of a bad file.
bool LoadScene(const std::string& path, PersonTable& table, std::ostream& err) {
    const LoadResult result = ReadParameterFile(path, table);
    if (!result.Loaded()) err << path << ": " << LoadFailureReason(result) << '\n';
    return result.Loaded();
}

// How an output is named in a message.
std::string OutputName(const std::string& name) {
    return name == "-" ? "standard output" : EscapeControls(name);
}

// Opens an output before any work is done; false, with the message, for a bad name.
bool OpenOutput(std::optional<OutputFile>& output, const std::string& name, std::ostream& err) {
    try {
        output.emplace(name);
        return true;
    } catch (const OutputError& e) {
        err << OutputName(name) << ": " << e.what() << '\n';
        return false;
    }
}

// Finishes an output; false, with the message, when it could not be written.
bool CommitOutput(OutputFile& output, std::ostream& err) {
    try {
        output.Commit();
        return true;
    } catch (const OutputError& e) {
        err << OutputName(output.Name()) << ": " << e.what() << '\n';
        return false;
    }
}

// Writes a whole output that is ready at once: a table, a JSON text.
int WriteWholeOutput(const std::string& name, std::string_view bytes, std::ostream& err) {
    std::optional<OutputFile> output;
    if (!OpenOutput(output, name, err)) return kExitIoFailure;
    output->Write(bytes);
    return CommitOutput(*output, err) ? kExitSuccess : kExitIoFailure;
}

std::string TableFileBytes(const PersonTable& table) {
    std::string bytes(kTableBytes, '\0');
    EncodeTable(table, std::span<unsigned char, kTableBytes>(
                           reinterpret_cast<unsigned char*>(bytes.data()), kTableBytes));
    return bytes;
}

int SaveTable(const std::string& path, const PersonTable& table, std::ostream& err) {
    return WriteWholeOutput(path, TableFileBytes(table), err);
}

// The scene JSON is read whole, but only from a regular file and with a bound, so that a
// pipe, /dev/zero or a huge file cannot block the build or fill the memory.
std::optional<std::string> ReadSceneJsonFile(const std::string& path, std::ostream& err) {
    SmallFile file = ReadSmallFile(path, kMaxSceneJsonBytes);
    switch (file.status) {
        case SmallFileStatus::Read:
            return std::move(file.bytes);
        case SmallFileStatus::Missing:
            err << EscapeControls(path) << ": no such file\n";
            break;
        case SmallFileStatus::NotRegular:
            err << EscapeControls(path) << ": not a regular file\n";
            break;
        case SmallFileStatus::TooLarge:
            err << EscapeControls(path) << ": larger than the " << SizeText(kMaxSceneJsonBytes)
                << " a scene may have\n";
            break;
        case SmallFileStatus::Unreadable:
            err << EscapeControls(path) << ": cannot be read (" << std::strerror(file.errorNumber)
                << ")\n";
            break;
    }
    return std::nullopt;
}

std::string ErrnoText() { return errno != 0 ? std::strerror(errno) : "unknown reason"; }

// The video of a run, opened before the first step: a name or size that makes no video is
// bad input (status 2), a file that cannot be created an output failure (status 1).
int OpenVideo(const RunCommandOptions& options, std::optional<VideoWriter>& video,
              std::ostream& err) {
    if (options.video.empty()) return kExitSuccess;
    const std::optional<VideoFormat> format = VideoFormatOf(options.video);
    if (!format) {
        err << options.video << ": not a video name: the name must end in .mp4 or .gif\n";
        return kExitBadInput;
    }
    const VideoSettings settings{QSize(options.pngWidth, options.pngHeight), options.fps,
                                 ArenaColours()};
    if (const std::optional<std::string> problem = VideoSettingsProblem(*format, settings)) {
        err << options.video << ": " << *problem << '\n';
        return kExitBadInput;
    }
    try {
        video.emplace(options.video, settings);
    } catch (const VideoError& e) {
        err << options.video << ": " << e.what() << '\n';
        return kExitIoFailure;
    }
    return kExitSuccess;
}

}  // namespace

int RunCommand(const RunCommandOptions& options, std::ostream& err) {
    PersonTable table{};
    if (!LoadScene(options.scene, table, err)) return kExitBadInput;

    // The outputs are opened before the run, so that a long run is not wasted on a bad name.
    // The video goes first: it leaves nothing behind when a later output fails to open.
    std::optional<VideoWriter> video;
    if (const int status = OpenVideo(options, video, err); status != kExitSuccess) return status;
    std::ofstream csv;
    std::optional<TrajectoryWriter> trajectory;
    if (!options.trajectory.empty()) {
        errno = 0;
        csv.open(options.trajectory, std::ios::binary | std::ios::trunc);
        if (!csv) {
            err << options.trajectory << ": cannot create the file (" << ErrnoText() << ")\n";
            return kExitIoFailure;
        }
        trajectory.emplace(csv);
    }

    Scene scene(table, MakeRunGenerator(options.seed, options.noNoise));
    // With a picture or a video the steps are drawn as the window draws them, from the same
    // scene; the video takes the picture of every frame, the set-up first.
    std::optional<RunPicture> picture;
    if (!options.png.empty() || video) {
        picture.emplace(
            scene, RunPictureOptions{QSize(options.pngWidth, options.pngHeight), options.trails});
    }
    std::optional<ProgressBar> progress;
    if (options.showProgress) progress.emplace(err, options.frames);
    const FrameHook onFrame = [&](std::int64_t frame, const PersonTable& state) {
        if (trajectory) trajectory->WriteFrame(frame, state);
        if (video) video->WriteFrame(picture->Image());
        if (progress) progress->Update(frame);
    };
    RecountUsed(scene);
    if (picture) {
        picture->SetUp(scene, options.resume);
    } else if (!options.resume) {
        ResetScene(scene);
    }
    try {
        onFrame(0, scene.table);
        RunFrames(scene, options.frames, picture ? &picture->Observer() : nullptr, onFrame);
        if (video) video->Finish();
    } catch (const VideoError& e) {
        // The run stops at the failed frame; the unfinished video is removed.
        if (progress) progress->Finish();
        err << options.video << ": " << e.what() << '\n';
        return kExitIoFailure;
    }
    if (progress) progress->Finish();

    if (trajectory) {
        csv.close();
        if (csv.fail()) {
            err << options.trajectory << ": cannot be written\n";
            return kExitIoFailure;
        }
    }
    if (!options.png.empty() && !picture->WritePng(options.png)) {
        err << options.png << ": cannot write the picture\n";
        return kExitIoFailure;
    }
    if (!options.save.empty()) return SaveTable(options.save, scene.table, err);
    return kExitSuccess;
}

int DumpCommand(const std::string& scene, const std::string& output, std::ostream& err) {
    PersonTable table{};
    if (!LoadScene(scene, table, err)) return kExitBadInput;
    return WriteWholeOutput(output, TableToJsonText(table), err);
}

int BuildCommand(const std::string& json, const std::string& output, std::ostream& err) {
    const std::optional<std::string> text = ReadSceneJsonFile(json, err);
    if (!text) return kExitBadInput;
    PersonTable table{};
    try {
        table = TableFromJsonText(*text);
    } catch (const SceneJsonError& e) {
        err << EscapeControls(json) << ": " << e.what() << '\n';
        return kExitBadInput;
    }
    return SaveTable(output, table, err);
}

int NewCommand(const std::string& output, std::ostream& err) {
    PersonTable table{};
    DefaultScene(table);
    return SaveTable(output, table, err);
}

}  // namespace vandro
