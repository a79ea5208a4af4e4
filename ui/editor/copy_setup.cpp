#include "ui/editor/copy_setup.h"

#include <algorithm>

namespace vandro {
namespace {

// Rows with a rule of their own; the others are copied when checked.
constexpr int kInitXRow = 0;
constexpr int kInitYRow = 1;
constexpr int kSeekPerNumRow = 16;

// Copies are scattered over a 200-unit square whose corner lies 100 units below and left of
// the source's initial place.
constexpr int kScatterWidth = 200;
constexpr double kScatterOffset = 100.0;

float Scattered(float origin, RandomGenerator& random) {
    const int draw = random.Below(kScatterWidth);
    return static_cast<float>(draw + static_cast<double>(origin) - kScatterOffset);
}

void CopyOne(AppState& state, const CopyRows& rows, bool sequencePers, int target) {
    // References into the table: the source is read afresh, and may be the target itself.
    const PersonRecord& src = state.table[state.currentPerson];
    PersonRecord& dst = state.table[target];
    const auto copyIfChecked = [&](int row) {
        if (rows[static_cast<std::size_t>(row)])
            CopyField(kEditorRows[static_cast<std::size_t>(row)], src, dst);
    };

    if (state.randomPosition) {
        // x is drawn before y, so a seed gives the same scatter every time.
        dst.InitX = Scattered(src.InitX, state.random);
        dst.InitY = Scattered(src.InitY, state.random);
    } else {
        copyIfChecked(kInitXRow);
        copyIfChecked(kInitYRow);
    }
    for (int row = kInitYRow + 1; row < kSeekPerNumRow; ++row) copyIfChecked(row);
    if (sequencePers && dst.SeekMode == SeekMode::SeekPerson) {
        // Each follower seeks the person just below it: a queue behind person `copyFirst - 1`.
        dst.SeekPerNum = LowSixteenBits(target - 1);
    } else {
        copyIfChecked(kSeekPerNumRow);
    }
    for (int row = kSeekPerNumRow + 1; row < kEditorRowCount; ++row) copyIfChecked(row);
}

}  // namespace

void CopyRange(AppState& state, const CopyRows& rows, bool sequencePers) {
    if (state.copyFirst > state.copyLast || state.copyLast >= kPersonCount) return;
    if (!IsPersonIndex(state.currentPerson)) return;
    // Targets below 0 do not exist; the copy covers those that do.
    const int first = std::max<int>(state.copyFirst, 0);
    for (int target = first; target <= state.copyLast; ++target)
        CopyOne(state, rows, sequencePers, target);
}

}  // namespace vandro
