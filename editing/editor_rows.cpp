/*
 * Turns the editor's table of rows into actions on a person: finding a row by its box number,
 * showing, storing and copying the field it names, and giving its help text. The row's kind
 * decides the conversion: reals are rounded, angles pass between radians and degrees, the rest are
 * 16-bit integers. The overloads that take a table handle the person-index row through SeekTarget
 * and SetSeekTarget and hand the other rows to the single-record overloads. What is shown is
 * limited to a range; what is stored is not.
 */
#include "editing/editor_rows.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vandro {
namespace {

// Indexed by the stored seek mode itself, so the order is part of the record's meaning: 0 None, 1
// Dest'n, 2 Person.
constexpr std::array<std::string_view, 3> kSeekModeTexts = {"None", "Dest'n", "Person"};
// Indexed by the activity plus 1, because the stored values start at -1: -1 Unused, 0 Inactive, 1
// Active.
constexpr std::array<std::string_view, 3> kActivityTexts = {"Unused", "Inactive", "Active"};

// What each row's value is: its unit, its range and what its numbers do. A loop's rows leave
// what the loop senses and changes to the loop's own text (kLoopTexts). The numbers follow from
// the step's constants: a closeness signal is 255 * k / (k + d * d) for a distance d (k 200 for
// the destination, 10 times 100 for the person sought), a speed term is 0.1 times its loop's
// output, a turn 0.05 times the sum of the turn outputs.
constexpr std::array<std::string_view, kEditorRowCount> kRowHelp = {
    "Start x: where the person starts, in world units; the arena runs from -500 (left) to 500 "
    "(right). Obstacles get a random start at every scene set-up. Drag the person's circle in "
    "the arena to move it.",
    "Start y: where the person starts, in world units; the arena runs from -400 (bottom) to 400 "
    "(top).",
    "Start heading, in degrees: 0 faces right, 90 up, counter-clockwise.",
    "The crowding the person takes before it slows down, in signal units 0 to 255. Crowding is "
    "the closeness of everybody else, summed and divided by the persons in use: in a scene of "
    "twenty, one person 50 world units off gives about 100, one 20 off about 500.",
    "How strongly crowding beyond the reference slows the person: a gain, 0 to 100.",
    "The crowding the person takes before it turns away, in signal units 0 to 255.",
    "How strongly crowding beyond the reference turns the person away: a gain, 0 to 200.",
    "How close the person keeps to the one it follows, in signal units 0 to 255: 255 keeps it "
    "about 31 world units behind, 100 about 50.",
    "How fast the person closes up to the one it follows: a gain, 0 to 100; far behind it walks "
    "gain / 4 world units a frame (18: 4.6).",
    "Bearing at which the person keeps the one it follows, in degrees: 0 straight ahead, "
    "positive to its left.",
    "How strongly the person turns toward the one it follows: a gain, 0 to 100.",
    "Closeness to its destination at which the person stops, in signal units 0 to 255: 250 "
    "stops about 2 world units from it, 100 about 18.",
    "How fast the person walks to its destination: a gain, 0 to 300; far from it the person "
    "walks gain x reference / 1000 world units a frame (15 and 250: 3.75).",
    "Bearing at which the person keeps its destination, in degrees: 0 walks straight at it, "
    "positive keeps it to the left.",
    "How strongly the person turns toward its destination: a gain, 0 to 200; 100 turns a "
    "quarter of the way each frame.",
    "What the person seeks: None, its destination (Dest'n: drawn red, with a red ring at the "
    "destination) or another person (Person: drawn green). Set with the arrows.",
    "The number of the person it follows when it seeks a person: 0 to 255 in a parameter "
    "file's scene, 0 to its last person in a larger one.",
    "Unused (takes no part), Inactive (a fixed obstacle, placed at random at every scene "
    "set-up) or Active (a walker). Set with the arrows.",
    "Destination x, in world units (-500 to 500). Drag the red ring in the arena to move it.",
    "Destination y, in world units (-400 to 400), y up.",
};

}  // namespace

// HasSpinEdit is tested first because both mode rows carry box number 0: a call with 0 throws
// instead of returning the first mode row.
const EditorRow& RowOfSpinEdit(int spinEdit) {
    const auto row = std::find_if(
        kEditorRows.begin(), kEditorRows.end(),
        [spinEdit](const EditorRow& r) { return r.HasSpinEdit() && r.spinEdit == spinEdit; });
    if (row == kEditorRows.end()) throw std::out_of_range("no editor box of that number");
    return *row;
}

int RoundLimited(double value, int minimum, int maximum) {
    // A NaN has to go before the clamp, which would pass it through, since its comparisons with
    // both limits are false. The 0 is then limited like any other value.
    if (std::isnan(value)) value = 0.0;
    // Limited while still a double: converting an out-of-range double to int is undefined.
    value = std::clamp(value, static_cast<double>(minimum), static_cast<double>(maximum));
    // Halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4. The limits are whole numbers,
    // so rounding cannot leave the range.
    return static_cast<int>(std::nearbyint(value));  // the default mode: halves to even
}

int ShownValue(const EditorRow& row, const PersonRecord& p) {
    if (!row.IsRealField()) return RoundLimited(GetInt16(p, row.field), row.minimum, row.maximum);
    double value = GetReal(p, row.field);
    // Converted before limiting, since the row's range is in degrees. The angle is limited, not
    // wrapped: 3.5 radians is about 200.5 degrees and shows as 180.
    if (row.kind == RowKind::Degrees) value *= kDegreesPerRadian;
    return RoundLimited(value, row.minimum, row.maximum);
}

std::int16_t LowSixteenBits(std::int32_t value) {
    // Goes through the unsigned type to drop the high bits first: 65541 gives 5, and 40000 gives
    // -25536.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

// Writes the value without checking it against the row's minimum and maximum, so a caller that
// needs the range kept has to limit the value first.
void StoreValue(const EditorRow& row, PersonRecord& p, std::int32_t value) {
    switch (row.kind) {
        case RowKind::Real:
            SetReal(p, row.field, static_cast<float>(value));
            break;
        case RowKind::Degrees:
            // The product is a double and is narrowed to the field's float only at the end: 90 is
            // stored as about 1.5708.
            SetReal(p, row.field, static_cast<float>(value * kRadiansPerDegree));
            break;
        case RowKind::PersonIndex:
        case RowKind::SeekMode:
        case RowKind::Activity:
            SetInt16(p, row.field, LowSixteenBits(value));
            break;
    }
}

void CopyField(const EditorRow& row, const PersonRecord& src, PersonRecord& dst) {
    if (row.IsRealField()) {
        // As bits, not as a float: the payload of any NaN stays as stored.
        SetRealBits(dst, row.field, GetRealBits(src, row.field));
    } else {
        SetInt16(dst, row.field, GetInt16(src, row.field));
    }
}

int PersonIndexOf(std::int32_t value, int personCount) {
    // With 100 persons, 70000 becomes 70000 - 65536 = 4464, so the result can still lie outside
    // the table, or be negative. The caller has to check it before using it as an index.
    return personCount <= kRecordTargetPersons ? LowSixteenBits(value) : value;
}

int RowMaximum(const EditorRow& row, const PersonTable& table) {
    if (row.kind != RowKind::PersonIndex) return row.maximum;
    // An empty table counts as one person, giving 0 rather than -1. That keeps the maximum from
    // falling below the row's minimum of 0, which the clamp in RoundLimited relies on. Twenty
    // persons give 19.
    return std::max(table.Count(), 1) - 1;
}

int ShownValue(const EditorRow& row, const PersonTable& table, int i) {
    if (row.kind != RowKind::PersonIndex) return ShownValue(row, table[i]);
    // Limited to the persons the table has, not to the row's fixed 255: a stored target of 300 in
    // a table of twenty shows as 19. The stored target is left as it is.
    return RoundLimited(SeekTarget(table, i), row.minimum, RowMaximum(row, table));
}

void StoreValue(const EditorRow& row, PersonTable& table, int i, std::int32_t value) {
    if (row.kind != RowKind::PersonIndex) {
        StoreValue(row, table[i], value);
        return;
    }
    // Without a wide column the target is cut to 16 bits here, as the single-record StoreValue
    // does, so both ways of storing give the same number.
    SetSeekTarget(table, i, table.HasWideTargets() ? value : LowSixteenBits(value));
}

void CopyField(const EditorRow& row, PersonTable& table, int src, int dst) {
    // In a table with a wide column the person sought is its entry, the record's field with it.
    if (row.kind == RowKind::PersonIndex && table.HasWideTargets()) {
        SetSeekTarget(table, dst, SeekTarget(table, src));
    } else {
        CopyField(row, table[src], table[dst]);
    }
}

RowHelp HelpOfRow(int row) {
    // A negative row turns into a huge unsigned number, so the at() calls below throw
    // std::out_of_range for it as they do for 20 and above.
    const auto r = static_cast<std::size_t>(row);
    const std::optional<std::size_t> loop = LoopOfField(kEditorRows.at(r).field.name);
    return {kRowHelp.at(r), loop ? &kLoopTexts[*loop] : nullptr};
}

std::optional<std::string_view> SeekModeText(int seekMode) {
    if (seekMode < 0 || seekMode >= static_cast<int>(kSeekModeTexts.size())) return std::nullopt;
    return kSeekModeTexts[static_cast<std::size_t>(seekMode)];
}

std::optional<std::string_view> ActivityText(int activity) {
    // Shifts -1..1 to the array positions 0..2; the test below then refuses what lies outside.
    const int position = activity + 1;
    if (position < 0 || position >= static_cast<int>(kActivityTexts.size())) return std::nullopt;
    return kActivityTexts[static_cast<std::size_t>(position)];
}

}  // namespace vandro
