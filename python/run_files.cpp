/*
 * Runs a scene and writes its trajectory, its signals or both to files while it steps.
 * RunIntoFiles opens the wanted files before the first step, so a bad name costs no computed
 * frames, then puts a writer on each open file and feeds the writers from RunScene's callback.
 * Both writers finish before either file is committed, so an exception thrown up to then leaves
 * neither committed.
 */
#include "python/run_files.h"

#include <memory>

#include "base/output_file.h"
#include "formats/run_records.h"
#include "model/step_observers.h"

namespace vandro {
namespace {

// The writer is made on *out, so it is declared after it and destroyed before it.
struct OneFile {
    std::optional<OutputFile> out;
    std::unique_ptr<RunRecordWriter> writer;
};

// Opens the file `name` for a writer of `format`; a CSV (or "-") is not one the module writes.
void Open(OneFile& file, const std::string& name, RecordFormat format, const char* what) {
    if (format == RecordFormat::Csv) {
        throw RunFileError(name + ": the " + std::string(what) +
                               " goes to .npy, .sqlite, .sqlite3, .db" +
                               (std::string(what) == "trajectory" ? " or .txt" : "") +
                               "; for a CSV, use numpy.savetxt on what run returns",
                           true);
    }
    try {
        file.out.emplace(name, OutputFile::OtherTargets::WriteInPlace, SystemSyncs(),
                         TemporaryFor(format));
    } catch (const OutputError& e) {
        throw RunFileError(name + ": " + e.what(), false);
    }
}

void Commit(OneFile& file) {
    // No open file means that none was asked for.
    if (!file.out) return;
    try {
        file.out->Commit();
    } catch (const OutputError& e) {
        throw RunFileError(file.out->Name() + ": " + e.what(), false);
    }
}

}  // namespace

void RunIntoFiles(Scene& scene, const RunSettings& settings, std::optional<std::uint64_t> seed,
                  const RunFiles& files, const std::function<void()>& afterFrame) {
    OneFile trajectory;
    OneFile signals;
    if (!files.trajectory.empty()) {
        Open(trajectory, files.trajectory, TrajectoryFormatOf(files.trajectory), "trajectory");
    }
    if (!files.signals.empty()) {
        Open(signals, files.signals, SignalsFormatOf(files.signals), "signals");
    }
    const RunDescription run{files.units,
                             seed,
                             settings.frames,
                             files.every,
                             ActivePersonsOf(scene.table),
                             files.geometry,
                             WalkableLimitsOf(scene.layout, scene.options),
                             files.programVersion};
    if (trajectory.out) {
        trajectory.writer =
            MakeTrajectoryWriter(TrajectoryFormatOf(files.trajectory), *trajectory.out, run);
    }
    if (signals.out) {
        signals.writer = MakeSignalsWriter(SignalsFormatOf(files.signals), *signals.out, run);
    }
    LastStepSignals stepped;
    // Without a signals writer no observer is passed, so `stepped` reaches the trajectory writer
    // with no step's values in it.
    RunScene(scene, settings, signals.writer ? &stepped : nullptr,
             [&](std::int64_t frame, const PersonTable& table) {
                 // Frame 0 is kept, then the multiples: 25 frames with every = 10 give rows for 0,
                 // 10 and 20. `every` must not be 0.
                 if (frame % files.every == 0) {
                     if (trajectory.writer) trajectory.writer->Frame(frame, table, stepped);
                     if (signals.writer) signals.writer->Frame(frame, table, stepped);
                     stepped.Clear();  // the next rows are of the steps from here on
                 }
                 if (afterFrame) afterFrame();
             });
    if (trajectory.writer) trajectory.writer->Finish();
    if (signals.writer) signals.writer->Finish();
    Commit(trajectory);
    Commit(signals);
}

}  // namespace vandro
