#pragma once
// The history of a run: key frames of the whole scene (the table, the used count and the
// generator) every few frames, from which any frame of the run comes back exactly by stepping
// forward, as the step is deterministic. Kept within a bound of memory: the oldest key frames
// go first. The history hangs off the run: whoever steps the scene tells it before and after
// each step; it steps only copies of its own.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>

#include "model/scene.h"
#include "model/step_observers.h"

namespace vandro {

/// True when two scenes step on alike: the same records bit for bit, the same used count,
/// generator state, options, layout and run's flow.
bool SameSceneState(const Scene& a, const Scene& b);

struct RunHistoryLimits {
    std::size_t bytes = std::size_t{256} << 20;  ///< at most this much memory, key frames and all
    std::int64_t keyInterval = 30;               ///< frames from one key frame to the next
};

class RunHistory {
  public:
    /// A frame's scene and the signals of every person's last step up to it.
    using FrameVisitor =
        std::function<void(std::int64_t frame, const Scene& scene, const LastStepSignals& last)>;

    explicit RunHistory(RunHistoryLimits limits = {});

    /// Starts afresh at frame 0 with `scene` as it stands, the run's set-up, with no step's
    /// signals yet.
    void Start(const Scene& scene);
    /// Forgets everything: no run.
    void Clear();
    bool Started() const { return !keys_.empty(); }

    /// The newest frame is `scene` as it stands. Where it differs from the frame the last step
    /// left (the table was edited, or a copy drew from the generator), it becomes a key frame,
    /// so that the frames after it come back as the run makes them. Called before every step,
    /// and whenever the frame shown is about to change.
    void TakeNewest(const Scene& scene);

    /// After a step: `scene` is the next frame, `last` holds the signals of that step.
    void AfterStep(const Scene& scene, const LastStepSignals& last);

    std::int64_t Newest() const { return newestFrame_; }
    /// The oldest frame that can be brought back: the oldest key frame's.
    std::int64_t Oldest() const;

    /// Brings back frame `frame` (clamped to Oldest() to Newest()) into `scene` and `last`.
    void Restore(std::int64_t frame, Scene& scene, LastStepSignals& last) const;

    /// Visits frames `from` to `to` (clamped to Oldest() to Newest()) in order.
    void Replay(std::int64_t from, std::int64_t to, const FrameVisitor& visit) const;

    /// Forgets every frame after `frame`: the run goes on from there anew.
    void DropAfter(std::int64_t frame);

    /// The memory the history holds, in bytes, and its key frames.
    std::size_t Bytes() const;
    std::size_t KeyFrames() const { return keys_.size(); }
    const RunHistoryLimits& Limits() const { return limits_; }

  private:
    struct KeyFrame {
        std::int64_t frame;
        Scene scene;
        LastStepSignals last;
    };

    const KeyFrame& KeyAtOrBefore(std::int64_t frame) const;
    void AddKey(std::int64_t frame, const Scene& scene, const LastStepSignals& last);
    void KeepWithinBound();

    RunHistoryLimits limits_;
    std::deque<KeyFrame> keys_;  ///< by frame, the oldest first
    KeyFrame newest_;            ///< the newest frame as the last step left it
    std::int64_t newestFrame_ = 0;
};

}  // namespace vandro
