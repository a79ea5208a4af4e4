#pragma once
// A POSIX file descriptor that is closed when it goes out of scope.

#include <unistd.h>

#include <cerrno>

namespace vandro {

/// Closes a descriptor when it goes out of scope; Close() reports the close's own failure.
class FileDescriptor {
  public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    /// Closes now; returns 0 or the errno of a failed close.
    int Close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

  private:
    int fd_;
};

}  // namespace vandro
