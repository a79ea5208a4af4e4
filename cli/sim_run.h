#pragma once
// A headless run of a scene: the scene set-up of the model, then a number of steering steps,
// with hooks for whatever watches the run (a trajectory file, a progress bar, a drawing).

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "model/person_table.h"
#include "model/random_generator.h"
#include "model/steer_step.h"

namespace vandro {

struct RunSettings {
    int frames = 300;     ///< steps to run; 0 runs none
    bool resume = false;  ///< start from the table as stored, without the scene set-up
};

/// The generator of a run: seeded with `seed` when given (the same seed gives the same run),
/// otherwise from the clock. `noNoise` makes the heading noise exactly zero.
RandomGenerator MakeRunGenerator(std::optional<std::uint64_t> seed, bool noNoise);

/// Called with frame 0 before the first step and with frames 1 to N after each step.
using FrameHook = std::function<void(int frame, const PersonTable& table)>;

/// Runs a scene in place: counts the used persons, puts them at their starting state unless
/// `settings.resume` (Active persons to their initial place and heading, Inactive ones
/// scattered), then steps `settings.frames` frames. `observer` (may be null) sees every move;
/// `onFrame` (may be empty) sees every frame.
void RunScene(PersonTable& table, const RunSettings& settings, RandomGenerator& random,
              StepObserver* observer, const FrameHook& onFrame);

/// A real with 9 significant digits, enough to read back as the same single-precision value.
std::string FormatReal(float value);

/// Writes the trajectory CSV: the header "frame,person,x,y,heading", then for each frame one
/// row per Active person in index order.
class TrajectoryWriter {
  public:
    explicit TrajectoryWriter(std::ostream& out);
    void WriteFrame(int frame, const PersonTable& table);

  private:
    std::ostream& out_;
};

}  // namespace vandro
