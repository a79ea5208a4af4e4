#pragma once
// Reading a run's trajectory back for the measures, frame by frame: from the SQLite file the
// runner writes (JuPedSim's schema, metres and its own frame rate) or from its .npy trajectory
// or signals (world units and the run's frames, turned into metres with the scale given).

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "measure/metre_geometry.h"
#include "model/scene_units.h"

namespace vandro {

/// A trajectory file that cannot be measured; the text says why ("not a trajectory: the
/// array has no field x").
class TrajectoryFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

/// What a trajectory file says of itself besides its frames.
struct TrajectoryFileFacts {
    /// Seconds from one frame number of the file to the next.
    double secondsPerFrame = kDefaultSecondsPerFrame;
    /// Metres in a world unit of the run: how the measurement geometry, given in world units,
    /// is brought to the file's metres.
    double metresPerUnit = kDefaultMetresPerUnit;
    std::optional<Polygon> walkable;  ///< the file's walkable area, where it holds one
    MetreGeometry geometry;           ///< the measurement areas and lines it holds, metres
};

class TrajectoryReader {
  public:
    virtual ~TrajectoryReader() = default;
    const TrajectoryFileFacts& Facts() const { return facts_; }
    /// The next frame: its number and its persons in metres. False after the last.
    /// Throws TrajectoryFileError for a file that turns out broken on the way.
    virtual bool NextFrame(std::int64_t& frame, std::vector<PersonPlace>& persons) = 0;

  protected:
    TrajectoryFileFacts facts_;
};

/// Opens a trajectory: an SQLite file by its name's end (.sqlite, .sqlite3, .db) and anything
/// else as .npy. `units` is the scale of an .npy, which holds world units and frames. Throws
/// TrajectoryFileError for a file that is missing, unreadable or of another kind or shape.
std::unique_ptr<TrajectoryReader> OpenTrajectory(const std::string& path, const SceneUnits& units);

}  // namespace vandro
