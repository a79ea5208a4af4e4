#include "cli/commands.h"

#include <optional>
#include <span>
#include <string>
#include <vector>

#include "base/message_text.h"
#include "base/output_file.h"
#include "cli/command_files.h"
#include "cli/progress_bar.h"
#include "cli/signals_csv.h"
#include "cli/sim_run.h"
#include "formats/run_records.h"
#include "json/scene_json.h"
#include "model/parameter_file.h"
#include "model/step_observers.h"
#include "model/table_check.h"
#include "video/video_error.h"
#include "video/video_writer.h"
#include "view/run_picture.h"

namespace vandro {
namespace {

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

// The outputs of a run. Each is opened before the first step, so that a bad name is found
// before a long run rather than after it.
struct RunOutputs {
    std::optional<OutputFile> trajectory;
    std::optional<OutputFile> loopSignals;
    std::optional<OutputFile> picture;
    std::optional<OutputFile> save;
    std::optional<OutputFile> exits;

    // False, with a message for each bad name, when any could not be opened.
    bool Open(const RunCommandOptions& options, std::ostream& err) {
        bool opened = true;
        const auto open = [&](std::optional<OutputFile>& output, const std::string& name,
                              RecordFormat format = RecordFormat::Csv) {
            if (name.empty()) return;
            opened = OpenOutput(output, name, err, TemporaryFor(format)) && opened;
        };
        open(trajectory, options.trajectory, TrajectoryFormatOf(options.trajectory));
        open(loopSignals, options.loopSignals, SignalsFormatOf(options.loopSignals));
        open(picture, options.png);
        open(save, options.save);
        open(exits, options.exits);
        return opened;
    }
};

// The run's outputs in the field's formats, made once the outputs are open.
struct RecordWriters {
    std::unique_ptr<RunRecordWriter> trajectory;
    std::unique_ptr<RunRecordWriter> loopSignals;
    LastStepSignals stepped;  // what the signals writer reads of each step

    RecordWriters(const RunCommandOptions& options, RunOutputs& outputs,
                  const RunDescription& run) {
        if (outputs.trajectory) {
            trajectory = MakeTrajectoryWriter(TrajectoryFormatOf(options.trajectory),
                                              *outputs.trajectory, run);
        }
        if (outputs.loopSignals) {
            loopSignals =
                MakeSignalsWriter(SignalsFormatOf(options.loopSignals), *outputs.loopSignals, run);
        }
    }
    void Frame(std::int64_t frame, const PersonTable& table) {
        if (trajectory) trajectory->Frame(frame, table, stepped);
        if (loopSignals) loopSignals->Frame(frame, table, stepped);
        stepped.Clear();  // as the signals CSV: the next rows are of the steps from here on
    }
    void Finish() {
        if (trajectory) trajectory->Finish();
        if (loopSignals) loopSignals->Finish();
    }
};

// Thrown by a run's frame hook to end the run before its last frame.
struct RunEndedEarly {};

// Encodes the picture and commits it; false, with the message, on a failure.
bool CommitPicture(OutputFile& output, const RunPicture& picture, std::ostream& err) {
    const QByteArray png = picture.EncodePng();
    return CommitPng(output,
                     std::string_view(png.constData(), static_cast<std::size_t>(png.size())), err);
}

// The video of a run, opened before the first step: a name or size that makes no video is
// bad input (status 2), a file that cannot be created an output failure (status 1).
RunPictureOptions PictureOptions(const RunCommandOptions& options) {
    return RunPictureOptions{QSize(options.pngWidth, options.pngHeight), options.trails,
                             options.colourBy, options.colourRange};
}

int OpenVideo(const RunCommandOptions& options, std::optional<VideoWriter>& video,
              std::ostream& err) {
    if (options.video.empty()) return kExitSuccess;
    const std::optional<VideoFormat> format = VideoFormatOf(options.video);
    if (!format) {
        err << OutputName(options.video)
            << ": not a video name: the name must end in .mp4 or .gif\n";
        return kExitBadInput;
    }
    const VideoSettings settings{QSize(options.pngWidth, options.pngHeight), options.fps,
                                 PictureColours(PictureOptions(options))};
    if (const std::optional<std::string> problem = VideoSettingsProblem(*format, settings)) {
        err << OutputName(options.video) << ": " << *problem << '\n';
        return kExitBadInput;
    }
    try {
        video.emplace(options.video, settings);
    } catch (const VideoError& e) {
        err << OutputName(options.video) << ": " << e.what() << '\n';
        return kExitIoFailure;
    }
    return kExitSuccess;
}

// "3 doubtful values in 2 records".
std::string DoubtfulCountText(std::span<const RecordProblem> problems) {
    const std::size_t records = ProblemRecordCount(problems);
    return std::to_string(problems.size()) +
           (problems.size() == 1 ? " doubtful value in " : " doubtful values in ") +
           std::to_string(records) + (records == 1 ? " record" : " records");
}

// A scene loads whatever its records hold; build and run say in one line when some of it is
// doubtful, and check lists it.
void WarnOfDoubtfulValues(const std::string& scene, const SceneContent& content,
                          std::ostream& err) {
    const std::vector<RecordProblem> problems = CheckTable(content.table, content.withoutActivity);
    if (problems.empty()) return;
    err << EscapeControls(scene) << ": warning: " << DoubtfulCountText(problems)
        << "; vandro-sim check lists them\n";
}

}  // namespace

int RunCommand(const RunCommandOptions& options, std::ostream& err) {
    SceneContent content;
    if (!LoadScene(options.scene, content, err)) return kExitBadInput;
    WarnOfDoubtfulValues(options.scene, content, err);
    // A scene the saved file's form cannot hold is bad input before the run, not a lost run.
    if (!options.save.empty() && !OutputCanHold(options.save, content, err)) return kExitBadInput;
    const NamedOutput named[] = {{"--trajectory", options.trajectory},
                                 {"--signals", options.loopSignals},
                                 {"--png", options.png},
                                 {"--video", options.video},
                                 {"--save", options.save},
                                 {"--exits", options.exits}};
    if (!OutputsApart(named, err)) return kExitBadInput;
    // Every output is opened before the first step, so that a long run is not wasted on a bad
    // name; the video goes first, as a name or size that makes no video is bad input.
    std::optional<VideoWriter> video;
    const int videoStatus = OpenVideo(options, video, err);
    if (videoStatus == kExitBadInput) return kExitBadInput;
    RunOutputs outputs;
    if (!outputs.Open(options, err) || videoStatus != kExitSuccess) return kExitIoFailure;
    const MeasurementGeometry& geometry =
        options.geometry.Empty() ? content.options.measurement : options.geometry;
    const RunDescription run{options.units.Over(content.options.units),
                             options.seed,
                             options.frames,
                             options.every,
                             ActivePersonsOf(content.table),
                             geometry,
                             WalkableLimitsOf(content.layout, content.options),
                             VANDRO_VERSION};
    RecordWriters records(options, outputs, run);
    std::optional<TrajectoryWriter> trajectory;
    if (outputs.trajectory && !records.trajectory) trajectory.emplace(outputs.trajectory->Text());
    std::optional<SignalsCsvWriter> signalRows;
    if (outputs.loopSignals && !records.loopSignals)
        signalRows.emplace(outputs.loopSignals->Text());

    Scene scene(MakeRunGenerator(options.seed, options.noNoise));
    TakeContent(scene, std::move(content));
    // With a picture or a video the set-up and the steps are drawn as the window draws them,
    // from the same scene; the video takes the picture of every frame, the set-up first.
    std::optional<RunPicture> picture;
    if (outputs.picture || video) {
        picture.emplace(scene, PictureOptions(options));
    }
    StepObserverFanOut observers;
    if (picture) observers.Add(picture->Observer());
    if (signalRows) observers.Add(signalRows->Observer());
    if (records.loopSignals) observers.Add(records.stepped);
    std::optional<ProgressBar> progress;
    if (options.showProgress) progress.emplace(err, options.frames);
    // An output that fails during the run (a full disk, a reader gone) does not stop it: each
    // CSV keeps its error for its commit, a failed video is dropped (its hidden file removed)
    // and told at the end, and the run goes on for the other outputs. Once every output asked
    // for has failed, nothing more the run computes could be written and it ends there; the
    // picture and the saved table take the last frame, so while either is asked for it goes on.
    std::optional<std::string> videoFailure;
    const bool streamsOnly = !outputs.picture && !outputs.save && !outputs.exits &&
                             (outputs.trajectory || outputs.loopSignals || video);
    const auto failed = [](const std::optional<OutputFile>& o) { return !o || o->Failed(); };
    const auto nothingLeftToWrite = [&] {
        return streamsOnly && !video && failed(outputs.trajectory) && failed(outputs.loopSignals);
    };
    const FrameHook onFrame = [&](std::int64_t frame, const PersonTable& state) {
        if (frame == 0 && picture) picture->DrawSetUp();
        if (frame % options.every == 0) {
            if (trajectory) trajectory->WriteFrame(frame, state);
            if (signalRows) signalRows->WriteFrame(frame, state);
            records.Frame(frame, state);
        }
        if (video) {
            try {
                video->WriteFrame(picture->Image());
            } catch (const VideoError& e) {
                videoFailure = e.what();
                video.reset();
            }
        }
        if (progress) progress->Update(frame);
        if (nothingLeftToWrite()) throw RunEndedEarly{};
    };
    try {
        RunScene(scene, RunSettings{options.frames, options.resume},
                 observers.Empty() ? nullptr : &observers, onFrame);
    } catch (const RunEndedEarly&) {
        // every output has failed: each is told at its commit below
    }
    if (progress) progress->Finish();

    // Every output that can be written is written, whatever became of the others.
    if (video) {
        try {
            video->Finish();
        } catch (const VideoError& e) {
            videoFailure = e.what();
        }
    }
    records.Finish();
    bool written = !videoFailure;
    if (videoFailure) err << OutputName(options.video) << ": " << *videoFailure << '\n';
    if (outputs.trajectory) written = CommitOutput(*outputs.trajectory, err) && written;
    if (outputs.loopSignals) written = CommitOutput(*outputs.loopSignals, err) && written;
    if (outputs.picture) written = CommitPicture(*outputs.picture, *picture, err) && written;
    if (outputs.exits) {
        WriteExitRecords(outputs.exits->Text(), scene.flow.exited, run.units);
        written = CommitOutput(*outputs.exits, err) && written;
    }
    if (outputs.save) {
        written =
            CommitScene(*outputs.save, scene.table, scene.options, scene.layout, err) && written;
    }
    return written ? kExitSuccess : kExitIoFailure;
}

int DumpCommand(const std::string& scene, const std::string& output, std::ostream& err) {
    SceneContent content;
    if (!LoadScene(scene, content, err)) return kExitBadInput;
    std::string text;
    try {
        text = SceneToJsonText(content.table, content.options, content.layout);
    } catch (const SceneJsonError& e) {
        err << EscapeControls(scene) << ": " << e.what() << '\n';
        return kExitBadInput;
    }
    return WriteWholeOutput(output, text, err);
}

int BuildCommand(const std::string& json, const std::string& output, std::ostream& err) {
    SceneContent scene;
    if (!LoadScene(json, scene, err, SceneForm::Json)) return kExitBadInput;
    // A parameter file holds 256 persons and no options: refuse what it would lose.
    if (const auto reason =
            WhyFormCannotHold(SceneForm::ParameterFile, scene.table, scene.options, scene.layout)) {
        err << EscapeControls(json) << ": " << *reason
            << " (vandro-sim convert writes it as .vsc or .json)\n";
        return kExitBadInput;
    }
    WarnOfDoubtfulValues(json, scene, err);
    return SaveTable(output, scene.table, err);
}

int CheckCommand(const std::string& scene, std::ostream& out, std::ostream& err) {
    SceneContent content;
    if (!LoadScene(scene, content, err)) return kExitBadInput;
    const std::vector<RecordProblem> problems = CheckTable(content.table, content.withoutActivity);
    const std::string name = EscapeControls(scene);
    for (const RecordProblem& problem : problems) {
        out << name << ": person " << problem.person << ": " << problem.field << ": "
            << problem.reason << '\n';
    }
    if (problems.empty()) {
        out << name << ": nothing doubtful\n";
        return kExitSuccess;
    }
    out << name << ": " << DoubtfulCountText(problems) << '\n';
    return kExitDoubtful;
}

int ConvertCommand(const std::string& input, const std::string& output, std::ostream& err) {
    if (!NamedSceneFormOf(output)) {
        err << OutputName(output)
            << ": not a scene file name: the name must end in .per, .json "
               "or .vsc\n";
        return kExitBadInput;
    }
    SceneContent scene;
    if (!LoadScene(input, scene, err)) return kExitBadInput;
    if (!OutputCanHold(output, scene, err)) return kExitBadInput;
    std::optional<OutputFile> file;
    if (!OpenOutput(file, output, err)) return kExitIoFailure;
    return CommitScene(*file, scene.table, scene.options, scene.layout, err) ? kExitSuccess
                                                                             : kExitIoFailure;
}

int NewCommand(const std::string& output, std::ostream& err) {
    PersonTable table{};
    DefaultScene(table);
    return SaveTable(output, table, err);
}

}  // namespace vandro
