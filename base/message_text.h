#pragma once
// Text from a file or from the command line on its way into a message: control characters,
// bytes that are not UTF-8 and the invisible characters that reorder a line are written as
// escapes, so that nothing a file holds can move the cursor, change colours or hide part of
// the message on the user's terminal.

#include <string>
#include <string_view>

namespace vandro {

/// The text with every control character escaped, for a file name in a message. Printable
/// UTF-8 is kept as it is. Escapes: "\n", "\r", "\t", "\xNN" for any other byte below 0x20,
/// for DEL and for a byte that is not part of valid UTF-8, and "\uNNNN" for the C1 controls
/// (U+0080 to U+009F), the line and paragraph separators and the bidirectional controls.
std::string EscapeControls(std::string_view text);

/// The text in double quotes, escaped as by EscapeControls and with `"` and `\` escaped too,
/// for a key or a string read from a file: "persons" -> "\"persons\"".
std::string Quoted(std::string_view text);

}  // namespace vandro
