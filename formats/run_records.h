#pragma once
// What a run writes of itself as it goes, in the formats the field reads: its trajectory as
// NumPy's .npy, as JuPedSim's SQLite file (schema version 3) or as the plain text PedPy reads,
// and its loop signals as .npy or as the same SQLite file with a table of Vandro's own. The
// CSVs of the runner (cli/) are the fourth form. Each writer is given every frame the run
// keeps: frame 0 (the set-up) and the frames after each step, every K-th of them with
// `every`.
//
// Units: the .npy files hold world units, radians and the run's frame numbers, as the CSVs do;
// the SQLite and text files hold metres, with their frames numbered anew 0, 1, 2, ... for the
// frames kept, at a frame rate of 1 / (seconds_per_frame * every).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/output_file.h"
#include "measure/metre_geometry.h"
#include "model/measurement_geometry.h"
#include "model/person_table.h"
#include "model/scene_units.h"
#include "model/step_observers.h"

namespace vandro {

/// The forms a trajectory or a signals output is written in, by the end of its name.
enum class RecordFormat {
    Csv,        ///< any other name, "-" among them
    Npy,        ///< ".npy"
    Sqlite,     ///< ".sqlite", ".sqlite3", ".db"
    PedpyText,  ///< ".txt": trajectories only; signals to a ".txt" are a CSV
};
RecordFormat TrajectoryFormatOf(const std::string& name);
RecordFormat SignalsFormatOf(const std::string& name);

/// What the writers record about the run besides its frames.
struct RunDescription {
    SceneUnits units;
    std::optional<std::uint64_t> seed;  ///< none when the run was seeded from the clock
    std::int64_t frames = 0;            ///< steps of the run
    std::int64_t every = 1;             ///< every K-th frame is kept, 1 or more
    /// The Active persons at the start, in index order: how many rows an .npy announces. The
    /// rows of a frame are its Active persons, which sources and exits change.
    std::vector<int> persons;
    MeasurementGeometry geometry;  ///< the scene's measurement areas and lines
    WalkableLimits limits;         ///< its walls, sources and spans: the walkable area
    std::string programVersion;    ///< of the program that ran it
};

/// The indices of the Active persons, in index order: the persons a run records.
std::vector<int> ActivePersonsOf(const PersonTable& table);

/// The frames a run of `frames` steps keeps with `every`: 0, K, 2K, ... up to `frames`.
std::int64_t KeptFrames(std::int64_t frames, std::int64_t every);

/// A writer of one output. Frame is called with every kept frame, frame 0 first; `stepped`
/// holds the values of the persons stepped since the kept frame before (for the signals), and
/// the signals have a row for each Active person in it, as the signals CSV has.
class RunRecordWriter {
  public:
    virtual ~RunRecordWriter() = default;
    virtual void Frame(std::int64_t frame, const PersonTable& table,
                       const LastStepSignals& stepped) = 0;
    /// Completes what the writer holds (an SQLite file is closed); the output's Commit follows.
    /// A failure is recorded in the output.
    virtual void Finish() = 0;
};

/// The trajectory in `format` (not Csv) into `out`, which must have been opened for it
/// (OpenRecordOutput).
std::unique_ptr<RunRecordWriter> MakeTrajectoryWriter(RecordFormat format, OutputFile& out,
                                                      const RunDescription& run);

/// The signals in `format` (Npy or Sqlite) into `out`.
std::unique_ptr<RunRecordWriter> MakeSignalsWriter(RecordFormat format, OutputFile& out,
                                                   const RunDescription& run);

/// How an output of this format is opened: an SQLite file goes to a named file beside the
/// target, and only a regular file can be one.
OutputFile::Temporary TemporaryFor(RecordFormat format);

}  // namespace vandro
