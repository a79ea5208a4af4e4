#include "ui/editor/edit_history.h"

#include <QUndoCommand>
#include <cstring>
#include <utility>
#include <vector>

#include "model/record_fields.h"

namespace vandro {
namespace {

struct RecordChange {
    int index;
    PersonRecord before;
    PersonRecord after;
};

const unsigned char* BytesOf(const PersonRecord& record) {
    return reinterpret_cast<const unsigned char*>(&record);
}

bool SameField(const PersonRecord& a, const PersonRecord& b, const RecordField& field) {
    return std::memcmp(BytesOf(a) + field.offset, BytesOf(b) + field.offset,
                       FieldWidth(field.kind)) == 0;
}

bool SameRecord(const PersonRecord& a, const PersonRecord& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// Writes into `target` the fields in which `from` and `to` differ, as `to` holds them. Whole
// fields, never single bytes: a field the run changed meanwhile is replaced, not mixed.
void WriteChangedFields(const PersonRecord& from, const PersonRecord& to, PersonRecord& target) {
    auto* targetBytes = reinterpret_cast<unsigned char*>(&target);
    for (const RecordField& field : kRecordFields) {
        if (SameField(from, to, field)) continue;
        std::memcpy(targetBytes + field.offset, BytesOf(to) + field.offset, FieldWidth(field.kind));
    }
}

std::vector<RecordChange> ChangedRecords(const PersonTable& before, const PersonTable& after) {
    std::vector<RecordChange> changes;
    for (int i = 0; i < kPersonCount; ++i) {
        if (!SameRecord(before[i], after[i])) changes.push_back({i, before[i], after[i]});
    }
    return changes;
}

// One step: the records it changed, before and after.
class TableEdit : public QUndoCommand {
  public:
    TableEdit(PersonTable& table, const QString& text, int person, std::optional<EditKey> key,
              int chain, std::vector<RecordChange> changes)
        : QUndoCommand(text),
          table_(table),
          person_(person),
          key_(key),
          chain_(chain),
          changes_(std::move(changes)) {}

    void undo() override {
        for (const RecordChange& c : changes_)
            WriteChangedFields(c.after, c.before, table_[c.index]);
    }

    void redo() override {
        // The first redo comes from the push, right after the edit itself wrote the table.
        if (std::exchange(pushed_, true)) {
            for (const RecordChange& c : changes_)
                WriteChangedFields(c.before, c.after, table_[c.index]);
        }
    }

    // Qt tries to merge only commands of equal ids; -1 never merges.
    int id() const override { return key_ ? 1 : -1; }

    bool mergeWith(const QUndoCommand* other) override {
        const auto& next = static_cast<const TableEdit&>(*other);
        if (next.key_ != key_ || next.chain_ != chain_) return false;
        for (const RecordChange& change : next.changes_) MergeChange(change);
        bool changesSomething = false;
        for (const RecordChange& c : changes_) changesSomething |= !SameRecord(c.before, c.after);
        // Typed back to what it was: Qt drops the step.
        setObsolete(!changesSomething);
        return true;
    }

    int Person() const { return person_; }

  private:
    void MergeChange(const RecordChange& change) {
        for (RecordChange& mine : changes_) {
            if (mine.index == change.index) {
                mine.after = change.after;
                return;
            }
        }
        changes_.push_back(change);
    }

    PersonTable& table_;
    int person_;
    std::optional<EditKey> key_;
    int chain_;
    std::vector<RecordChange> changes_;
    bool pushed_ = false;
};

}  // namespace

EditHistory::EditHistory(PersonTable& table, QObject* parent) : QObject(parent), table_(table) {
    stack_.setUndoLimit(kStepLimit);
}

void EditHistory::Record(const QString& text, int person, std::optional<EditKey> key,
                         const std::function<void()>& edit) {
    if (depth_ > 0) {
        edit();
        return;
    }
    const PersonTable before = table_;
    ++depth_;
    try {
        edit();
    } catch (...) {
        // What the edit wrote before it failed stays in the table, so it is a step too.
        --depth_;
        Push(before, text, person, key);
        throw;
    }
    --depth_;
    Push(before, text, person, key);
}

void EditHistory::Push(const PersonTable& before, const QString& text, int person,
                       std::optional<EditKey> key) {
    std::vector<RecordChange> changes = ChangedRecords(before, table_);
    if (changes.empty()) return;
    stack_.push(new TableEdit(table_, text, person, key, chain_, std::move(changes)));
    emit changed();
}

int EditHistory::PersonOfStep(int index) const {
    return static_cast<const TableEdit*>(stack_.command(index))->Person();
}

void EditHistory::Undo() {
    if (!stack_.canUndo()) return;
    const int person = PersonOfStep(stack_.index() - 1);
    stack_.undo();
    ++chain_;
    emit restored(person);
    emit changed();
}

void EditHistory::Redo() {
    if (!stack_.canRedo()) return;
    const int person = PersonOfStep(stack_.index());
    stack_.redo();
    ++chain_;
    emit restored(person);
    emit changed();
}

void EditHistory::Clear() {
    stack_.clear();
    ++chain_;
}

}  // namespace vandro
