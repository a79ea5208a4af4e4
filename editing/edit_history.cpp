#include "editing/edit_history.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "model/record_fields.h"

namespace vandro {
namespace {

static_assert(kRecordFields.size() < 64, "a field's bit and the wide column's fit one word");
constexpr std::uint64_t kWideTargetBit = std::uint64_t{1} << kRecordFields.size();

const unsigned char* BytesOf(const PersonRecord& record) {
    return reinterpret_cast<const unsigned char*>(&record);
}
unsigned char* BytesOf(PersonRecord& record) { return reinterpret_cast<unsigned char*>(&record); }

// The fields in which the two records differ, whole fields, as bits of kRecordFields.
std::uint64_t DifferingFields(const PersonRecord& a, const PersonRecord& b) {
    if (std::memcmp(&a, &b, sizeof a) == 0) return 0;
    std::uint64_t fields = 0;
    for (std::size_t f = 0; f < kRecordFields.size(); ++f) {
        const RecordField& field = kRecordFields[f];
        if (std::memcmp(BytesOf(a) + field.offset, BytesOf(b) + field.offset,
                        FieldWidth(field.kind)) != 0)
            fields |= std::uint64_t{1} << f;
    }
    return fields;
}

// Exchanges the named fields of the two records, whole fields: a field the run changed
// meanwhile is exchanged as it stands, never mixed.
void SwapFields(PersonRecord& a, PersonRecord& b, std::uint64_t fields) {
    for (std::size_t f = 0; f < kRecordFields.size(); ++f) {
        if ((fields & (std::uint64_t{1} << f)) == 0) continue;
        const RecordField& field = kRecordFields[f];
        unsigned char held[4];
        const std::size_t width = FieldWidth(field.kind);
        std::memcpy(held, BytesOf(a) + field.offset, width);
        std::memcpy(BytesOf(a) + field.offset, BytesOf(b) + field.offset, width);
        std::memcpy(BytesOf(b) + field.offset, held, width);
    }
}

// Copies the named fields of `from` into `to`.
void CopyFields(const PersonRecord& from, PersonRecord& to, std::uint64_t fields) {
    for (std::size_t f = 0; f < kRecordFields.size(); ++f) {
        if ((fields & (std::uint64_t{1} << f)) == 0) continue;
        const RecordField& field = kRecordFields[f];
        std::memcpy(BytesOf(to) + field.offset, BytesOf(from) + field.offset,
                    FieldWidth(field.kind));
    }
}

// The bytes a layout holds, near enough for the history's budget.
std::size_t LayoutBytes(const SceneLayout& layout) {
    std::size_t bytes = sizeof(SceneLayout);
    for (const Wall& wall : layout.walls) bytes += sizeof wall + wall.points.size() * 8;
    for (const Exit& exit : layout.exits) bytes += sizeof exit + exit.points.size() * 8;
    for (const Source& source : layout.sources) {
        bytes += sizeof source + source.points.size() * 8 + source.frames.size() * 8 +
                 source.waypoints.size() * sizeof(Waypoint);
    }
    for (const auto& [person, stops] : layout.waypoints)
        bytes += 64 + stops.size() * sizeof(Waypoint);
    return bytes;
}

}  // namespace

std::size_t EditHistory::Step::Bytes() const {
    return changes.capacity() * sizeof(RecordChange) + (layout ? LayoutBytes(*layout) : 0);
}

EditHistory::EditHistory(PersonTable& table, SceneLayout* layout)
    : table_(table), layout_(layout) {}

bool EditHistory::Record(int person, std::optional<EditKey> key,
                         std::initializer_list<PersonRange> reach,
                         const std::function<void()>& edit) {
    if (depth_ > 0) {
        edit();
        return false;  // the outer step tells
    }
    std::vector<RecordChange> changes = Snapshot(reach);
    ++depth_;
    try {
        edit();
    } catch (...) {
        // What the edit wrote before it failed stays in the table, so it is a step too.
        --depth_;
        Push(std::move(changes), person, key);
        throw;
    }
    --depth_;
    return Push(std::move(changes), person, key);
}

// The records within reach as they are, each once, in index order: the one copy a step keeps.
std::vector<EditHistory::RecordChange> EditHistory::Snapshot(
    std::initializer_list<PersonRange> reach) const {
    std::vector<PersonRange> ranges;
    for (const PersonRange& r : reach) {
        const int first = std::max(r.first, 0);
        const int last = std::min(r.last, table_.Count() - 1);
        if (first <= last) ranges.push_back({first, last});
    }
    std::sort(ranges.begin(), ranges.end(),
              [](const PersonRange& a, const PersonRange& b) { return a.first < b.first; });
    std::vector<RecordChange> changes;
    std::size_t count = 0;
    for (const PersonRange& r : ranges) count += static_cast<std::size_t>(r.last - r.first) + 1;
    changes.reserve(count);
    int next = 0;  // ranges that overlap give each record once
    for (const PersonRange& r : ranges) {
        for (int i = std::max(r.first, next); i <= r.last; ++i) {
            const std::int32_t target = table_.HasWideTargets() ? SeekTarget(table_, i) : 0;
            changes.push_back({i, 0, target, table_[i]});
        }
        next = std::max(next, r.last + 1);
    }
    return changes;
}

bool EditHistory::Push(std::vector<RecordChange> changes, int person, std::optional<EditKey> key) {
    for (RecordChange& c : changes) {
        c.fields = DifferingFields(c.record, table_[c.index]);
        if (table_.HasWideTargets() && c.target != SeekTarget(table_, c.index))
            c.fields |= kWideTargetBit;
    }
    std::erase_if(changes, [](const RecordChange& c) { return c.fields == 0; });
    if (changes.empty()) return false;
    // A wide reach with few changes does not hold on to the room of the rest.
    if (changes.capacity() > 2 * changes.size()) changes.shrink_to_fit();
    PushStep(Step{person, key, chain_, std::move(changes), std::nullopt});
    return true;
}

bool EditHistory::RecordLayout(int person, const std::function<void()>& edit) {
    if (depth_ > 0 || layout_ == nullptr) {
        edit();
        return false;
    }
    SceneLayout before = *layout_;
    const auto push = [&] {
        if (before == *layout_) return false;
        PushStep(Step{person, std::nullopt, chain_, {}, std::move(before)});
        return true;
    };
    ++depth_;
    try {
        edit();
    } catch (...) {
        --depth_;
        push();
        throw;
    }
    --depth_;
    return push();
}

// Drops the steps not yet redone, then keeps `step` (merged into the last where it may).
void EditHistory::PushStep(Step step) {
    while (steps_.size() > done_) {
        bytes_ -= steps_.back().Bytes();
        steps_.pop_back();
    }
    if (!MergeIntoLast(step)) {
        bytes_ += step.Bytes();
        steps_.push_back(std::move(step));
        if (steps_.size() > kStepLimit) {
            bytes_ -= steps_.front().Bytes();
            steps_.pop_front();
        }
    }
    KeepWithinBudget();
    done_ = steps_.size();
}

bool EditHistory::MergeIntoLast(Step& step) {
    if (!step.key || steps_.empty()) return false;
    Step& last = steps_.back();
    if (last.key != step.key || last.chain != step.chain) return false;
    bytes_ -= last.Bytes();
    // The merged step keeps each field as it was before the first of the two.
    for (const RecordChange& change : step.changes) {
        const auto mine =
            std::find_if(last.changes.begin(), last.changes.end(),
                         [&](const RecordChange& c) { return c.index == change.index; });
        if (mine == last.changes.end()) {
            last.changes.push_back(change);
            continue;
        }
        const std::uint64_t fresh = change.fields & ~mine->fields;
        CopyFields(change.record, mine->record, fresh);
        if (fresh & kWideTargetBit) mine->target = change.target;
        mine->fields |= fresh;
    }
    // Typed back to what it was: fields equal to their value before the step leave it, and a
    // step left with none goes.
    for (RecordChange& c : last.changes) {
        const std::uint64_t wide = c.fields & kWideTargetBit;
        c.fields &= DifferingFields(c.record, table_[c.index]);
        if (wide && c.target != SeekTarget(table_, c.index)) c.fields |= kWideTargetBit;
    }
    std::erase_if(last.changes, [](const RecordChange& c) { return c.fields == 0; });
    if (last.changes.empty()) {
        steps_.pop_back();
    } else {
        bytes_ += last.Bytes();
    }
    return true;
}

void EditHistory::KeepWithinBudget() {
    const std::size_t budget = std::max(kByteBudget, table_.Records().size_bytes());
    while (bytes_ > budget && steps_.size() > 1) {
        bytes_ -= steps_.front().Bytes();
        steps_.pop_front();
    }
}

void EditHistory::Swap(Step& step) {
    restoredLayout_ = step.layout.has_value();
    if (step.layout) {
        // The step now holds the other layout, of another size.
        bytes_ -= step.Bytes();
        std::swap(*layout_, *step.layout);
        bytes_ += step.Bytes();
    }
    for (RecordChange& c : step.changes) {
        SwapFields(table_[c.index], c.record, c.fields);
        if (c.fields & kWideTargetBit) {
            const std::int32_t now = SeekTarget(table_, c.index);
            table_.WideTargets()[static_cast<std::size_t>(c.index)] = c.target;
            c.target = now;
        }
    }
}

std::optional<int> EditHistory::Undo() {
    if (done_ == 0) return std::nullopt;
    Step& step = steps_[--done_];
    Swap(step);
    ++chain_;
    return step.person;
}

std::optional<int> EditHistory::Redo() {
    if (done_ == steps_.size()) return std::nullopt;
    Step& step = steps_[done_++];
    Swap(step);
    ++chain_;
    return step.person;
}

void EditHistory::Clear() {
    steps_.clear();
    done_ = 0;
    bytes_ = 0;
    ++chain_;
}

}  // namespace vandro
