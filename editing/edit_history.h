#pragma once
// The editor's undo history: every change the boxes, the up-downs, CLEAR ABOVE, the copy and
// the drags in the arena make to the table is one undo step. A step keeps, for each record it
// changed, which fields changed and their values on the other side of the step; undoing or
// redoing swaps just those fields, so a walker's position and working values, which the run
// changes meanwhile, stay as they are. A step holds one copy of the records it changed, and
// only of those: CLEAR ABOVE over a million persons keeps one copy of their records, not two.
// The drawing tool's changes to the scene's layout (walls, exits, sources) are steps of the same
// history: such a step keeps the whole layout as it was on the other side, a few points a wall.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <initializer_list>
#include <optional>
#include <vector>

#include "model/person_table.h"
#include "model/scene_layout.h"

namespace vandro {

/// Steps with equal keys that follow one another merge into one: the keystrokes typed into one
/// box for one person, or the moves of one drag.
struct EditKey {
    int person = 0;
    int row = 0;   ///< the editor row changed (for a drag, the first of the rows it moves)
    int drag = 0;  ///< 0 for a box; the number of the drag for the moves of a drag

    friend bool operator==(const EditKey&, const EditKey&) = default;
};

/// Persons `first` to `last` of the table, both included; the part outside the table counts
/// for nothing.
struct PersonRange {
    int first;
    int last;
};

class EditHistory {
  public:
    /// Steps kept at most; the oldest goes when another comes.
    static constexpr std::size_t kStepLimit = 200;
    /// Bytes of kept records the history may hold, or the table's own size where that is
    /// more. The oldest steps go first; the newest step stays, whatever its size.
    static constexpr std::size_t kByteBudget = std::size_t{64} << 20;

    /// `layout` (may be null: no layout steps) is the layout RecordLayout's edits change.
    explicit EditHistory(PersonTable& table, SceneLayout* layout = nullptr);
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    /// Runs `edit`, which changes persons within `reach` only, and keeps what it changed there
    /// as one step made on `person` (the person the editor shows again when the step is
    /// undone). Steps not yet redone are dropped. With a key, the step merges into the one
    /// before it when that has the same key and nothing was undone, redone or cleared between;
    /// a merged step that changes nothing any more goes. An edit that changes nothing leaves
    /// no step. Inside another Record the edit only runs: the outer step, whose reach must
    /// hold this one's, takes its changes. An edit that throws leaves what it wrote as a step,
    /// and the error goes on to the caller. Returns whether the edit changed the table.
    bool Record(int person, std::optional<EditKey> key, std::initializer_list<PersonRange> reach,
                const std::function<void()>& edit);

    /// Runs `edit`, which changes the layout only, and keeps the layout as it was as one step
    /// made on `person`. Layout steps never merge. An edit that changes nothing leaves no step;
    /// one that throws leaves what it wrote as a step, and the error goes on. Inside a Record
    /// the edit only runs. Returns whether the layout changed.
    bool RecordLayout(int person, const std::function<void()>& edit);

    /// Undoes the last step, or redoes the last one undone; returns the person that step was
    /// made on, or nothing when there is no step to undo (to redo).
    std::optional<int> Undo();
    std::optional<int> Redo();
    /// Forgets every step (a load, NEW FILE, a saved file).
    void Clear();

    bool CanUndo() const { return done_ > 0; }
    /// Whether the last Undo or Redo that found a step changed the layout: its drawing is then
    /// out of date.
    bool RestoredLayout() const { return restoredLayout_; }
    /// Steps that can be undone.
    int UndoCount() const { return static_cast<int>(done_); }
    /// Bytes the kept steps hold.
    std::size_t Bytes() const { return bytes_; }

  private:
    /// One record a step changed: the fields it changed (bit f for kRecordFields[f], and
    /// kWideTargetBit for the wide column's entry) with their values on the other side of the
    /// step: before it while it is done, after it while it is undone.
    struct RecordChange {
        int index;
        std::uint64_t fields;
        std::int32_t target;
        PersonRecord record;
    };
    struct Step {
        int person;
        std::optional<EditKey> key;
        int chain;
        std::vector<RecordChange> changes;
        /// A layout step's layout on the other side of the step; none for the persons' steps.
        std::optional<SceneLayout> layout;

        std::size_t Bytes() const;
    };

    std::vector<RecordChange> Snapshot(std::initializer_list<PersonRange> reach) const;
    bool Push(std::vector<RecordChange> changes, int person, std::optional<EditKey> key);
    void PushStep(Step step);
    bool MergeIntoLast(Step& step);
    void KeepWithinBudget();
    void Swap(Step& step);

    PersonTable& table_;
    SceneLayout* layout_;
    std::deque<Step> steps_;  ///< oldest first; the first `done_` can be undone, the rest redone
    std::size_t done_ = 0;
    std::size_t bytes_ = 0;  ///< of every kept step
    int depth_ = 0;          ///< Record calls under way
    int chain_ = 0;  ///< counts undos, redos and clears: steps of different chains never merge
    bool restoredLayout_ = false;
};

}  // namespace vandro
