#pragma once
// A scene: the person table with what steps it, the used-person count the step divides by, the
// random generator that scatters the obstacles, draws the heading noise and places the births,
// the options that change how the step senses and moves, the layout (walls, exits, sources,
// waypoints) and the flow of the run since the set-up. The program makes one at its top, the
// runner and each test their own; everything else is handed the scene, or the part of it that
// it works on.

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "model/person_table.h"
#include "model/random_generator.h"
#include "model/scene_flow.h"
#include "model/scene_layout.h"
#include "model/scene_options.h"
#include "model/steer_step.h"
#include "model/step_workspace.h"

namespace vandro {

struct Scene {
    explicit Scene(RandomGenerator generator) : random(generator) {}
    Scene(const PersonTable& persons, RandomGenerator generator)
        : table(persons), random(generator) {}

    PersonTable table{};         ///< 256 records, all zero at first: every record Inactive
    std::int32_t usedCount = 0;  ///< as last counted by RecountUsed
    RandomGenerator random;
    SceneOptions options{};  ///< none for a parameter file's scene
    SceneLayout layout{};    ///< empty for a parameter file's scene
    SceneFlow flow{};        ///< the run's since the last set-up
    /// The walls' segments as the step takes them, kept from frame to frame (StepScene
    /// gathers them afresh from the layout at every step).
    std::vector<WallSegment> wallSegments;
    StepWorkspace workspace;  ///< the step's memory; a copy of the scene gets its own
};

/// What a scene file holds: the persons, the options and the layout.
struct SceneContent {
    PersonTable table;
    SceneOptions options{};
    SceneLayout layout{};
    /// The records a scene JSON listed without an Activity, read as 0 (Inactive), in the order
    /// listed; model/table_check tells them. Empty for the other forms.
    std::vector<int> withoutActivity{};
};

/// Puts a file's content in place of the scene's table, options and layout, with no run's flow;
/// the generator stays.
void TakeContent(Scene& scene, SceneContent content);

/// Counts the used persons again; the step divides by the count last taken.
void RecountUsed(Scene& scene);

/// Puts the persons at their starting state (the model's part of the scene set-up): the last
/// run's flow undone (born persons gone, persons that left back), obstacles scattered at random
/// or, with fixed obstacles, at their own start, Active persons at their initial place and
/// heading, each with a way heading for its first waypoint, and the births of frame 0 made.
/// A scene with exits or sources counts its used persons again.
void ResetScene(Scene& scene);

/// One frame of the scene: the steering step, then the flow between steps (wrapping, exits,
/// waypoints, births; see model/scene_flow.h). `observer` may be null. A scene with nothing
/// but persons and the avoidance options has the step alone.
void StepScene(Scene& scene, StepObserver* observer);

/// The step's rules for the scene as it stands: its options, used count and walls.
StepRules RulesOfScene(Scene& scene);

/// The generator of a run: seeded with `seed` when given (the same seed gives the same run),
/// otherwise from the clock. `noNoise` makes the heading noise exactly zero.
RandomGenerator MakeRunGenerator(std::optional<std::uint64_t> seed, bool noNoise);

/// The most frames a run may ask for: far beyond any real run, and small enough that the frame
/// counter and anything that sums per frame stay exact.
inline constexpr std::int64_t kMaxRunFrames = 1'000'000'000'000;

struct RunSettings {
    std::int64_t frames = 300;  ///< steps to run, 0 to kMaxRunFrames; 0 runs none
    bool resume = false;        ///< start from the table as stored, without the scene set-up
};

/// Called with frame 0 before the first step and with frames 1 to N after each step.
using FrameHook = std::function<void(std::int64_t frame, const PersonTable& table)>;

/// Steps `frames` frames, calling `onFrame` (may be empty) with frames 1 to `frames` after
/// each step. `observer` (may be null) sees every move.
void RunFrames(Scene& scene, std::int64_t frames, StepObserver* observer, const FrameHook& onFrame);

/// A headless run in place, as the runner does it: the used persons counted, the scene reset
/// unless `settings.resume`, frame 0 shown to `onFrame`, then `settings.frames` steps.
void RunScene(Scene& scene, const RunSettings& settings, StepObserver* observer,
              const FrameHook& onFrame);

}  // namespace vandro
