#include "editing/edit_history.h"

#include <cstring>
#include <utility>

#include "model/record_fields.h"

namespace vandro {
namespace {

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

}  // namespace

EditHistory::EditHistory(PersonTable& table) : table_(table) {}

bool EditHistory::Record(int person, std::optional<EditKey> key,
                         const std::function<void()>& edit) {
    if (depth_ > 0) {
        edit();
        return false;  // the outer step tells
    }
    const PersonTable before = table_;
    ++depth_;
    try {
        edit();
    } catch (...) {
        // What the edit wrote before it failed stays in the table, so it is a step too.
        --depth_;
        Push(before, person, key);
        throw;
    }
    --depth_;
    return Push(before, person, key);
}

bool EditHistory::Push(const PersonTable& before, int person, std::optional<EditKey> key) {
    Step step{person, key, chain_, {}};
    // An edit never changes the number of persons.
    for (int i = 0; i < table_.Count(); ++i) {
        if (!SameRecord(before[i], table_[i])) step.changes.push_back({i, before[i], table_[i]});
    }
    if (step.changes.empty()) return false;
    steps_.erase(steps_.begin() + static_cast<std::ptrdiff_t>(done_), steps_.end());
    if (!MergeIntoLast(step)) {
        steps_.push_back(std::move(step));
        if (steps_.size() > kStepLimit) steps_.pop_front();
    }
    done_ = steps_.size();
    return true;
}

bool EditHistory::MergeIntoLast(Step& step) {
    if (!step.key || steps_.empty()) return false;
    Step& last = steps_.back();
    if (last.key != step.key || last.chain != step.chain) return false;
    for (const RecordChange& change : step.changes) {
        bool known = false;
        for (RecordChange& mine : last.changes) {
            if (mine.index == change.index) {
                mine.after = change.after;
                known = true;
                break;
            }
        }
        if (!known) last.changes.push_back(change);
    }
    bool changesSomething = false;
    for (const RecordChange& c : last.changes) changesSomething |= !SameRecord(c.before, c.after);
    // Typed back to what it was: the step goes.
    if (!changesSomething) steps_.pop_back();
    return true;
}

std::optional<int> EditHistory::Undo() {
    if (done_ == 0) return std::nullopt;
    const Step& step = steps_[--done_];
    for (const RecordChange& c : step.changes)
        WriteChangedFields(c.after, c.before, table_[c.index]);
    ++chain_;
    return step.person;
}

std::optional<int> EditHistory::Redo() {
    if (done_ == steps_.size()) return std::nullopt;
    const Step& step = steps_[done_++];
    for (const RecordChange& c : step.changes)
        WriteChangedFields(c.before, c.after, table_[c.index]);
    ++chain_;
    return step.person;
}

void EditHistory::Clear() {
    steps_.clear();
    done_ = 0;
    ++chain_;
}

}  // namespace vandro
