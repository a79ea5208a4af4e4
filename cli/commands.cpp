#include "cli/commands.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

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

int SaveTable(const std::string& path, const PersonTable& table, std::ostream& err) {
    try {
        if (WriteParameterFile(path, table) == SaveStatus::CannotCreate) {
            err << path << ": cannot create the file\n";
            return kExitIoFailure;
        }
    } catch (const ParameterFileError& e) {
        err << path << ": " << e.what() << '\n';
        return kExitIoFailure;
    }
    return kExitSuccess;
}

std::optional<std::string> ReadTextFile(const std::string& path, std::ostream& err) {
    std::error_code error;
    if (!std::filesystem::exists(path, error)) {
        err << path << ": no such file\n";
        return std::nullopt;
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    if (in) text << in.rdbuf();
    if (!in || std::filesystem::is_directory(path, error)) {
        err << path << ": cannot be read\n";
        return std::nullopt;
    }
    return std::move(text).str();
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

int DumpCommand(const std::string& scene, std::ostream& out, std::ostream& err) {
    PersonTable table{};
    if (!LoadScene(scene, table, err)) return kExitBadInput;
    out << TableToJsonText(table) << std::flush;
    if (!out) {
        err << "vandro-sim: the JSON could not be written\n";
        return kExitIoFailure;
    }
    return kExitSuccess;
}

int BuildCommand(const std::string& json, const std::string& output, std::ostream& err) {
    const std::optional<std::string> text = ReadTextFile(json, err);
    if (!text) return kExitBadInput;
    PersonTable table{};
    try {
        table = TableFromJsonText(*text);
    } catch (const SceneJsonError& e) {
        err << json << ": " << e.what() << '\n';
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
