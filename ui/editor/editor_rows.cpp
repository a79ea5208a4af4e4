/*
 * Converts between a record's fields and the whole numbers or words the editor shows, with the
 * row's kind choosing the conversion. Reading rounds and limits a value while storing does
 * neither, so showing a field and storing it back can change it; copying goes around both and
 * keeps the exact value.
 */
#include "ui/editor/editor_rows.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace vandro {
namespace {

constexpr std::array<std::string_view, 3> kSeekModeTexts = {"None", "Dest'n", "Person"};
constexpr std::array<std::string_view, 3> kActivityTexts = {"Unused", "Inactive", "Active"};

}  // namespace

const EditorRow& RowOfSpinEdit(int spinEdit) {
    // Mode rows carry box number 0, so without the HasSpinEdit test a request for 0 would find one
    // of them instead of throwing.
    const auto row = std::find_if(
        kEditorRows.begin(), kEditorRows.end(),
        [spinEdit](const EditorRow& r) { return r.HasSpinEdit() && r.spinEdit == spinEdit; });
    if (row == kEditorRows.end()) throw std::out_of_range("no editor box of that number");
    return *row;
}

int RoundLimited(double value, int minimum, int maximum) {
    // Must come before the clamp, which would let a NaN through to the int conversion.
    if (std::isnan(value)) value = 0.0;
    // Limited while still a double: converting an out-of-range double to int is undefined.
    value = std::clamp(value, static_cast<double>(minimum), static_cast<double>(maximum));
    return static_cast<int>(std::nearbyint(value));  // the default mode: halves to even
}

int ShownValue(const EditorRow& row, const PersonRecord& p) {
    if (!row.IsRealField()) return RoundLimited(GetInt16(p, row.field), row.minimum, row.maximum);
    double value = GetReal(p, row.field);
    // An angle of 1.5708 radians becomes about 90.0002 here and shows as 90.
    if (row.kind == RowKind::Degrees) value *= kDegreesPerRadian;
    return RoundLimited(value, row.minimum, row.maximum);
}

std::int16_t LowSixteenBits(std::int32_t value) {
    // Keeps the value modulo 65536: 40000 becomes -25536 and 65541 becomes 5.
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

void StoreValue(const EditorRow& row, PersonRecord& p, std::int32_t value) {
    switch (row.kind) {
        case RowKind::Real:
            SetReal(p, row.field, static_cast<float>(value));
            break;
        case RowKind::Degrees:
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

std::optional<std::string_view> SeekModeText(int seekMode) {
    if (seekMode < 0 || seekMode >= static_cast<int>(kSeekModeTexts.size())) return std::nullopt;
    return kSeekModeTexts[static_cast<std::size_t>(seekMode)];
}

std::optional<std::string_view> ActivityText(int activity) {
    // Activities start at -1, so adding one gives the index: -1 finds Unused and 1 finds Active.
    const int position = activity + 1;
    if (position < 0 || position >= static_cast<int>(kActivityTexts.size())) return std::nullopt;
    return kActivityTexts[static_cast<std::size_t>(position)];
}

}  // namespace vandro
