#pragma once
// What a scene's frame does around the steering step: positions wrapped over the periodic
// spans, persons leaving through exits, persons turning to their next waypoint, and new persons
// born at the sources. None of it is part of the step: it runs between two steps, on the table
// the step left, in that order. The flow of a run (who left when, who was born where, each
// person's next waypoint) is kept so that the scene set-up can put every record back as it was.

#include <cstdint>
#include <utility>
#include <vector>

#include "model/person_table.h"
#include "model/random_generator.h"
#include "model/scene_layout.h"
#include "model/scene_options.h"
#include "model/steer_step.h"

namespace vandro {

/// A person that left the scene through an exit.
struct ExitRecord {
    std::int32_t person = 0;      ///< its record
    std::int32_t exit = 0;        ///< the exit's number in the layout
    std::int64_t frame = 0;       ///< the frame whose step took it in; from the next it is out
    std::int64_t startFrame = 0;  ///< 0, or the frame at whose end a source bore it
    std::int32_t source = -1;     ///< the source that bore it; -1 for a person of the set-up
    /// Frames from its start to its leaving: its travel time, in seconds times the scene's
    /// seconds_per_frame.
    std::int64_t TravelFrames() const { return frame - startFrame; }
    bool operator==(const ExitRecord&) const = default;
};

/// A record as it was before a birth wrote over it.
struct ReplacedRecord {
    std::int32_t person = 0;
    PersonRecord record{};
    std::int32_t target = 0;  ///< the person it sought (SeekTarget)
    bool operator==(const ReplacedRecord& other) const;
};

/// What a source has done in the run so far.
struct SourceProgress {
    std::int64_t ratedFrames = 0;  ///< frames stepped up to its end frame: a rate's births
    std::size_t nextFrame = 0;     ///< the first of its listed frames not yet come
    std::int64_t born = 0;         ///< births made
    bool operator==(const SourceProgress&) const = default;
};

/// The births of `source` that have come due so far, made or not: floor(rate x rated frames x
/// `secondsPerFrame`), or the listed frames come, and at most its total.
std::int64_t BirthsDue(const Source& source, const SourceProgress& progress,
                       double secondsPerFrame);

/// The flow of a run since the last set-up.
struct SceneFlow {
    std::int64_t frame = 0;          ///< frames stepped since the set-up
    std::vector<ExitRecord> exited;  ///< in the order the persons left
    /// Records that births wrote over, each the first time, with what it held then: the set-up
    /// puts them back.
    std::vector<ReplacedRecord> replaced;
    /// Of each person, the waypoint it heads for; empty when the scene has no waypoints.
    std::vector<std::int32_t> nextStop;
    /// Of each person, the source that bore it in this run and the frame; -1 and 0 for one that
    /// was in the scene at the set-up. Empty when the scene has no sources.
    std::vector<std::int32_t> sourceOf;
    std::vector<std::int64_t> bornAt;
    std::vector<SourceProgress> sources;  ///< one for each source of the layout
    bool operator==(const SceneFlow&) const = default;
};

/// Undoes a run's flow on the table (born records get back what they held, persons that left
/// are Active again) and empties it: the scene set-up's first part.
void UndoFlow(PersonTable& table, SceneFlow& flow);

/// The scene set-up's last part, once the persons stand at their start: every person with a
/// way turns to its first waypoint, and the sources make the births listed for frame 0.
void StartFlow(PersonTable& table, const SceneLayout& layout, const SceneOptions& options,
               RandomGenerator& random, SceneFlow& flow);

/// After a step (`flow.frame` already counts it): wraps positions, lets persons leave, turns
/// persons to their next waypoints and makes the births due, in that order. Returns true when
/// persons left or were born, so that the used count is to be taken again. `observer` (may be null)
/// hears of each person that left and each that was born.
bool AdvanceFlow(PersonTable& table, const SceneLayout& layout, const SceneOptions& options,
                 RandomGenerator& random, SceneFlow& flow, StepObserver* observer);

/// The point `v` brought into the span [low, high): moved by whole spans (NaN stays NaN).
float WrapIntoSpan(float v, const WrapSpan& span);

/// Whether the flow has anything to do for this scene: false for a scene without exits,
/// sources, waypoints and wrap, whose frame is the step alone.
bool HasFlow(const SceneLayout& layout, const SceneOptions& options);

/// Persons in the scene (Active) and persons out (left through an exit) in this run.
struct FlowCounts {
    std::int64_t inScene = 0;
    std::int64_t out = 0;
};
FlowCounts CountFlow(const PersonTable& table, const SceneFlow& flow);

}  // namespace vandro
