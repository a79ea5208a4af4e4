#pragma once
// The twenty rows of the parameter editor in one table: each row's label, the range and step
// of its box, the record field it shows and how the field is shown and stored. The editor
// panel and the copy set-up both walk this table.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "model/person_table.h"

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
    PersonIndex,  ///< `SeekPerNum`: the low 16 bits of the box's value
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

    // The field: a real of the record, a parameter of one of its loops, or a 16-bit integer.
    float PersonRecord::*real = nullptr;
    SteeringLoop PersonRecord::*loop = nullptr;
    float SteeringLoop::*loopMember = nullptr;
    std::int16_t PersonRecord::*integer = nullptr;

    bool HasSpinEdit() const { return spinEdit != 0; }
    bool IsRealField() const { return kind == RowKind::Real || kind == RowKind::Degrees; }
};

/// The rows in their order on the panel, row 0 at the top.
extern const std::array<EditorRow, kEditorRowCount> kEditorRows;

/// The row of `SpinEdit<spinEdit>`, for 1 to 18.
const EditorRow& RowOfSpinEdit(int spinEdit);

/// The real field of a Real or Degrees row.
float& RealField(const EditorRow& row, PersonRecord& p);
const float& RealField(const EditorRow& row, const PersonRecord& p);

/// What a row's box shows for its field: a real (in degrees for an angle) rounded to the
/// nearest whole number, halves to even, and limited to the row's range; a NaN counts as 0.
/// Limiting happens before the conversion to int, so infinities and huge values are safe.
int ShownValue(const EditorRow& row, const PersonRecord& p);

/// Stores a box's value in the row's field: as a real (an angle converted to radians) or, for
/// `SeekPerNum`, its low 16 bits as a signed number. Not for the two mode rows.
void StoreValue(const EditorRow& row, PersonRecord& p, std::int32_t value);

/// Copies the row's field from `src` to `dst` exactly as stored, reals bit for bit.
void CopyField(const EditorRow& row, const PersonRecord& src, PersonRecord& dst);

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
