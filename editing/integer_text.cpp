/*
 * Reads the text of a number box into a signed 32-bit integer, or gives nothing when the text
 * breaks the rules. ParseIntegerText drops leading spaces, picks hexadecimal or decimal by the
 * prefix and hands the rest to one of two digit readers, which refuse an empty string and stray
 * characters.
 */
#include "editing/integer_text.h"

#include <limits>

namespace vandro {
namespace {

constexpr int kMaxHexDigits = 8;

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

std::optional<std::int32_t> ParseHexDigits(std::string_view digits) {
    // The limit counts leading zeros too, so nine digits are refused even when the value is small.
    if (digits.empty() || digits.size() > kMaxHexDigits) return std::nullopt;
    std::uint32_t bits = 0;
    for (char c : digits) {
        const int digit = HexDigitValue(c);
        if (digit < 0) return std::nullopt;
        // Unsigned, so that shifting into the top bit is well defined. "7F" runs 7, then 7 * 16 +
        // 15 = 127.
        bits = bits << 4 | static_cast<std::uint32_t>(digit);
    }
    // Eight digits fill all 32 bits: the top digit carries the sign.
    return static_cast<std::int32_t>(bits);
}

std::optional<std::int32_t> ParseDecimal(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Catches a sign with nothing after it.
    if (text.empty()) return std::nullopt;
    // Accumulated as a magnitude in 64 bits; leading zeros never overflow it.
    const std::int64_t limit = negative ? -std::int64_t{std::numeric_limits<std::int32_t>::min()}
                                        : std::int64_t{std::numeric_limits<std::int32_t>::max()};
    std::int64_t magnitude = 0;
    for (char c : text) {
        if (!IsDecimalDigit(c)) return std::nullopt;
        magnitude = magnitude * 10 + (c - '0');
        // Tested after each digit, so the magnitude stays far below the 64-bit limit however long
        // the text is. "-2147483648" passes, while "2147483648" is refused.
        if (magnitude > limit) return std::nullopt;
    }
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

bool IsHexMark(char c) { return c == 'x' || c == 'X'; }

}  // namespace

std::optional<std::int32_t> ParseIntegerText(std::string_view text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt;
    text.remove_prefix(first);

    // A sign is accepted only by the decimal reader, so "-$5" gives nothing.
    if (text.front() == '$' || IsHexMark(text.front())) return ParseHexDigits(text.substr(1));
    if (text.size() >= 2 && text[0] == '0' && IsHexMark(text[1]))
        return ParseHexDigits(text.substr(2));
    return ParseDecimal(text);
}

bool IsIntegerText(std::string_view text) { return ParseIntegerText(text).has_value(); }

}  // namespace vandro
