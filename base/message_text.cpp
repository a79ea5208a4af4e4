#include "base/message_text.h"

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace vandro {
namespace {

struct CodePoint {
    char32_t value;
    std::size_t length;  ///< bytes of its UTF-8 form, 1 to 4
};

bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The code point whose UTF-8 form starts at `at`; nothing for a byte that does not start a
// valid, shortest-form sequence (a stray continuation byte, an overlong form, a surrogate).
std::optional<CodePoint> DecodeUtf8(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) return CodePoint{lead, 1};
    std::size_t length = 0;
    char32_t value = 0;
    char32_t smallest = 0;  // below it the form is overlong
    if ((lead & 0xE0) == 0xC0) {
        length = 2, value = lead & 0x1Fu, smallest = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3, value = lead & 0x0Fu, smallest = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4, value = lead & 0x07u, smallest = 0x10000;
    } else {
        return std::nullopt;
    }
    if (text.size() - at < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
        const auto byte = static_cast<unsigned char>(text[at + k]);
        if (!IsContinuation(byte)) return std::nullopt;
        value = (value << 6) | (byte & 0x3Fu);
    }
    const bool surrogate = value >= 0xD800 && value <= 0xDFFF;
    if (value < smallest || value > 0x10FFFF || surrogate) return std::nullopt;
    return CodePoint{value, length};
}

// Characters that are printable by their class but change how a terminal shows the line.
bool IsInvisibleControl(char32_t c) {
    return (c >= 0x80 && c <= 0x9F) || c == 0x2028 || c == 0x2029 || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

std::string HexEscape(const char* format, unsigned value) {
    std::array<char, 12> text{};
    std::snprintf(text.data(), text.size(), format, value);
    return text.data();
}

std::string Escaped(std::string_view text, bool quoting) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t at = 0; at < text.size();) {
        const std::optional<CodePoint> c = DecodeUtf8(text, at);
        if (!c) {
            out += HexEscape("\\x%02X", static_cast<unsigned char>(text[at]));
            ++at;
            continue;
        }
        if (c->value == '\n') {
            out += "\\n";
        } else if (c->value == '\r') {
            out += "\\r";
        } else if (c->value == '\t') {
            out += "\\t";
        } else if (c->value < 0x20 || c->value == 0x7F) {
            out += HexEscape("\\x%02X", static_cast<unsigned>(c->value));
        } else if (IsInvisibleControl(c->value)) {
            out += HexEscape("\\u%04X", static_cast<unsigned>(c->value));
        } else if (quoting && (c->value == '"' || c->value == '\\')) {
            out += '\\';
            out += static_cast<char>(c->value);
        } else {
            out.append(text.substr(at, c->length));
        }
        at += c->length;
    }
    return out;
}

}  // namespace

std::string EscapeControls(std::string_view text) { return Escaped(text, false); }

std::string Quoted(std::string_view text) { return '"' + Escaped(text, true) + '"'; }

}  // namespace vandro
