#pragma once
// The fields of the person record as the parameter file and the scene JSON name them: one table,
// in record order, so that the list of fields is written down once.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "model/person_table.h"

namespace vandro {

enum class FieldKind {
    Real,      ///< single-precision real, 4 bytes
    Int16,     ///< signed 16-bit integer, 2 bytes
    Reserved,  ///< 2 bytes never interpreted by the model, carried as they are
};

/// Width in bytes of a field of the given kind.
constexpr std::size_t FieldWidth(FieldKind kind) { return kind == FieldKind::Real ? 4 : 2; }

struct RecordField {
    std::string_view name;  ///< record name: "InitX", "AvoidProxIn", ..., "Reserved", "Heading"
    std::size_t offset;     ///< byte offset in the record, in memory and in the file alike
    FieldKind kind;
};

namespace detail {
constexpr std::size_t kIn = offsetof(SteeringLoop, In);
constexpr std::size_t kR = offsetof(SteeringLoop, R);
constexpr std::size_t kErr = offsetof(SteeringLoop, Err);
constexpr std::size_t kG = offsetof(SteeringLoop, G);
constexpr std::size_t kOut = offsetof(SteeringLoop, Out);

constexpr std::size_t kAvoidProx = offsetof(PersonRecord, AvoidProx);
constexpr std::size_t kAvoidDir = offsetof(PersonRecord, AvoidDir);
constexpr std::size_t kDestProx = offsetof(PersonRecord, DestProx);
constexpr std::size_t kDestDir = offsetof(PersonRecord, DestDir);
constexpr std::size_t kSeekProx = offsetof(PersonRecord, SeekProx);
constexpr std::size_t kSeekDir = offsetof(PersonRecord, SeekDir);

constexpr FieldKind kReal = FieldKind::Real;
constexpr FieldKind kInt16 = FieldKind::Int16;

}  // namespace detail

/// Every field of `PersonRecord` in offset order; together they cover all 160 bytes.
inline constexpr std::array<RecordField, 42> kRecordFields = {{
    {"InitX", offsetof(PersonRecord, InitX), detail::kReal},
    {"InitY", offsetof(PersonRecord, InitY), detail::kReal},
    {"InitDir", offsetof(PersonRecord, InitDir), detail::kReal},
    {"AvoidProxIn", detail::kAvoidProx + detail::kIn, detail::kReal},
    {"AvoidProxR", detail::kAvoidProx + detail::kR, detail::kReal},
    {"AvoidProxErr", detail::kAvoidProx + detail::kErr, detail::kReal},
    {"AvoidProxG", detail::kAvoidProx + detail::kG, detail::kReal},
    {"AvoidProxOut", detail::kAvoidProx + detail::kOut, detail::kReal},
    {"AvoidDirIn", detail::kAvoidDir + detail::kIn, detail::kReal},
    {"AvoidDirR", detail::kAvoidDir + detail::kR, detail::kReal},
    {"AvoidDirErr", detail::kAvoidDir + detail::kErr, detail::kReal},
    {"AvoidDirG", detail::kAvoidDir + detail::kG, detail::kReal},
    {"AvoidDirOut", detail::kAvoidDir + detail::kOut, detail::kReal},
    {"DestProxIn", detail::kDestProx + detail::kIn, detail::kReal},
    {"DestProxR", detail::kDestProx + detail::kR, detail::kReal},
    {"DestProxErr", detail::kDestProx + detail::kErr, detail::kReal},
    {"DestProxG", detail::kDestProx + detail::kG, detail::kReal},
    {"DestProxOut", detail::kDestProx + detail::kOut, detail::kReal},
    {"DestDirIn", detail::kDestDir + detail::kIn, detail::kReal},
    {"DestDirR", detail::kDestDir + detail::kR, detail::kReal},
    {"DestDirErr", detail::kDestDir + detail::kErr, detail::kReal},
    {"DestDirG", detail::kDestDir + detail::kG, detail::kReal},
    {"DestDirOut", detail::kDestDir + detail::kOut, detail::kReal},
    {"SeekProxIn", detail::kSeekProx + detail::kIn, detail::kReal},
    {"SeekProxR", detail::kSeekProx + detail::kR, detail::kReal},
    {"SeekProxErr", detail::kSeekProx + detail::kErr, detail::kReal},
    {"SeekProxG", detail::kSeekProx + detail::kG, detail::kReal},
    {"SeekProxOut", detail::kSeekProx + detail::kOut, detail::kReal},
    {"SeekDirIn", detail::kSeekDir + detail::kIn, detail::kReal},
    {"SeekDirR", detail::kSeekDir + detail::kR, detail::kReal},
    {"SeekDirErr", detail::kSeekDir + detail::kErr, detail::kReal},
    {"SeekDirG", detail::kSeekDir + detail::kG, detail::kReal},
    {"SeekDirOut", detail::kSeekDir + detail::kOut, detail::kReal},
    {"SeekMode", offsetof(PersonRecord, SeekMode), detail::kInt16},
    {"SeekPerNum", offsetof(PersonRecord, SeekPerNum), detail::kInt16},
    {"Activity", offsetof(PersonRecord, Activity), detail::kInt16},
    {"Reserved", offsetof(PersonRecord, Reserved), FieldKind::Reserved},
    {"DestX", offsetof(PersonRecord, DestX), detail::kReal},
    {"DestY", offsetof(PersonRecord, DestY), detail::kReal},
    {"PosX", offsetof(PersonRecord, PosX), detail::kReal},
    {"PosY", offsetof(PersonRecord, PosY), detail::kReal},
    {"Heading", offsetof(PersonRecord, Heading), detail::kReal},
}};

// The encoder relies on the table leaving no byte of the record out: each field starts where
// the one before it ends, and the last one ends at the record's end.
namespace detail {
constexpr bool FieldsTileTheRecord() {
    std::size_t next = 0;
    for (const RecordField& f : kRecordFields) {
        if (f.offset != next) return false;
        next += FieldWidth(f.kind);
    }
    return next == sizeof(PersonRecord);
}
}  // namespace detail
static_assert(detail::FieldsTileTheRecord());

/// The same table as a span.
std::span<const RecordField> RecordFields();

/// The position of the field with the given record name in kRecordFields, or -1.
constexpr int RecordFieldIndex(std::string_view name) {
    for (std::size_t k = 0; k < kRecordFields.size(); ++k) {
        if (kRecordFields[k].name == name) return static_cast<int>(k);
    }
    return -1;
}

/// The field with the given record name, or null.
constexpr const RecordField* FindRecordField(std::string_view name) {
    const int k = RecordFieldIndex(name);
    return k < 0 ? nullptr : &kRecordFields[static_cast<std::size_t>(k)];
}

/// The field with the given record name; a name that is not a field fails the build where this
/// is evaluated at compile time.
consteval RecordField RecordFieldNamed(std::string_view name) {
    const int k = RecordFieldIndex(name);
    if (k < 0) throw "no record field of that name";
    return kRecordFields[static_cast<std::size_t>(k)];
}

/// Field access by table entry. The kind must match: a Real field through the Real functions,
/// an Int16 field through the Int16 ones, the Reserved field through the Reserved ones.
float GetReal(const PersonRecord& record, const RecordField& field);
void SetReal(PersonRecord& record, const RecordField& field, float value);
/// A real's bit pattern, read and stored without passing through a floating-point register,
/// so that NaN payloads (signalling ones included) stay as they are on every host.
std::uint32_t GetRealBits(const PersonRecord& record, const RecordField& field);
void SetRealBits(PersonRecord& record, const RecordField& field, std::uint32_t bits);
std::int16_t GetInt16(const PersonRecord& record, const RecordField& field);
void SetInt16(PersonRecord& record, const RecordField& field, std::int16_t value);

/// The two reserved bytes read as one little-endian number: first byte + 256 * second byte.
std::uint16_t GetReserved(const PersonRecord& record, const RecordField& field);
void SetReserved(PersonRecord& record, const RecordField& field, std::uint16_t value);

}  // namespace vandro
