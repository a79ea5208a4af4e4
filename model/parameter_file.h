#pragma once
// The parameter file: one person table, 40960 bytes, no header. Every field is encoded
// little-endian in the record layout of person_table.h, and every byte, reserved and working
// values included, is carried through load and save as it is.

#include <cstdint>
#include <filesystem>
#include <span>
#include <stdexcept>
#include <string>

#include "model/person_table.h"

namespace vandro {

/// One record as the file holds it: every field little-endian at its offset, on any host; NaN
/// payloads and the reserved bytes are carried as they are.
void EncodeRecord(const PersonRecord& person, std::span<unsigned char, kRecordBytes> bytes);
void DecodeRecord(std::span<const unsigned char, kRecordBytes> bytes, PersonRecord& person);

/// True when the table fits a parameter file: at most 256 persons.
bool FitsParameterFile(const PersonTable& table);

/// "a parameter file holds 256 persons; this scene has N", for a table that does not fit.
std::string TooManyPersonsText(const PersonTable& table);

/// Encodes the table into the file's bytes, field by field, little-endian on any host. A table
/// of fewer than 256 persons is filled up with cleared records (all zero, Unused); one of more
/// than 256 throws std::length_error with `TooManyPersonsText`.
void EncodeTable(const PersonTable& table, std::span<unsigned char, kTableBytes> bytes);

/// Decodes the file's bytes into the table, which becomes a table of 256 persons.
void DecodeTable(std::span<const unsigned char, kTableBytes> bytes, PersonTable& table);

enum class LoadStatus {
    Loaded,      ///< the first 40960 bytes are in the table
    Missing,     ///< no such file
    Unreadable,  ///< exists but cannot be opened or read for reading (a folder, no permission)
    TooShort,    ///< fewer than 40960 bytes; nothing of it was read
};

struct LoadResult {
    LoadStatus status = LoadStatus::Missing;
    std::uintmax_t fileSize = 0;  ///< the file's size in bytes where it could be told
    bool Loaded() const { return status == LoadStatus::Loaded; }
};

/// Reads a parameter file into `table`, opening it for reading only. The table is changed only
/// when the result is Loaded. A file longer than 40960 bytes loads its first 40960 bytes.
LoadResult ReadParameterFile(const std::filesystem::path& path, PersonTable& table);

/// Why a load failed, in the words the runner and the Python module report after the file's
/// name: "no such file", "cannot be read" or "not a parameter file (100 bytes, need 40960)".
std::string LoadFailureReason(const LoadResult& result);

/// A failure while writing or closing a parameter file that was created. Its text is the one the
/// user sees: "Disk full", "File access denied", "File not found", "Invalid filename",
/// "Too many open files" or "I/O error N".
class ParameterFileError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum class SaveStatus {
    Saved,
    CannotCreate,  ///< the file could not be created; nothing was written, any old file is intact
};

/// Writes the table to `path` through a temporary file in the same folder that replaces the
/// target only after a complete write, so a failed save leaves an old file as it was.
/// The file cannot be created (CannotCreate) when its folder is missing or not writable, when
/// the target is a folder or another non-regular file, or when it is an existing file that may
/// not be written. An existing target keeps its permission bits.
/// Throws ParameterFileError when a write or the close fails after the file was created, and
/// before anything is written when the table has more than 256 persons (`TooManyPersonsText`).
SaveStatus WriteParameterFile(const std::filesystem::path& path, const PersonTable& table);

/// The text the user sees for a failure (an errno value) while writing or closing a parameter
/// file: "Disk full" (ENOSPC, EDQUOT), "File access denied" (EACCES, EPERM), "File not found"
/// (ENOENT), "Invalid filename" (ENOTDIR, ENAMETOOLONG), "Too many open files" (EMFILE, ENFILE),
/// otherwise "I/O error N" with the number.
std::string FileErrorText(int errorNumber);

/// The name a chosen path is used under: the path cut at the first "." of its file-name part
/// (never inside a folder name), with ".per" appended. "a.b.per" gives "a.per".
std::string NormaliseParameterName(const std::string& path);

/// The name label's text for a path: the file's base name up to its first ".", with the letters
/// a to z upper-cased and every other character kept. "/x/walkers.per" gives "WALKERS".
std::string NameLabelText(const std::string& path);

/// The name label's text for a file opened under the name it was given (one named on the
/// command line): its base name less a last ".per", upper-cased as above. "/x/run.v2.per"
/// gives "RUN.V2".
std::string OwnNameLabelText(const std::string& path);

}  // namespace vandro
