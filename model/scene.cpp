/*
 * Sets a scene up, steps it and runs it for a number of frames. RunScene counts, resets unless
 * resuming, then steps through RunFrames; each StepScene moves the persons first and lets the flow
 * act on the result.
 */
#include "model/scene.h"

#include <utility>

#include "model/scene_reset.h"

namespace vandro {

void RecountUsed(Scene& scene) { scene.usedCount = CountUsed(scene.table); }

void ResetScene(Scene& scene) {
    // Undone before the reset, so that persons are put back from the set-up's records and not from
    // those the last run left.
    UndoFlow(scene.table, scene.flow);
    ResetPersons(scene.table, scene.random, scene.options.obstacles);
    if (HasFlow(scene.layout, scene.options)) {
        StartFlow(scene.table, scene.layout, scene.options, scene.random, scene.flow);
    }
    if (!scene.layout.exits.empty() || !scene.layout.sources.empty()) RecountUsed(scene);
}

void TakeContent(Scene& scene, SceneContent content) {
    scene.table = std::move(content.table);
    scene.options = content.options;
    scene.layout = std::move(content.layout);
    // The old flow tells of the replaced table; kept, the next ResetScene would undo it on the new
    // one.
    scene.flow = SceneFlow{};
}

StepRules RulesOfScene(Scene& scene) {
    StepRules rules = RulesOf(scene.options, scene.usedCount);
    CollectWallSegments(scene.layout, scene.wallSegments);
    rules.walls = scene.wallSegments;
    return rules;
}

void StepScene(Scene& scene, StepObserver* observer) {
    SteerStep(scene.table, RulesOfScene(scene), scene.random, observer, scene.workspace);
    // Counted before the return below, so the frame number advances in scenes without flow too.
    ++scene.flow.frame;
    if (!HasFlow(scene.layout, scene.options)) return;
    if (AdvanceFlow(scene.table, scene.layout, scene.options, scene.random, scene.flow, observer)) {
        RecountUsed(scene);
    }
}

RandomGenerator MakeRunGenerator(std::optional<std::uint64_t> seed, bool noNoise) {
    const auto noise =
        noNoise ? RandomGenerator::HeadingNoise::Off : RandomGenerator::HeadingNoise::On;
    // A seed of 0 is still a seed; only an absent one takes the clock.
    return seed ? RandomGenerator(*seed, noise) : RandomGenerator::FromClock(noise);
}

void RunFrames(Scene& scene, std::int64_t frames, StepObserver* observer,
               const FrameHook& onFrame) {
    for (std::int64_t frame = 1; frame <= frames; ++frame) {
        StepScene(scene, observer);
        if (onFrame) onFrame(frame, scene.table);
    }
}

void RunScene(Scene& scene, const RunSettings& settings, StepObserver* observer,
              const FrameHook& onFrame) {
    // Needed here because a resumed run skips ResetScene, which itself recounts only with exits or
    // sources.
    RecountUsed(scene);
    if (!settings.resume) ResetScene(scene);
    if (onFrame) onFrame(0, scene.table);
    RunFrames(scene, settings.frames, observer, onFrame);
}

}  // namespace vandro
