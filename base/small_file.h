#pragma once
// Reading a small text file whole, as the scene JSON and the note files are read: only a
// regular file, and at most a given number of bytes, so that a name that leads to a pipe, a
// device such as /dev/zero or a huge file can neither block the program nor fill its memory.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace vandro {

enum class SmallFileStatus {
    Read,        ///< `bytes` holds the whole file
    Missing,     ///< no such file (or a folder on the way is missing)
    NotRegular,  ///< a folder, a device, a pipe or a socket; nothing was read
    TooLarge,    ///< more than the limit; nothing of it is kept
    Unreadable,  ///< exists but cannot be opened or read (`errorNumber` says why)
};

struct SmallFile {
    SmallFileStatus status = SmallFileStatus::Missing;
    std::string bytes;            ///< the file's contents when Read
    int errorNumber = 0;          ///< the errno of an Unreadable file
    std::uintmax_t fileSize = 0;  ///< the size the file had when it was opened
};

/// Reads the whole of a regular file of at most `maxBytes` bytes. The file is opened without
/// blocking (a pipe with no writer cannot hang the open) and read with a bound, so that a file
/// that grows while it is read is refused as TooLarge rather than read on for ever.
SmallFile ReadSmallFile(const std::filesystem::path& path, std::size_t maxBytes);

/// A size in bytes as the user reads it: "1 MiB", "16 MiB", "512 KiB", "100 bytes".
std::string SizeText(std::size_t bytes);

}  // namespace vandro
