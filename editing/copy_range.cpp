#include "editing/copy_range.h"

#include <algorithm>

namespace vandro {
namespace {

// Copies are scattered over a 200-unit square whose corner lies 100 units below and left of
// the source's initial place.
constexpr int kScatterWidth = 200;
constexpr double kScatterOffset = 100.0;

float Scattered(float origin, RandomGenerator& random) {
    const int draw = random.Below(kScatterWidth);
    return static_cast<float>(draw + static_cast<double>(origin) - kScatterOffset);
}

void CopyOne(PersonTable& table, int source, const CopyOptions& options, RandomGenerator& random,
             int target) {
    // References into the table: the source is read afresh, and may be the target itself.
    const PersonRecord& src = table[source];
    PersonRecord& dst = table[target];
    const auto copyIfChecked = [&](int row) {
        if (options.rows[static_cast<std::size_t>(row)])
            CopyField(kEditorRows[static_cast<std::size_t>(row)], table, source, target);
    };

    if (options.randomPosition) {
        // x is drawn before y, so a seed gives the same scatter every time.
        dst.InitX = Scattered(src.InitX, random);
        dst.InitY = Scattered(src.InitY, random);
    } else {
        copyIfChecked(kInitXRow);
        copyIfChecked(kInitYRow);
    }
    for (int row = kInitYRow + 1; row < kSeekPerNumRow; ++row) copyIfChecked(row);
    if (options.sequencePers && dst.SeekMode == SeekMode::SeekPerson) {
        // Each follower seeks the person just below it: a queue behind person `first - 1`.
        // Within 16 bits wherever the table has no wide column: it has at most 32768 persons.
        SetSeekTarget(table, target, target - 1);
    } else {
        copyIfChecked(kSeekPerNumRow);
    }
    for (int row = kSeekPerNumRow + 1; row < kEditorRowCount; ++row) copyIfChecked(row);
}

// The copy rules above rely on this order of the rows.
static_assert(kInitXRow < kInitYRow && kInitYRow < kSeekPerNumRow &&
              kSeekPerNumRow < kEditorRowCount);

}  // namespace

void CopyRange(PersonTable& table, int source, int first, int last, const CopyOptions& options,
               RandomGenerator& random) {
    if (first > last || last >= table.Count()) return;
    if (!IsPersonIndex(table, source)) return;
    // Targets below 0 do not exist; the copy covers those that do.
    for (int target = std::max(first, 0); target <= last; ++target)
        CopyOne(table, source, options, random, target);
}

}  // namespace vandro
