#include "model/run_history.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <optional>
#include <span>

namespace vandro {
namespace {

bool SameRecords(const PersonTable& a, const PersonTable& b) {
    // Bit for bit: a NaN written over another NaN is an edit too.
    const auto bits = [](auto span) { return std::as_bytes(span); };
    const auto same = [](auto x, auto y) {
        // An empty span may have no data at all, which memcmp must not be given.
        return x.size() == y.size() &&
               (x.empty() || std::memcmp(x.data(), y.data(), x.size()) == 0);
    };
    return same(bits(a.Records()), bits(b.Records())) &&
           same(bits(a.WideTargets()), bits(b.WideTargets()));
}

// What one kept frame takes: the scene with its table's records, and a step's signals for
// each person.
std::size_t FrameBytes(const Scene& scene) {
    const auto persons = static_cast<std::size_t>(scene.table.Count());
    const SceneFlow& flow = scene.flow;
    const std::size_t flowBytes =
        flow.exited.size() * sizeof(ExitRecord) + flow.replaced.size() * sizeof(ReplacedRecord) +
        flow.nextStop.size() * sizeof(std::int32_t) + flow.sourceOf.size() * sizeof(std::int32_t) +
        flow.bornAt.size() * sizeof(std::int64_t);
    return sizeof(Scene) + persons * sizeof(PersonRecord) +
           scene.table.WideTargets().size() * sizeof(std::int32_t) +
           persons * sizeof(std::optional<StepSignals>) + flowBytes;
}

}  // namespace

bool SameSceneState(const Scene& a, const Scene& b) {
    return a.usedCount == b.usedCount && a.random == b.random && a.options == b.options &&
           SameRecords(a.table, b.table) && a.layout == b.layout && a.flow == b.flow;
}

RunHistory::RunHistory(RunHistoryLimits limits)
    : limits_(limits), newest_{0, Scene(RandomGenerator(0)), {}} {}

void RunHistory::Start(const Scene& scene) {
    keys_.clear();
    newest_ = KeyFrame{0, scene, {}};
    newestFrame_ = 0;
    keys_.push_back(newest_);
}

void RunHistory::Clear() {
    keys_.clear();
    newestFrame_ = 0;
}

std::int64_t RunHistory::Oldest() const { return keys_.empty() ? 0 : keys_.front().frame; }

void RunHistory::TakeNewest(const Scene& scene) {
    if (keys_.empty() || SameSceneState(scene, newest_.scene)) return;
    newest_.scene = scene;
    AddKey(newestFrame_, scene, newest_.last);
}

void RunHistory::AfterStep(const Scene& scene, const LastStepSignals& last) {
    if (keys_.empty()) return;
    ++newestFrame_;
    // Assigned member by member, the copy goes into the storage the last frame's had: a new
    // KeyFrame would allocate the whole table anew at every step.
    newest_.frame = newestFrame_;
    newest_.scene = scene;
    newest_.last = last;
    if (newestFrame_ % limits_.keyInterval == 0) AddKey(newestFrame_, scene, last);
}

void RunHistory::AddKey(std::int64_t frame, const Scene& scene, const LastStepSignals& last) {
    // A frame edited again replaces its key frame; frames are added in order otherwise.
    if (!keys_.empty() && keys_.back().frame == frame) {
        keys_.back().scene = scene;
        keys_.back().last = last;
    } else {
        keys_.push_back(KeyFrame{frame, scene, last});
    }
    KeepWithinBound();
}

void RunHistory::KeepWithinBound() {
    std::size_t bytes = Bytes();
    while (keys_.size() > 1 && bytes > limits_.bytes) {
        bytes -= FrameBytes(keys_.front().scene);
        keys_.pop_front();
    }
}

std::size_t RunHistory::Bytes() const {
    std::size_t bytes = FrameBytes(newest_.scene);
    for (const KeyFrame& key : keys_) bytes += FrameBytes(key.scene);
    return bytes;
}

const RunHistory::KeyFrame& RunHistory::KeyAtOrBefore(std::int64_t frame) const {
    const auto after =
        std::upper_bound(keys_.begin(), keys_.end(), frame,
                         [](std::int64_t f, const KeyFrame& key) { return f < key.frame; });
    return after == keys_.begin() ? keys_.front() : *std::prev(after);
}

void RunHistory::Restore(std::int64_t frame, Scene& scene, LastStepSignals& last) const {
    if (keys_.empty()) return;
    frame = std::clamp(frame, Oldest(), newestFrame_);
    if (frame == newestFrame_) {
        scene = newest_.scene;
        last = newest_.last;
        return;
    }
    const KeyFrame& key = KeyAtOrBefore(frame);
    scene = key.scene;
    last = key.last;
    // No key frame lies between: the steps from this one are the run's.
    for (std::int64_t f = key.frame; f < frame; ++f) StepScene(scene, &last);
}

void RunHistory::Replay(std::int64_t from, std::int64_t to, const FrameVisitor& visit) const {
    if (keys_.empty()) return;
    from = std::clamp(from, Oldest(), newestFrame_);
    to = std::clamp(to, Oldest(), newestFrame_);
    if (from > to) return;
    Scene scene = keys_.front().scene;
    LastStepSignals last;
    Restore(from, scene, last);
    visit(from, scene, last);
    auto next = std::upper_bound(keys_.begin(), keys_.end(), from,
                                 [](std::int64_t f, const KeyFrame& key) { return f < key.frame; });
    for (std::int64_t frame = from + 1; frame <= to; ++frame) {
        if (frame == newestFrame_) {
            scene = newest_.scene;
            last = newest_.last;
        } else if (next != keys_.end() && next->frame == frame) {
            // A key frame may hold an edit made at that frame: the run went on from it.
            scene = next->scene;
            last = next->last;
            ++next;
        } else {
            StepScene(scene, &last);
        }
        visit(frame, scene, last);
    }
}

void RunHistory::DropAfter(std::int64_t frame) {
    if (keys_.empty() || frame >= newestFrame_) return;
    frame = std::max(frame, Oldest());
    KeyFrame at{frame, keys_.front().scene, {}};
    Restore(frame, at.scene, at.last);
    while (keys_.back().frame > frame) keys_.pop_back();
    newest_ = std::move(at);
    newestFrame_ = frame;
}

}  // namespace vandro
