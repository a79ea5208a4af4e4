/*
 * Fixes a table's size at construction and decides there where the persons sought are kept: in the
 * records' 16-bit field or in a 32-bit column. SeekTarget and SetSeekTarget hide that choice, and
 * the other functions here go through them. A value written straight to SeekPerNum in a table with
 * the column is not seen by SeekTarget.
 */
#include "model/person_table.h"

#include <algorithm>
#include <limits>
#include <stdexcept>
#include <string>

namespace vandro {

PersonTable::PersonTable(int count) {
    // Checked before the resize, because a negative count cast to size_t would become a huge size.
    if (count < 0 || count > kMaxPersonCount) {
        throw std::length_error("a scene holds 0 to " + std::to_string(kMaxPersonCount) +
                                " persons, not " + std::to_string(count));
    }
    persons_.resize(static_cast<std::size_t>(count));
    // At 32768 persons the highest index, 32767, still fits the record, so the column stays empty;
    // 32769 persons get one. HasWideTargets goes by that emptiness alone.
    if (count > kRecordTargetPersons) wideTargets_.resize(static_cast<std::size_t>(count));
}

std::int32_t SeekTarget(const PersonTable& table, int i) {
    if (table.HasWideTargets()) return table.WideTargets()[static_cast<std::size_t>(i)];
    return table[i].SeekPerNum;
}

std::optional<int> SoughtPersonOf(const PersonTable& table, int i) {
    if (table[i].SeekMode != SeekMode::SeekPerson) return std::nullopt;
    const std::int32_t target = SeekTarget(table, i);
    if (!IsPersonIndex(table, target)) return std::nullopt;
    return target;
}

void SetSeekTarget(PersonTable& table, int i, std::int32_t target) {
    constexpr std::int32_t kLow = std::numeric_limits<std::int16_t>::min();
    constexpr std::int32_t kHigh = std::numeric_limits<std::int16_t>::max();
    const bool fits = target >= kLow && target <= kHigh;
    if (table.HasWideTargets()) {
        table.WideTargets()[static_cast<std::size_t>(i)] = target;
        // A bare cast would turn 70000 into 4464, which looks like a real person; -1 names nobody.
        table[i].SeekPerNum = fits ? static_cast<std::int16_t>(target) : std::int16_t{-1};
        return;
    }
    // Thrown before the write, so the record keeps its old target.
    if (!fits) throw std::out_of_range("SeekPerNum holds -32768 to 32767");
    table[i].SeekPerNum = static_cast<std::int16_t>(target);
}

std::int32_t CountUsed(const PersonTable& table) {
    return static_cast<std::int32_t>(
        std::count_if(table.begin(), table.end(),
                      [](const PersonRecord& p) { return p.Activity != Activity::Unused; }));
}

void DefaultScene(PersonTable& table) {
    // Only the parameters of person 0 are set: its working values, position and heading keep
    // whatever they held, as do all fields but Activity of the other persons.
    if (table.Count() == 0) return;  // a table without persons has no person 0 to fill
    PersonRecord& p = table[0];
    p.InitX = -450.0f;
    p.InitY = 100.0f;
    p.InitDir = 0.0f;
    p.AvoidProx.R = 100.0f;
    p.AvoidProx.G = 60.0f;
    p.AvoidDir.R = 100.0f;
    p.AvoidDir.G = 25.0f;
    p.DestProx.R = 250.0f;
    p.DestProx.G = 15.0f;
    p.DestDir.R = 0.0f;
    p.DestDir.G = 100.0f;
    p.SeekProx.R = 0.0f;
    p.SeekProx.G = 0.0f;
    p.SeekDir.R = 0.0f;
    p.SeekDir.G = 0.0f;
    p.SeekMode = SeekMode::SeekDestination;
    SetSeekTarget(table, 0, 0);
    p.Activity = Activity::Active;
    p.DestX = 450.0f;
    p.DestY = -350.0f;
    for (int i = 1; i < table.Count(); ++i) table[i].Activity = Activity::Unused;
}

void ClearRecord(PersonTable& table, int index) {
    table[index] = PersonRecord{};  // value-initialisation zeroes every member, Reserved too
    table[index].Activity = Activity::Unused;
    // Resetting the record does not reach the column, where the old target would otherwise stay.
    if (table.HasWideTargets()) SetSeekTarget(table, index, 0);
}

}  // namespace vandro
