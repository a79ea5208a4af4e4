#pragma once
// The copy of the editor's copy set-up: chosen parameters of one person spread over a range of
// persons, optionally scattering their starting places and chaining them into a queue.

#include <array>

#include "editing/editor_rows.h"
#include "model/person_table.h"
#include "model/random_generator.h"

namespace vandro {

/// Which rows a copy takes: element r is the check box of editor row r (`CheckBox<r+1>`).
using CopyRows = std::array<bool, kEditorRowCount>;

struct CopyOptions {
    CopyRows rows{};
    bool randomPosition = false;  ///< scatter each target's initial place around the source's
    bool sequencePers = false;    ///< chain targets that seek a person into a queue
};

/// Copies the checked rows of person `source` onto persons `first` to `last`, in increasing
/// order, reading the source afresh for each target (the source may lie inside the range).
/// With `randomPosition` every target's initial place is the source's moved by -100 to 99
/// units in x and in y (two fresh draws from `random`). With `sequencePers`, a target that
/// seeks a person after the copy seeks the person just below it instead of taking
/// `SeekPerNum`.
///
/// Copies nothing when `first` > `last`, when `last` is beyond the last person of the table
/// (255 in a parameter file's) or when `source` names no record;
/// a negative `first` copies from person 0.
void CopyRange(PersonTable& table, int source, int first, int last, const CopyOptions& options,
               RandomGenerator& random);

}  // namespace vandro
