#pragma once
// The editor's undo history: every change the boxes, the up-downs, CLEAR ABOVE, the copy and
// the drags in the arena make to the table is one undo step. A step keeps the records it
// changed as they were before and after; undoing writes back the fields that differ, so a
// walker's position and working values, which the run changes meanwhile, stay as they are.

#include <QObject>
#include <QString>
#include <QUndoStack>
#include <functional>
#include <optional>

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

class EditHistory : public QObject {
    Q_OBJECT

  public:
    /// Steps kept. A step holds at most two copies of the table (80 KB), so the history stays
    /// below 16 MB.
    static constexpr int kStepLimit = 200;

    explicit EditHistory(PersonTable& table, QObject* parent = nullptr);

    /// Runs `edit` and keeps what it changed in the table as one step made on `person` (the
    /// person the editor shows again when the step is undone). With a key, the step merges into
    /// the one before it when that has the same key and nothing was undone or redone between.
    /// An edit that changes nothing leaves no step. Inside another Record the edit only runs:
    /// the outer step takes its changes.
    void Record(const QString& text, int person, std::optional<EditKey> key,
                const std::function<void()>& edit);

    /// Undoes or redoes the last step, if any, then tells `restored`.
    void Undo();
    void Redo();
    /// Forgets every step (a load, NEW FILE, a saved file).
    void Clear();

    bool CanUndo() const { return stack_.canUndo(); }
    bool CanRedo() const { return stack_.canRedo(); }
    /// Steps that can be undone.
    int UndoCount() const { return stack_.index(); }

  signals:
    /// An undo or a redo wrote the table; `person` is the person its step was made on.
    void restored(int person);
    /// The table changed by a step recorded, undone or redone (after `restored`).
    void changed();

  private:
    void Push(const PersonTable& before, const QString& text, int person,
              std::optional<EditKey> key);
    int PersonOfStep(int index) const;

    PersonTable& table_;
    QUndoStack stack_;
    int depth_ = 0;  ///< Record calls under way
    int chain_ = 0;  ///< counts undos, redos and clears: steps of different chains never merge
};

}  // namespace vandro
