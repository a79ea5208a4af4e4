#pragma once
// A run of the Python module written to files as vandro-sim run writes them: the trajectory as
// .npy, as JuPedSim's SQLite file or as PedPy's plain text, the signals as .npy or SQLite
// (formats/run_records.h), each through an OutputFile, complete or not there at all. Plain C++:
// the module releases the GIL around it.

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "model/measurement_geometry.h"
#include "model/scene.h"
#include "model/scene_units.h"

namespace vandro {

/// A file that cannot be written; the text is "<file>: <reason>". `badName` tells a name the
/// module cannot write at all (a CSV, standard output) from one that failed.
class RunFileError : public std::runtime_error {
  public:
    RunFileError(const std::string& text, bool badName)
        : std::runtime_error(text), badName_(badName) {}
    bool BadName() const { return badName_; }

  private:
    bool badName_;
};

struct RunFiles {
    std::string trajectory;  ///< .npy, .sqlite, .sqlite3, .db or .txt; none when empty
    std::string signals;     ///< .npy, .sqlite, .sqlite3 or .db; none when empty
    std::int64_t every = 1;  ///< every K-th frame is kept
    SceneUnits units;
    MeasurementGeometry geometry;
    std::string programVersion;
};

/// RunScene with the files written as it goes. `afterFrame` is called after every frame (it may
/// throw to stop the run; the files are then not written). Throws RunFileError.
void RunIntoFiles(Scene& scene, const RunSettings& settings, std::optional<std::uint64_t> seed,
                  const RunFiles& files, const std::function<void()>& afterFrame);

}  // namespace vandro
