#pragma once
// The two note files, "buttons.txt" (help on the buttons) and "Editing.txt" (editing notes):
// free text in the folder the program started in, shown and edited in the window's memos and
// written back so that what the user did not change comes back byte for byte.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

class QPlainTextEdit;

namespace vandro {

/// The largest note file read or written, in bytes: far more than notes need, and small enough
/// that a memo shows it at once.
inline constexpr std::size_t kMaxNoteFileBytes = 1u << 20;

/// Reads a note file's bytes as they are. Returns nothing when the file does not exist. Only a
/// regular file of at most kMaxNoteFileBytes is read, opened without blocking, so that a pipe
/// or a link to a device cannot hang or flood the start-up. Throws std::runtime_error "Cannot
/// open file NAME" when the file exists but cannot be read, with the reason after a colon where
/// there is one ("Cannot open file Editing.txt: not a regular file").
std::optional<std::string> ReadNoteFile(const std::filesystem::path& folder,
                                        const std::string& name);

/// Writes `bytes` as the whole note file through a temporary file and a rename, so a failed
/// write never leaves a half-written file; a read-only note file is not replaced, and neither
/// is one too large to have been read, so that notes the memo could not show are not lost.
/// Throws std::runtime_error "Cannot create file NAME" on failure, with the reason where there
/// is one.
void WriteNoteFile(const std::filesystem::path& folder, const std::string& name,
                   const std::string& bytes);

/// One note file shown in a memo, a line a block of the memo. It remembers what the memo cannot
/// show apart: how the file was written (UTF-8, or a one-byte code page read as Latin-1) and
/// the line end after each line (LF, CR LF, a lone CR, U+2029, or none after the last), each
/// kept in its block; so that the memo's text goes back the same way, every line the user did
/// not change with the bytes it had. A line the user makes ends as the file's first line did.
class NoteFile {
  public:
    NoteFile(std::filesystem::path folder, std::string name);

    const std::string& Name() const { return name_; }

    /// Shows the file in `memo`. When there is no such file the memo shows `fallback` (a note
    /// file elsewhere, such as the help installed with the program) where one is given, else
    /// nothing, and Missing() is true until the file is written. Throws as ReadNoteFile does
    /// when the file (or the fallback) is there but cannot be read; the memo is left as it was.
    void Load(QPlainTextEdit& memo, const std::filesystem::path& fallback = {});
    bool Missing() const { return missing_; }

    /// Writes the memo's lines to the file; throws as WriteNoteFile does. A file that was there
    /// but could not be read at the last Load is not written over while it is there: the memo
    /// did not show what it holds. Throws "Cannot create file NAME: the file there could not be
    /// read and is kept as it is" then.
    void Save(const QPlainTextEdit& memo);

  private:
    std::filesystem::path folder_;
    std::string name_;
    bool latin1_ = false;  ///< the file was not UTF-8: it is written back in its one-byte code
    int usualLineEnd_;     ///< what a line the user makes ends with
    bool missing_ = false;
    bool unreadable_ = false;  ///< there at the last Load, and not read
};

}  // namespace vandro
