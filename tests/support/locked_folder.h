#pragma once
// A folder in which no new file can be made, not even by root, who passes over permission
// bits: as root the folder gets the file system's immutable flag, otherwise it loses its
// write permission. Both are taken back when the object goes.

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

namespace vandro::testing {

class LockedFolder {
  public:
    explicit LockedFolder(std::filesystem::path path) : path_(std::move(path)) {
        std::filesystem::create_directory(path_);
        if (::geteuid() == 0) {
            locked_ = SetImmutable(true);
        } else {
            std::filesystem::permissions(
                path_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
            locked_ = true;
        }
    }
    ~LockedFolder() {
        if (::geteuid() == 0) {
            SetImmutable(false);
        } else {
            std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
        }
    }
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;

    /// False where the file system has no immutable flag and the test runs as root.
    bool Locked() const { return locked_; }

  private:
    bool SetImmutable(bool on) const {
        const int fd = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }

    std::filesystem::path path_;
    bool locked_ = false;
};

}  // namespace vandro::testing
