#pragma once
// The two note files, "buttons.txt" (help on the buttons) and "Editing.txt" (editing notes):
// plain text lines in the folder the program started in, shown and edited in the window's memos.

#include <filesystem>
#include <optional>
#include <string>

namespace vandro {

/// Reads a note file's lines as bytes, joined by "\n" (CR LF line ends are read too). Returns
/// nothing when the file does not exist; throws std::runtime_error "Cannot open file NAME" when it
/// exists but cannot be read.
std::optional<std::string> ReadNoteFile(const std::filesystem::path& folder,
                                        const std::string& name);

/// Writes a note file's lines through a temporary file and a rename, so a failed write never
/// leaves a half-written file; a read-only note file is not replaced. Throws
/// std::runtime_error "Cannot create file NAME" on failure.
void WriteNoteFile(const std::filesystem::path& folder, const std::string& name,
                   const std::string& text);

}  // namespace vandro
