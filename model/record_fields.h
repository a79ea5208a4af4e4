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
    /// What the value counts: "world units", "radians", "signal units" (the closeness scale,
    /// 255 at distance 0), "factor" (a gain), "speed term" and "turn term" (a loop's share of
    /// the speed or the turn, see the meaning), "code", "record index"; empty for the reserved
    /// bytes.
    std::string_view unit;
    std::string_view meaning;  ///< one sentence for a reader of the table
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

/// Every field of `PersonRecord` in offset order; together they cover all 160 bytes. A speed
/// term enters the speed as 0.1 x (10 x AvoidProxOut + DestProxOut + SeekProxOut) world units a
/// frame, a turn term the heading's change as 0.05 x (their sum) radians a frame.
inline constexpr std::array<RecordField, 42> kRecordFields = {{
    {"InitX", offsetof(PersonRecord, InitX), detail::kReal, "world units",
     "where the person starts, x (the arena runs from -500 to 500)"},
    {"InitY", offsetof(PersonRecord, InitY), detail::kReal, "world units",
     "where the person starts, y (the arena runs from -400 to 400, y up)"},
    {"InitDir", offsetof(PersonRecord, InitDir), detail::kReal, "radians",
     "the heading it starts with, counter-clockwise from +x"},
    {"AvoidProxIn", detail::kAvoidProx + detail::kIn, detail::kReal, "signal units",
     "crowding: the closeness of the other used persons, summed, times 100 / used persons "
     "(the scene's avoid_norm may give another count)"},
    {"AvoidProxR", detail::kAvoidProx + detail::kR, detail::kReal, "signal units",
     "the crowding the person takes before it slows down"},
    {"AvoidProxErr", detail::kAvoidProx + detail::kErr, detail::kReal, "signal units",
     "reference minus input"},
    {"AvoidProxG", detail::kAvoidProx + detail::kG, detail::kReal, "factor",
     "how strongly crowding beyond the reference slows the person"},
    {"AvoidProxOut", detail::kAvoidProx + detail::kOut, detail::kReal, "speed term",
     "0.0001 x gain x error while the error is below 0, else -0.0"},
    {"AvoidDirIn", detail::kAvoidDir + detail::kIn, detail::kReal, "signal units",
     "crowding, as AvoidProxIn"},
    {"AvoidDirR", detail::kAvoidDir + detail::kR, detail::kReal, "signal units",
     "the crowding the person takes before it turns away from the more crowded side"},
    {"AvoidDirErr", detail::kAvoidDir + detail::kErr, detail::kReal, "signal units",
     "reference minus input, at most 0, negated when the right side is the more crowded"},
    {"AvoidDirG", detail::kAvoidDir + detail::kG, detail::kReal, "factor",
     "how strongly crowding beyond the reference turns the person away"},
    {"AvoidDirOut", detail::kAvoidDir + detail::kOut, detail::kReal, "turn term",
     "0.001 x gain x error plus the random heading noise"},
    {"DestProxIn", detail::kDestProx + detail::kIn, detail::kReal, "signal units",
     "closeness of the destination, 255 x 200 / (200 + d^2); 0 from 255 world units on"},
    {"DestProxR", detail::kDestProx + detail::kR, detail::kReal, "signal units",
     "the closeness of its destination at which the person comes to rest"},
    {"DestProxErr", detail::kDestProx + detail::kErr, detail::kReal, "signal units",
     "reference minus input"},
    {"DestProxG", detail::kDestProx + detail::kG, detail::kReal, "factor",
     "how fast the person walks to its destination"},
    {"DestProxOut", detail::kDestProx + detail::kOut, detail::kReal, "speed term",
     "0.01 x gain x error"},
    {"DestDirIn", detail::kDestDir + detail::kIn, detail::kReal, "radians",
     "bearing of the destination from the heading, positive to the left"},
    {"DestDirR", detail::kDestDir + detail::kR, detail::kReal, "radians",
     "the bearing at which the person keeps its destination"},
    {"DestDirErr", detail::kDestDir + detail::kErr, detail::kReal, "radians",
     "reference minus input, wrapped to [-pi, pi]"},
    {"DestDirG", detail::kDestDir + detail::kG, detail::kReal, "factor",
     "how strongly the person turns toward its destination"},
    {"DestDirOut", detail::kDestDir + detail::kOut, detail::kReal, "turn term",
     "-0.05 x gain x error"},
    {"SeekProxIn", detail::kSeekProx + detail::kIn, detail::kReal, "signal units",
     "closeness of the person sought, 100 x 255 x 10 / (10 + d^2)"},
    {"SeekProxR", detail::kSeekProx + detail::kR, detail::kReal, "signal units",
     "the closeness to the person sought that the person keeps"},
    {"SeekProxErr", detail::kSeekProx + detail::kErr, detail::kReal, "signal units",
     "reference minus input"},
    {"SeekProxG", detail::kSeekProx + detail::kG, detail::kReal, "factor",
     "how fast the person closes up to the one it follows"},
    {"SeekProxOut", detail::kSeekProx + detail::kOut, detail::kReal, "speed term",
     "0.01 x gain x error; kept as it is while the person seeks no one"},
    {"SeekDirIn", detail::kSeekDir + detail::kIn, detail::kReal, "radians",
     "bearing of the person sought from the heading, positive to the left"},
    {"SeekDirR", detail::kSeekDir + detail::kR, detail::kReal, "radians",
     "the bearing at which the person keeps the one it follows"},
    {"SeekDirErr", detail::kSeekDir + detail::kErr, detail::kReal, "radians",
     "reference minus input, wrapped to [-pi, pi]"},
    {"SeekDirG", detail::kSeekDir + detail::kG, detail::kReal, "factor",
     "how strongly the person turns toward the one it follows"},
    {"SeekDirOut", detail::kSeekDir + detail::kOut, detail::kReal, "turn term",
     "-0.02 x gain x error; kept as it is while the person seeks no one"},
    {"SeekMode", offsetof(PersonRecord, SeekMode), detail::kInt16, "code",
     "what the person seeks: 0 None, 1 Dest'n (its destination), 2 Person (SeekPerNum)"},
    {"SeekPerNum", offsetof(PersonRecord, SeekPerNum), detail::kInt16, "record index",
     "the person sought while SeekMode is 2"},
    {"Activity", offsetof(PersonRecord, Activity), detail::kInt16, "code",
     "-1 Unused (takes no part), 0 Inactive (an obstacle, scattered at every set-up), "
     "1 Active (a walker)"},
    {"Reserved", offsetof(PersonRecord, Reserved), FieldKind::Reserved, "",
     "two bytes the model never reads or writes, carried through files as they are"},
    {"DestX", offsetof(PersonRecord, DestX), detail::kReal, "world units", "the destination, x"},
    {"DestY", offsetof(PersonRecord, DestY), detail::kReal, "world units", "the destination, y"},
    {"PosX", offsetof(PersonRecord, PosX), detail::kReal, "world units",
     "where the person stands now, x"},
    {"PosY", offsetof(PersonRecord, PosY), detail::kReal, "world units",
     "where the person stands now, y"},
    {"Heading", offsetof(PersonRecord, Heading), detail::kReal, "radians",
     "the heading now, counter-clockwise from +x"},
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
