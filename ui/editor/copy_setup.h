#pragma once
// The copy set-up: spreads chosen parameters of the person shown in the editor over a range of
// persons, optionally scattering their starting places and chaining them into a queue.

#include <array>

#include "ui/editor/editor_rows.h"
#include "view/app_state.h"

namespace vandro {

/// Which rows a copy takes: element r is the check box of editor row r (`CheckBox<r+1>`).
using CopyRows = std::array<bool, kEditorRowCount>;

/// Copies the checked rows of person `currentPerson` onto persons `copyFirst` to `copyLast`, in
/// increasing order, reading the source afresh for each target (the source may lie inside the
/// range). With `randomPosition` every target's initial place is the source's moved by -100 to
/// 99 units in x and in y (two fresh draws). With `sequencePers`, a target that seeks a person
/// after the copy seeks the person just below it instead of taking `SeekPerNum`.
///
/// Copies nothing when `copyFirst` > `copyLast`, when `copyLast` > 255 or when `currentPerson`
/// names no record; a negative `copyFirst` copies from person 0.
void CopyRange(AppState& state, const CopyRows& rows, bool sequencePers);

}  // namespace vandro
