#pragma once
// The fields of the person record as the parameter file and the scene JSON name them: one table,
// in record order, so that the list of fields is written down once.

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

/// Every field of `PersonRecord` in offset order; together they cover all 160 bytes.
std::span<const RecordField> RecordFields();

/// The field with the given record name, or null.
const RecordField* FindRecordField(std::string_view name);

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
