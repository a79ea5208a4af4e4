/*
 * Reads and writes single fields of a person record by the byte offset in their table entry. Each
 * accessor picks a type and hands it to Load or Store, which copy that type's bytes without
 * looking at the field's kind.
 */
#include "model/record_fields.h"

#include <array>
#include <cstring>

namespace vandro {
namespace {

// The record's members sit at the file's offsets (checked in person_table.h), so a field is
// reached through the record's own bytes at its offset.
template <class T>
T Load(const PersonRecord& record, std::size_t offset) {
    T value;
    // memcpy reads the bytes as any T without breaking the aliasing rules, as a cast pointer
    // would.
    std::memcpy(&value, reinterpret_cast<const unsigned char*>(&record) + offset, sizeof value);
    return value;
}

template <class T>
void Store(PersonRecord& record, std::size_t offset, T value) {
    // The width comes from T alone: a 4-byte real stored at SeekMode, offset 132, would overwrite
    // SeekPerNum at 134 too.
    std::memcpy(reinterpret_cast<unsigned char*>(&record) + offset, &value, sizeof value);
}

}  // namespace

std::span<const RecordField> RecordFields() { return kRecordFields; }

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
    // Bytes 0x34, 0x12 give 0x1234. Combining them by shifts keeps the result the same whatever
    // the host's byte order.
    return static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
}

void SetReserved(PersonRecord& record, const RecordField& field, std::uint16_t value) {
    const std::array<std::uint8_t, 2> bytes = {static_cast<std::uint8_t>(value & 0xFF),
                                               static_cast<std::uint8_t>(value >> 8)};
    Store(record, field.offset, bytes);
}

}  // namespace vandro
