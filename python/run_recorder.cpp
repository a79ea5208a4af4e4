#include "python/run_recorder.h"

#include <utility>

#include "model/steering_loops.h"

namespace vandro {

RunRecorder::RunRecorder(std::vector<int> persons, std::span<float> trajectory,
                         std::span<SignalRow> signals)
    : persons_(std::move(persons)), trajectory_(trajectory), signals_(signals) {}

void RunRecorder::Record(std::int64_t frame, const PersonTable& table) {
    const std::size_t first = static_cast<std::size_t>(frame) * persons_.size();
    // A frame beyond the memory given is not stored: the caller sized it for the run.
    if ((first + persons_.size()) * kTrajectoryValues > trajectory_.size()) return;
    float* out = trajectory_.data() + first * kTrajectoryValues;
    for (const int i : persons_) {
        const PersonRecord& p = table[i];
        *out++ = p.PosX;
        *out++ = p.PosY;
        *out++ = p.Heading;
    }
    if (frame >= 1 && !signals_.empty()) RecordSignals(frame, table);
}

// After the whole frame: a person's record no longer changes once it has been stepped, so the
// table now holds what the step left in it when it moved that person.
void RunRecorder::RecordSignals(std::int64_t frame, const PersonTable& table) {
    const std::size_t first = static_cast<std::size_t>(frame - 1) * persons_.size();
    if (first + persons_.size() > signals_.size()) return;
    SignalRow* row = signals_.data() + first;
    for (const int i : persons_) {
        const PersonRecord& p = table[i];
        // A person the step has never moved (one made Active after the start) gets the values
        // of no step.
        const StepSignals s = stepped_.Of(i).value_or(StepSignals{});
        row->frame = frame;
        row->person = i;
        float* loopValue = row->loops.data();
        for (const SteeringLoopEntry& entry : kSteeringLoops) {
            for (const LoopSignalPart& part : kLoopSignalParts) {
                *loopValue++ = (p.*(entry.loop)).*(part.value);
            }
        }
        for (std::size_t k = 0; k < kStepValueColumns.size(); ++k) {
            row->stepValues[k] = s.*(kStepValueColumns[k].value);
        }
        for (std::size_t k = 0; k < kPlaceColumns.size(); ++k) {
            row->place[k] = p.*(kPlaceColumns[k].value);
        }
        ++row;
    }
}

}  // namespace vandro
