#include "base/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <random>

#include "base/file_descriptor.h"

namespace vandro {
namespace {

void WriteFully(int fd, std::span<const unsigned char> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) throw FileWriteError(errno);
        // A write that takes nothing without an error: fewer bytes than the block went out.
        if (n == 0) throw FileWriteError(ENOSPC);
        done += static_cast<std::size_t>(n);
    }
}

// A file of its own beside the target, named so that two saves, or a stale file of an
// interrupted save, do not clash: the name is drawn at random and created exclusively.
struct TemporaryFile {
    std::filesystem::path path;
    int fd;
};

std::optional<TemporaryFile> CreateTemporaryBeside(const std::filesystem::path& target) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device entropy;
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    std::mt19937_64 draw(entropy() ^ static_cast<std::uint64_t>(ticks) ^
                         (static_cast<std::uint64_t>(::getpid()) << 32));
    std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
    constexpr int kAttempts = 64;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::string name = ".vandro-save-";  // hidden beside the target
        for (int k = 0; k < 10; ++k) name += kLetters[letter(draw)];
        std::filesystem::path candidate = target.parent_path() / name;
        // 0666 lets the umask decide, as for any new file of the user's.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return TemporaryFile{std::move(candidate), fd};
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

// Where the save goes: a symbolic link is followed, so that the file it points to is
// replaced rather than the link itself.
std::filesystem::path SaveTarget(const std::filesystem::path& path) {
    std::error_code error;
    if (std::filesystem::is_symlink(path, error)) {
        std::filesystem::path resolved = std::filesystem::canonical(path, error);
        if (!error) return resolved;
    }
    return path;
}

// The permission bits to give the new file when it replaces an existing one; nullopt for a
// new target. Sets `creatable` false when the target may not be written at all.
std::optional<mode_t> ExistingTargetMode(const std::filesystem::path& target, bool& creatable) {
    creatable = true;
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0) {
        creatable = errno == ENOENT;
        return std::nullopt;
    }
    // Never replace a folder, a device or a pipe by a file; and an existing file that may not
    // be written is not overwritten by going round it through its folder.
    if (!S_ISREG(info.st_mode) || ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
        creatable = false;
        return std::nullopt;
    }
    return info.st_mode & 07777;
}

void SyncFolder(const std::filesystem::path& folder) {
    // Makes the rename itself durable; a folder that cannot be synced changes nothing.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Valid()) ::fsync(dir.Get());
}

// Writes, syncs and closes the temporary file; throws FileWriteError on a failure.
void FillTemporary(FileDescriptor& file, std::span<const unsigned char> bytes) {
    WriteFully(file.Get(), bytes);
    if (::fsync(file.Get()) != 0) throw FileWriteError(errno);
    if (const int error = file.Close(); error != 0) throw FileWriteError(error);
}

}  // namespace

ReplaceStatus ReplaceFileContents(const std::filesystem::path& path,
                                  std::span<const unsigned char> bytes) {
    const std::filesystem::path target = SaveTarget(path);
    if (target.filename().empty()) return ReplaceStatus::CannotCreate;
    bool creatable = true;
    const std::optional<mode_t> oldMode = ExistingTargetMode(target, creatable);
    if (!creatable) return ReplaceStatus::CannotCreate;

    std::optional<TemporaryFile> temporary = CreateTemporaryBeside(target);
    if (!temporary) return ReplaceStatus::CannotCreate;
    FileDescriptor file(temporary->fd);
    if (oldMode) ::fchmod(file.Get(), *oldMode);  // best effort: the bits are a courtesy

    try {
        FillTemporary(file, bytes);
    } catch (const FileWriteError&) {
        ::unlink(temporary->path.c_str());
        throw;
    }
    if (::rename(temporary->path.c_str(), target.c_str()) != 0) {
        ::unlink(temporary->path.c_str());
        return ReplaceStatus::CannotCreate;
    }
    const std::filesystem::path folder = temporary->path.parent_path();
    SyncFolder(folder.empty() ? std::filesystem::path(".") : folder);
    return ReplaceStatus::Replaced;
}

}  // namespace vandro
