#pragma once
// The twenty rows of the parameter editor in one table: each row's label, the range and step
// of its box, the record field it shows (named from the record's field table) and how the
// field is shown and stored. The editor panel and the copy set-up both walk this table.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "editing/loop_texts.h"
#include "model/person_table.h"
#include "model/record_fields.h"

namespace vandro {

inline constexpr int kEditorRowCount = 20;
inline constexpr int kSpinEditCount = 18;

/// Degrees to radians and back, as the editor converts its three angle rows.
inline constexpr double kRadiansPerDegree = 0.017453292519943295;
inline constexpr double kDegreesPerRadian = 57.29577951308232;

/// How a row shows and stores its field.
enum class RowKind {
    Real,         ///< a real, shown as a whole number
    Degrees,      ///< an angle held in radians, shown in whole degrees
    PersonIndex,  ///< the person sought (`SeekPerNum`, or the wide column; see PersonIndexOf)
    SeekMode,     ///< shown by `SeekEd`, set by the seek-mode up-downs
    Activity,     ///< shown by `ActEdit`, set by `ActInact`
};

struct EditorRow {
    std::string_view label;
    RowKind kind;
    int minimum;
    int maximum;
    int step;
    int spinEdit;  ///< the number of the row's box, `SpinEdit1` to `SpinEdit18`; 0 for a mode row
    RecordField field;  ///< the record field the row shows

    constexpr bool HasSpinEdit() const { return spinEdit != 0; }
    constexpr bool IsRealField() const { return field.kind == FieldKind::Real; }
};

namespace editor_detail {
consteval EditorRow Row(std::string_view label, RowKind kind, int minimum, int maximum, int step,
                        int spinEdit, std::string_view field) {
    return {label, kind, minimum, maximum, step, spinEdit, RecordFieldNamed(field)};
}
constexpr RowKind kReal = RowKind::Real;
constexpr RowKind kDeg = RowKind::Degrees;
}  // namespace editor_detail

/// The rows in their order on the panel, row 0 at the top. The labels are drawn in a
/// fixed-pitch font; their dots line the boxes up.
inline constexpr std::array<EditorRow, kEditorRowCount> kEditorRows = {{
    editor_detail::Row("InitX..........", editor_detail::kReal, -500, 500, 5, 1, "InitX"),
    editor_detail::Row("InitY..........", editor_detail::kReal, -500, 500, 5, 2, "InitY"),
    editor_detail::Row("InitDir........", editor_detail::kDeg, -180, 180, 10, 3, "InitDir"),
    editor_detail::Row("AvoidProx.r...", editor_detail::kReal, 0, 255, 5, 4, "AvoidProxR"),
    editor_detail::Row("AvoidProx.g..", editor_detail::kReal, 0, 100, 5, 5, "AvoidProxG"),
    editor_detail::Row("AvoidDir.r....", editor_detail::kReal, 0, 255, 5, 6, "AvoidDirR"),
    editor_detail::Row("AvoidDir.g...", editor_detail::kReal, 0, 200, 5, 7, "AvoidDirG"),
    editor_detail::Row("SeekProx.r....", editor_detail::kReal, 0, 255, 5, 8, "SeekProxR"),
    editor_detail::Row("SeekProx.g...", editor_detail::kReal, 0, 100, 5, 9, "SeekProxG"),
    editor_detail::Row("SeekDir.r.....", editor_detail::kDeg, -180, 180, 5, 10, "SeekDirR"),
    editor_detail::Row("SeekDir.g....", editor_detail::kReal, 0, 100, 5, 11, "SeekDirG"),
    editor_detail::Row("DestProx.r....", editor_detail::kReal, 0, 255, 5, 12, "DestProxR"),
    editor_detail::Row("DestProx.g...", editor_detail::kReal, 0, 300, 5, 13, "DestProxG"),
    editor_detail::Row("DestDir.r.....", editor_detail::kDeg, -180, 180, 5, 14, "DestDirR"),
    editor_detail::Row("DestDir.g....", editor_detail::kReal, 0, 200, 5, 15, "DestDirG"),
    editor_detail::Row("Seek Pers/Dest.", RowKind::SeekMode, 0, 2, 1, 0, "SeekMode"),
    editor_detail::Row("SeekPerNum.....", RowKind::PersonIndex, 0, 255, 1, 16, "SeekPerNum"),
    editor_detail::Row("Active/Inact...", RowKind::Activity, 0, 2, 1, 0, "Activity"),
    editor_detail::Row("Destination X..", editor_detail::kReal, -500, 500, 1, 17, "DestX"),
    editor_detail::Row("Destination Y..", editor_detail::kReal, -400, 400, 1, 18, "DestY"),
}};

/// The row that shows the record field `field`; a name no row shows fails the build where
/// this is evaluated at compile time.
consteval int RowOfField(std::string_view field) {
    for (int r = 0; r < kEditorRowCount; ++r) {
        if (kEditorRows[static_cast<std::size_t>(r)].field.name == field) return r;
    }
    throw "no editor row shows that field";
}

/// Rows the editor and the copy set-up address by number.
inline constexpr int kInitXRow = RowOfField("InitX");
inline constexpr int kInitYRow = RowOfField("InitY");
inline constexpr int kSeekModeRow = RowOfField("SeekMode");
inline constexpr int kSeekPerNumRow = RowOfField("SeekPerNum");
inline constexpr int kActivityRow = RowOfField("Activity");
inline constexpr int kDestXRow = RowOfField("DestX");
inline constexpr int kDestYRow = RowOfField("DestY");
/// The second seek-mode up-down, `SeekDestin`, lies over the right end of this row's box.
inline constexpr int kSeekDestinRow = RowOfField("DestDirR");

// Every box number from 1 to 18 belongs to one row, and the mode rows have none.
namespace editor_detail {
consteval bool EveryBoxHasOneRow() {
    for (int n = 1; n <= kSpinEditCount; ++n) {
        int rows = 0;
        for (const EditorRow& row : kEditorRows) rows += row.spinEdit == n ? 1 : 0;
        if (rows != 1) return false;
    }
    return !kEditorRows[kSeekModeRow].HasSpinEdit() && !kEditorRows[kActivityRow].HasSpinEdit();
}
}  // namespace editor_detail
static_assert(editor_detail::EveryBoxHasOneRow());

/// The row of `SpinEdit<spinEdit>`, for 1 to 18.
const EditorRow& RowOfSpinEdit(int spinEdit);

/// What a row's box shows for its field: a real (in degrees for an angle) rounded to the
/// nearest whole number, halves to even, and limited to the row's range; a NaN counts as 0.
/// Limiting happens before the conversion to int, so infinities and huge values are safe.
int ShownValue(const EditorRow& row, const PersonRecord& p);

/// Stores a box's value in the row's field: as a real (an angle converted to radians) or, for
/// `SeekPerNum`, its low 16 bits as a signed number. Not for the two mode rows.
void StoreValue(const EditorRow& row, PersonRecord& p, std::int32_t value);

/// Copies the row's field from `src` to `dst` exactly as stored, reals bit for bit.
void CopyField(const EditorRow& row, const PersonRecord& src, PersonRecord& dst);

/// A person index as the editor takes it from a box (PERSON, SeekPerNum, FIRST, LAST). In a
/// table of at most 32768 persons, whose every index fits the record's 16 bits, the value's low
/// 16 bits as a signed number, as the editor of a parameter file always took it; in a longer
/// table the value itself.
int PersonIndexOf(std::int32_t value, int personCount);

/// The largest value of a row's box for `table`: the person rows run over the table's persons,
/// 0 to Count() - 1; every other row has its own range.
int RowMaximum(const EditorRow& row, const PersonTable& table);

/// ShownValue and StoreValue for person `i` of `table`, whose wide column holds the person
/// sought where the table has one (SeekTarget, SetSeekTarget).
int ShownValue(const EditorRow& row, const PersonTable& table, int i);
void StoreValue(const EditorRow& row, PersonTable& table, int i, std::int32_t value);
/// CopyField from person `src` to person `dst` of `table`, the wide column's entry included.
void CopyField(const EditorRow& row, PersonTable& table, int src, int dst);

/// What a row does, in words, for its tooltip.
struct RowHelp {
    std::string_view value;  ///< what the row's value is, with its unit and range
    const LoopText* loop;    ///< the loop whose reference or gain it is; null for other rows
};

/// The help of row `row`, 0 to 19.
RowHelp HelpOfRow(int row);

/// The text `SeekEd` shows for a seek mode, or nothing for a value outside 0 to 2.
std::optional<std::string_view> SeekModeText(int seekMode);
/// The text `ActEdit` shows for an activity, or nothing for a value outside -1 to 1.
std::optional<std::string_view> ActivityText(int activity);

/// A whole number limited to `minimum`..`maximum` from any double, NaN as 0, without undefined
/// behaviour; halves round to the even neighbour.
int RoundLimited(double value, int minimum, int maximum);

/// The low 16 bits of `value` as a signed 16-bit number.
std::int16_t LowSixteenBits(std::int32_t value);

}  // namespace vandro
