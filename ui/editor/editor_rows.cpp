#include "ui/editor/editor_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace vandro {
namespace {

constexpr EditorRow Direct(std::string_view label, RowKind kind, int minimum, int maximum, int step,
                           int spinEdit, float PersonRecord::*field) {
    return {label, kind, minimum, maximum, step, spinEdit, field, nullptr, nullptr, nullptr};
}

constexpr EditorRow Loop(std::string_view label, RowKind kind, int minimum, int maximum, int step,
                         int spinEdit, SteeringLoop PersonRecord::*loop,
                         float SteeringLoop::*member) {
    return {label, kind, minimum, maximum, step, spinEdit, nullptr, loop, member, nullptr};
}

constexpr EditorRow Integer(std::string_view label, RowKind kind, int minimum, int maximum,
                            int step, int spinEdit, std::int16_t PersonRecord::*field) {
    return {label, kind, minimum, maximum, step, spinEdit, nullptr, nullptr, nullptr, field};
}

using P = PersonRecord;
using L = SteeringLoop;
constexpr RowKind kReal = RowKind::Real;
constexpr RowKind kDeg = RowKind::Degrees;

constexpr std::array<std::string_view, 3> kSeekModeTexts = {"None", "Dest'n", "Person"};
constexpr std::array<std::string_view, 3> kActivityTexts = {"Unused", "Inactive", "Active"};

}  // namespace

// The labels are drawn in a fixed-pitch font; their dots line the boxes up.
const std::array<EditorRow, kEditorRowCount> kEditorRows = {{
    Direct("InitX..........", kReal, -500, 500, 5, 1, &P::InitX),
    Direct("InitY..........", kReal, -500, 500, 5, 2, &P::InitY),
    Direct("InitDir........", kDeg, -180, 180, 10, 3, &P::InitDir),
    Loop("AvoidProx.r...", kReal, 0, 255, 5, 4, &P::AvoidProx, &L::R),
    Loop("AvoidProx.g..", kReal, 0, 100, 5, 5, &P::AvoidProx, &L::G),
    Loop("AvoidDir.r....", kReal, 0, 255, 5, 6, &P::AvoidDir, &L::R),
    Loop("AvoidDir.g...", kReal, 0, 200, 5, 7, &P::AvoidDir, &L::G),
    Loop("SeekProx.r....", kReal, 0, 255, 5, 8, &P::SeekProx, &L::R),
    Loop("SeekProx.g...", kReal, 0, 100, 5, 9, &P::SeekProx, &L::G),
    Loop("SeekDir.r.....", kDeg, -180, 180, 5, 10, &P::SeekDir, &L::R),
    Loop("SeekDir.g....", kReal, 0, 100, 5, 11, &P::SeekDir, &L::G),
    Loop("DestProx.r....", kReal, 0, 255, 5, 12, &P::DestProx, &L::R),
    Loop("DestProx.g...", kReal, 0, 300, 5, 13, &P::DestProx, &L::G),
    Loop("DestDir.r.....", kDeg, -180, 180, 5, 14, &P::DestDir, &L::R),
    Loop("DestDir.g....", kReal, 0, 200, 5, 15, &P::DestDir, &L::G),
    Integer("Seek Pers/Dest.", RowKind::SeekMode, 0, 2, 1, 0, &P::SeekMode),
    Integer("SeekPerNum.....", RowKind::PersonIndex, 0, 255, 1, 16, &P::SeekPerNum),
    Integer("Active/Inact...", RowKind::Activity, 0, 2, 1, 0, &P::Activity),
    Direct("Destination X..", kReal, -500, 500, 1, 17, &P::DestX),
    Direct("Destination Y..", kReal, -400, 400, 1, 18, &P::DestY),
}};

const EditorRow& RowOfSpinEdit(int spinEdit) {
    const auto row = std::find_if(
        kEditorRows.begin(), kEditorRows.end(),
        [spinEdit](const EditorRow& r) { return r.HasSpinEdit() && r.spinEdit == spinEdit; });
    if (row == kEditorRows.end()) throw std::out_of_range("no editor box of that number");
    return *row;
}

float& RealField(const EditorRow& row, PersonRecord& p) {
    return row.loop != nullptr ? p.*row.loop.*row.loopMember : p.*row.real;
}

const float& RealField(const EditorRow& row, const PersonRecord& p) {
    return row.loop != nullptr ? p.*row.loop.*row.loopMember : p.*row.real;
}

int RoundLimited(double value, int minimum, int maximum) {
    if (std::isnan(value)) value = 0.0;
    // Limited while still a double: converting an out-of-range double to int is undefined.
    value = std::clamp(value, static_cast<double>(minimum), static_cast<double>(maximum));
    return static_cast<int>(std::nearbyint(value));  // the default mode: halves to even
}

int ShownValue(const EditorRow& row, const PersonRecord& p) {
    if (!row.IsRealField()) return RoundLimited(p.*row.integer, row.minimum, row.maximum);
    double value = RealField(row, p);
    if (row.kind == RowKind::Degrees) value *= kDegreesPerRadian;
    return RoundLimited(value, row.minimum, row.maximum);
}

std::int16_t LowSixteenBits(std::int32_t value) {
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(value));
}

void StoreValue(const EditorRow& row, PersonRecord& p, std::int32_t value) {
    switch (row.kind) {
        case RowKind::Real:
            RealField(row, p) = static_cast<float>(value);
            break;
        case RowKind::Degrees:
            RealField(row, p) = static_cast<float>(value * kRadiansPerDegree);
            break;
        case RowKind::PersonIndex:
        case RowKind::SeekMode:
        case RowKind::Activity:
            p.*row.integer = LowSixteenBits(value);
            break;
    }
}

void CopyField(const EditorRow& row, const PersonRecord& src, PersonRecord& dst) {
    if (row.IsRealField()) {
        // memmove, not assignment: the bits of any NaN stay as stored; src may be dst.
        std::memmove(&RealField(row, dst), &RealField(row, src), sizeof(float));
    } else {
        dst.*row.integer = src.*row.integer;
    }
}

std::optional<std::string_view> SeekModeText(int seekMode) {
    if (seekMode < 0 || seekMode >= static_cast<int>(kSeekModeTexts.size())) return std::nullopt;
    return kSeekModeTexts[static_cast<std::size_t>(seekMode)];
}

std::optional<std::string_view> ActivityText(int activity) {
    const int position = activity + 1;
    if (position < 0 || position >= static_cast<int>(kActivityTexts.size())) return std::nullopt;
    return kActivityTexts[static_cast<std::size_t>(position)];
}

}  // namespace vandro
