#pragma once
// The integer texts the program's boxes accept: decimal with an optional sign, or hexadecimal
// introduced by "$", "x" or "0x".

#include <cstdint>
#include <optional>
#include <string_view>

namespace vandro {

/// The value of an integer text, or nothing when the text is not one.
///
/// Accepted: optional leading blanks (spaces), then either an optional "+" or "-" and one or
/// more decimal digits whose value fits a signed 32-bit integer, or "$", "x", "X", "0x" or "0X"
/// and one to eight hexadecimal digits (read as the 32 bits of a signed integer, so "$FFFFFFFF"
/// is -1). Nothing may follow the digits, not even a blank.
std::optional<std::int32_t> ParseIntegerText(std::string_view text);

/// True when `ParseIntegerText` gives a value.
bool IsIntegerText(std::string_view text);

}  // namespace vandro
