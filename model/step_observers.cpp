/*
 * Relays step calls through a list of borrowed observer pointers, and separately stores the latest
 * signals by person index. Neither class takes a lock.
 */
#include "model/step_observers.h"

namespace vandro {

void StepObserverFanOut::Add(StepObserver& observer) { observers_.push_back(&observer); }

// Matches by address and drops every match: an observer added twice goes entirely, an absent one
// changes nothing.
void StepObserverFanOut::Remove(const StepObserver& observer) { std::erase(observers_, &observer); }

void StepObserverFanOut::Stepped(int i, const StepSignals& values) {
    // No observer may call Add or Remove here: changing the vector would invalidate the loop's
    // iterators.
    for (StepObserver* observer : observers_) observer->Stepped(i, values);
}

void StepObserverFanOut::BeforeMove(int i) {
    for (StepObserver* observer : observers_) observer->BeforeMove(i);
}

void StepObserverFanOut::AfterMove(int i) {
    for (StepObserver* observer : observers_) observer->AfterMove(i);
}

void StepObserverFanOut::Left(int i) {
    for (StepObserver* observer : observers_) observer->Left(i);
}

void StepObserverFanOut::Entered(int i) {
    for (StepObserver* observer : observers_) observer->Entered(i);
}

void LastStepSignals::Stepped(int i, const StepSignals& values) {
    if (i < 0) return;
    const auto at = static_cast<std::size_t>(i);
    // Stepping person 5 first gives size 6, with 0 to 4 left empty.
    if (at >= last_.size()) last_.resize(at + 1);
    last_[at] = values;
}

std::optional<StepSignals> LastStepSignals::Of(int i) const {
    if (i < 0 || static_cast<std::size_t>(i) >= last_.size()) return std::nullopt;
    return last_[static_cast<std::size_t>(i)];
}

}  // namespace vandro
