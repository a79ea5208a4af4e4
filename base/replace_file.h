#pragma once
// Replacing a file's contents safely: the bytes go to a temporary file beside the target, which
// is renamed over the target only after a complete, synced write. Until then the old file is
// untouched, so a failed write (a full disk, an I/O error) never leaves half a file. The
// window's saves use it; it is an OutputFile that refuses every target but a regular file.

#include <filesystem>
#include <functional>
#include <span>
#include <stdexcept>
#include <string>

namespace vandro {

/// A write, sync or close that failed after the temporary file was created.
class FileWriteError : public std::runtime_error {
  public:
    explicit FileWriteError(int errorNumber)
        : std::runtime_error("write failed, error " + std::to_string(errorNumber)),
          errorNumber_(errorNumber) {}
    int ErrorNumber() const { return errorNumber_; }  ///< the errno of the failure

  private:
    int errorNumber_;
};

enum class ReplaceStatus {
    Replaced,
    CannotCreate,  ///< nothing written: the folder, or the target itself, may not be written
};

/// Writes `bytes` as the whole contents of `path`. A symbolic link is followed, a dangling one
/// to where it points; an existing file keeps its permission bits, a new one gets the user's
/// usual ones (the umask's). A target that is not a regular file, or an existing file that may
/// not be written, is not replaced. Throws FileWriteError when the write or the sync fails
/// after the temporary file was created; the temporary file is gone then.
ReplaceStatus ReplaceFileContents(const std::filesystem::path& path,
                                  std::span<const unsigned char> bytes);

/// The same, with the contents handed over in pieces: `write` calls `put` with each piece in
/// order, so that a large file needs no copy of itself in memory. An exception that `write`
/// throws leaves the target as it was and propagates.
using PutBytes = std::function<void(std::span<const unsigned char>)>;
ReplaceStatus ReplaceFileContents(const std::filesystem::path& path,
                                  const std::function<void(const PutBytes& put)>& write);

}  // namespace vandro
