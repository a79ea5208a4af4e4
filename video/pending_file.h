#pragma once
// A file that takes its name only once it is complete: it is written under a hidden name
// beside its target and renamed onto the target at the end, so a failed or abandoned write
// never leaves half a file under the name.

#include <filesystem>

namespace vandro {

class PendingFile {
  public:
    /// Creates an empty file, hidden and named at random, in the folder of `target`. Throws
    /// VideoError when the target is a folder or its folder does not take a new file.
    explicit PendingFile(std::filesystem::path target);
    /// Removes the hidden file unless Commit succeeded.
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    /// The open file, for writing and seeking; -1 after Commit.
    int Descriptor() const { return fd_; }

    /// Syncs and closes the file and renames it onto the target, replacing a file there.
    /// Throws VideoError when any of these fails; the hidden file is then removed.
    void Commit();

  private:
    void Discard();

    std::filesystem::path target_;
    std::filesystem::path hidden_;
    int fd_ = -1;
};

}  // namespace vandro
