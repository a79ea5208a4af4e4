#include "model/record_fields.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace vandro {
namespace {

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

constexpr std::array<RecordField, 42> kFields = {{
    {"InitX", offsetof(PersonRecord, InitX), kReal},
    {"InitY", offsetof(PersonRecord, InitY), kReal},
    {"InitDir", offsetof(PersonRecord, InitDir), kReal},
    {"AvoidProxIn", kAvoidProx + kIn, kReal},
    {"AvoidProxR", kAvoidProx + kR, kReal},
    {"AvoidProxErr", kAvoidProx + kErr, kReal},
    {"AvoidProxG", kAvoidProx + kG, kReal},
    {"AvoidProxOut", kAvoidProx + kOut, kReal},
    {"AvoidDirIn", kAvoidDir + kIn, kReal},
    {"AvoidDirR", kAvoidDir + kR, kReal},
    {"AvoidDirErr", kAvoidDir + kErr, kReal},
    {"AvoidDirG", kAvoidDir + kG, kReal},
    {"AvoidDirOut", kAvoidDir + kOut, kReal},
    {"DestProxIn", kDestProx + kIn, kReal},
    {"DestProxR", kDestProx + kR, kReal},
    {"DestProxErr", kDestProx + kErr, kReal},
    {"DestProxG", kDestProx + kG, kReal},
    {"DestProxOut", kDestProx + kOut, kReal},
    {"DestDirIn", kDestDir + kIn, kReal},
    {"DestDirR", kDestDir + kR, kReal},
    {"DestDirErr", kDestDir + kErr, kReal},
    {"DestDirG", kDestDir + kG, kReal},
    {"DestDirOut", kDestDir + kOut, kReal},
    {"SeekProxIn", kSeekProx + kIn, kReal},
    {"SeekProxR", kSeekProx + kR, kReal},
    {"SeekProxErr", kSeekProx + kErr, kReal},
    {"SeekProxG", kSeekProx + kG, kReal},
    {"SeekProxOut", kSeekProx + kOut, kReal},
    {"SeekDirIn", kSeekDir + kIn, kReal},
    {"SeekDirR", kSeekDir + kR, kReal},
    {"SeekDirErr", kSeekDir + kErr, kReal},
    {"SeekDirG", kSeekDir + kG, kReal},
    {"SeekDirOut", kSeekDir + kOut, kReal},
    {"SeekMode", offsetof(PersonRecord, SeekMode), kInt16},
    {"SeekPerNum", offsetof(PersonRecord, SeekPerNum), kInt16},
    {"Activity", offsetof(PersonRecord, Activity), kInt16},
    {"Reserved", offsetof(PersonRecord, Reserved), FieldKind::Reserved},
    {"DestX", offsetof(PersonRecord, DestX), kReal},
    {"DestY", offsetof(PersonRecord, DestY), kReal},
    {"PosX", offsetof(PersonRecord, PosX), kReal},
    {"PosY", offsetof(PersonRecord, PosY), kReal},
    {"Heading", offsetof(PersonRecord, Heading), kReal},
}};

// The encoder relies on the table leaving no byte of the record out: each field starts where
// the one before it ends, and the last one ends at the record's end.
constexpr bool FieldsTileTheRecord() {
    std::size_t next = 0;
    for (const RecordField& f : kFields) {
        if (f.offset != next) return false;
        next += FieldWidth(f.kind);
    }
    return next == sizeof(PersonRecord);
}
static_assert(FieldsTileTheRecord());

// The record's members sit at the file's offsets (checked in person_table.h), so a field is
// reached through the record's own bytes at its offset.
template <class T>
T Load(const PersonRecord& record, std::size_t offset) {
    T value;
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&record) + offset, sizeof value);
    return value;
}

template <class T>
void Store(PersonRecord& record, std::size_t offset, T value) {
    std::memcpy(reinterpret_cast<unsigned char*>(&record) + offset, &value, sizeof value);
}

}  // namespace

std::span<const RecordField> RecordFields() { return kFields; }

const RecordField* FindRecordField(std::string_view name) {
    const auto it = std::find_if(kFields.begin(), kFields.end(),
                                 [name](const RecordField& f) { return f.name == name; });
    return it == kFields.end() ? nullptr : &*it;
}

float GetReal(const PersonRecord& record, const RecordField& field) {
    return Load<float>(record, field.offset);
}

void SetReal(PersonRecord& record, const RecordField& field, float value) {
    Store(record, field.offset, value);
}

std::uint32_t GetRealBits(const PersonRecord& record, const RecordField& field) {
    return Load<std::uint32_t>(record, field.offset);
}

void SetRealBits(PersonRecord& record, const RecordField& field, std::uint32_t bits) {
    Store(record, field.offset, bits);
}

std::int16_t GetInt16(const PersonRecord& record, const RecordField& field) {
    return Load<std::int16_t>(record, field.offset);
}

void SetInt16(PersonRecord& record, const RecordField& field, std::int16_t value) {
    Store(record, field.offset, value);
}

std::uint16_t GetReserved(const PersonRecord& record, const RecordField& field) {
    const auto bytes = Load<std::array<std::uint8_t, 2>>(record, field.offset);
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

void SetReserved(PersonRecord& record, const RecordField& field, std::uint16_t value) {
    const std::array<std::uint8_t, 2> bytes = {static_cast<std::uint8_t>(value & 0xFF),
                                               static_cast<std::uint8_t>(value >> 8)};
    Store(record, field.offset, bytes);
}

}  // namespace vandro
