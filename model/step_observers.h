#pragma once
// Step observers besides the arena's picture: one that hands every call on to several others,
// and one that keeps the values of each person's last step.

#include <optional>
#include <vector>

#include "model/person_table.h"
#include "model/steer_step.h"

namespace vandro {

/// Hands each call of the step on to every observer added, in the order they were added; the
/// step itself sees one observer.
class StepObserverFanOut : public StepObserver {
  public:
    /// `observer` must outlive the fan-out, or be removed first.
    void Add(StepObserver& observer);
    void Remove(const StepObserver& observer);
    bool Empty() const { return observers_.empty(); }

    void Stepped(int i, const StepSignals& values) override;
    void BeforeMove(int i) override;
    void AfterMove(int i) override;
    void Left(int i) override;
    void Entered(int i) override;

  private:
    std::vector<StepObserver*> observers_;
};

/// The values of the last step of each person (LeftSum, RightSum, speed, u), which the
/// record does not hold. A person not stepped since the last Clear has none.
class LastStepSignals : public StepObserver {
  public:
    void Stepped(int i, const StepSignals& values) override;
    void BeforeMove(int /*i*/) override {}
    void AfterMove(int /*i*/) override {}

    /// Forgets every person's values, as a scene reset makes them stale.
    void Clear() { last_.clear(); }
    /// Person i's values of its last step; none for a person not stepped since the last Clear.
    std::optional<StepSignals> Of(int i) const;

  private:
    std::vector<std::optional<StepSignals>> last_;  ///< grows to the highest person stepped
};

}  // namespace vandro
