#pragma once
// The editor's undo history: every change the boxes, the up-downs, CLEAR ABOVE, the copy and
// the drags in the arena make to the table is one undo step. A step keeps the records it
// changed as they were before and after; undoing writes back the fields that differ, so a
// walker's position and working values, which the run changes meanwhile, stay as they are.

#include <cstddef>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "model/person_table.h"

namespace vandro {

/// Steps with equal keys that follow one another merge into one: the keystrokes typed into one
/// box for one person, or the moves of one drag.
struct EditKey {
    int person = 0;
    int row = 0;   ///< the editor row changed (for a drag, the first of the rows it moves)
    int drag = 0;  ///< 0 for a box; the number of the drag for the moves of a drag

    friend bool operator==(const EditKey&, const EditKey&) = default;
};

class EditHistory {
  public:
    /// Steps kept; the oldest goes when another comes. A step holds at most two copies of the
    /// table (80 KB), so the history stays below 16 MB.
    static constexpr std::size_t kStepLimit = 200;

    explicit EditHistory(PersonTable& table);
    EditHistory(const EditHistory&) = delete;
    EditHistory& operator=(const EditHistory&) = delete;

    /// Runs `edit` and keeps what it changed in the table as one step made on `person` (the
    /// person the editor shows again when the step is undone). Steps not yet redone are
    /// dropped. With a key, the step merges into the one before it when that has the same key
    /// and nothing was undone, redone or cleared between; a merged step that changes nothing
    /// any more goes. An edit that changes nothing leaves no step. Inside another Record the
    /// edit only runs: the outer step takes its changes. An edit that throws leaves what it
    /// wrote as a step, and the error goes on to the caller.
    /// Returns whether the edit changed the table.
    bool Record(int person, std::optional<EditKey> key, const std::function<void()>& edit);

    /// Undoes the last step, or redoes the last one undone; returns the person that step was
    /// made on, or nothing when there is no step to undo (to redo).
    std::optional<int> Undo();
    std::optional<int> Redo();
    /// Forgets every step (a load, NEW FILE, a saved file).
    void Clear();

    bool CanUndo() const { return done_ > 0; }
    /// Steps that can be undone.
    int UndoCount() const { return static_cast<int>(done_); }

  private:
    struct RecordChange {
        int index;
        PersonRecord before;
        PersonRecord after;
    };
    struct Step {
        int person;
        std::optional<EditKey> key;
        int chain;
        std::vector<RecordChange> changes;
    };

    bool Push(const PersonTable& before, int person, std::optional<EditKey> key);
    bool MergeIntoLast(Step& step);

    PersonTable& table_;
    std::deque<Step> steps_;  ///< oldest first; the first `done_` can be undone, the rest redone
    std::size_t done_ = 0;
    int depth_ = 0;  ///< Record calls under way
    int chain_ = 0;  ///< counts undos, redos and clears: steps of different chains never merge
};

}  // namespace vandro
