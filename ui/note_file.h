#pragma once
// The two note files, "buttons.txt" (help on the buttons) and "Editing.txt" (editing notes):
// plain text lines in the folder the program started in, shown and edited in the window's memos.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

namespace vandro {

/// The largest note file read or written, in bytes: far more than notes need, and small enough
/// that a memo shows it at once.
inline constexpr std::size_t kMaxNoteFileBytes = 1u << 20;

/// Reads a note file's lines as bytes, joined by "\n" (CR LF line ends are read too). Returns
/// nothing when the file does not exist. Only a regular file of at most kMaxNoteFileBytes is
/// read, opened without blocking, so that a pipe or a link to a device cannot hang or flood
/// the start-up. Throws std::runtime_error "Cannot open file NAME" when the file exists but
/// cannot be read, with the reason after a colon where there is one ("Cannot open file
/// Editing.txt: not a regular file").
std::optional<std::string> ReadNoteFile(const std::filesystem::path& folder,
                                        const std::string& name);

/// Writes a note file's lines through a temporary file and a rename, so a failed write never
/// leaves a half-written file; a read-only note file is not replaced, and neither is one too
/// large to have been read, so that notes the memo could not show are not lost. Throws
/// std::runtime_error "Cannot create file NAME" on failure, with the reason where there is one.
void WriteNoteFile(const std::filesystem::path& folder, const std::string& name,
                   const std::string& text);

}  // namespace vandro
