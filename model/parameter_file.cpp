#include "model/parameter_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <chrono>
#include <optional>
#include <random>

#include "model/record_fields.h"

namespace vandro {
namespace {

using TableBytes = std::array<unsigned char, kTableBytes>;

void PutLittleEndian(unsigned char* out, std::uint32_t value, std::size_t width) {
    for (std::size_t b = 0; b < width; ++b) out[b] = static_cast<unsigned char>(value >> (8 * b));
}

std::uint32_t GetLittleEndian(const unsigned char* in, std::size_t width) {
    std::uint32_t value = 0;
    for (std::size_t b = 0; b < width; ++b) value |= std::uint32_t{in[b]} << (8 * b);
    return value;
}

// The record's bits of one field as an unsigned number; the reserved bytes count as a
// little-endian number, so that encoding them puts them back in the order they lie in.
std::uint32_t FieldBits(const PersonRecord& record, const RecordField& field) {
    switch (field.kind) {
        case FieldKind::Real:
            return GetRealBits(record, field);
        case FieldKind::Int16:
            return static_cast<std::uint16_t>(GetInt16(record, field));
        case FieldKind::Reserved:
            return GetReserved(record, field);
    }
    return 0;
}

void SetFieldBits(PersonRecord& record, const RecordField& field, std::uint32_t bits) {
    switch (field.kind) {
        case FieldKind::Real:
            SetRealBits(record, field, bits);
            break;
        case FieldKind::Int16:
            SetInt16(record, field, static_cast<std::int16_t>(static_cast<std::uint16_t>(bits)));
            break;
        case FieldKind::Reserved:
            SetReserved(record, field, static_cast<std::uint16_t>(bits));
            break;
    }
}

// Closes a descriptor when it goes out of scope; Close() reports the close's own failure.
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

// Reads exactly bytes.size() bytes; false when the file ends early or a read fails.
bool ReadFully(int fd, std::span<unsigned char> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

[[noreturn]] void ThrowFileError(int errorNumber) {
    throw ParameterFileError(FileErrorText(errorNumber));
}

void WriteFully(int fd, std::span<const unsigned char> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) ThrowFileError(errno);
        // A write that takes nothing without an error: fewer bytes than the block went out.
        if (n == 0) ThrowFileError(ENOSPC);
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
        std::string name = ".vandro-save-";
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

// Writes, syncs and closes the temporary file; throws ParameterFileError on a failure.
void FillTemporary(FileDescriptor& file, const TableBytes& bytes) {
    WriteFully(file.Get(), bytes);
    if (::fsync(file.Get()) != 0) ThrowFileError(errno);
    if (const int error = file.Close(); error != 0) ThrowFileError(error);
}

// Where the file-name part of a path begins: after its last "/".
std::size_t FileNameStart(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

}  // namespace

void EncodeTable(const PersonTable& table, std::span<unsigned char, kTableBytes> bytes) {
    for (int i = 0; i < kPersonCount; ++i) {
        unsigned char* record = bytes.data() + static_cast<std::size_t>(i) * kRecordBytes;
        for (const RecordField& field : RecordFields()) {
            PutLittleEndian(record + field.offset, FieldBits(table[i], field),
                            FieldWidth(field.kind));
        }
    }
}

void DecodeTable(std::span<const unsigned char, kTableBytes> bytes, PersonTable& table) {
    for (int i = 0; i < kPersonCount; ++i) {
        const unsigned char* record = bytes.data() + static_cast<std::size_t>(i) * kRecordBytes;
        for (const RecordField& field : RecordFields()) {
            SetFieldBits(table[i], field,
                         GetLittleEndian(record + field.offset, FieldWidth(field.kind)));
        }
    }
}

LoadResult ReadParameterFile(const std::filesystem::path& path, PersonTable& table) {
    // Read access only: a read-only file is as good a scene as any. O_NONBLOCK keeps a pipe
    // from blocking the open; it is refused below like every other non-regular file.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.Valid()) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        return {missing ? LoadStatus::Missing : LoadStatus::Unreadable, 0};
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return {LoadStatus::Unreadable, 0};
    }
    const auto size = static_cast<std::uintmax_t>(info.st_size);
    // Nothing of a short file is read: the table is judged in whole 40960-byte blocks.
    if (size < kTableBytes) return {LoadStatus::TooShort, size};

    TableBytes bytes;
    if (!ReadFully(file.Get(), bytes)) return {LoadStatus::Unreadable, size};
    DecodeTable(bytes, table);
    return {LoadStatus::Loaded, size};
}

LoadResult LoadTableOrDefaultScene(const std::filesystem::path& path, PersonTable& table) {
    const LoadResult result = ReadParameterFile(path, table);
    if (!result.Loaded()) DefaultScene(table);
    return result;
}

SaveStatus WriteParameterFile(const std::filesystem::path& path, const PersonTable& table) {
    const std::filesystem::path target = SaveTarget(path);
    if (target.filename().empty()) return SaveStatus::CannotCreate;
    bool creatable = true;
    const std::optional<mode_t> oldMode = ExistingTargetMode(target, creatable);
    if (!creatable) return SaveStatus::CannotCreate;

    std::optional<TemporaryFile> temporary = CreateTemporaryBeside(target);
    if (!temporary) return SaveStatus::CannotCreate;
    FileDescriptor file(temporary->fd);
    if (oldMode) ::fchmod(file.Get(), *oldMode);  // best effort: the bits are a courtesy

    TableBytes bytes;
    EncodeTable(table, bytes);
    try {
        FillTemporary(file, bytes);
    } catch (const ParameterFileError&) {
        ::unlink(temporary->path.c_str());
        throw;
    }
    // Only a complete, synced file replaces the target; until here the old file is untouched.
    if (::rename(temporary->path.c_str(), target.c_str()) != 0) {
        ::unlink(temporary->path.c_str());
        return SaveStatus::CannotCreate;
    }
    const std::filesystem::path folder = temporary->path.parent_path();
    SyncFolder(folder.empty() ? std::filesystem::path(".") : folder);
    return SaveStatus::Saved;
}

std::string FileErrorText(int errorNumber) {
    switch (errorNumber) {
        case ENOSPC:
        case EDQUOT:
            return "Disk full";
        case EACCES:
        case EPERM:
            return "File access denied";
        case ENOENT:
            return "File not found";
        case ENOTDIR:
        case ENAMETOOLONG:
            return "Invalid filename";
        case EMFILE:
        case ENFILE:
            return "Too many open files";
        default:
            return "I/O error " + std::to_string(errorNumber);
    }
}

std::string NormaliseParameterName(const std::string& path) {
    // Only the file-name part is cut: a dot in a folder name ("my.scenes/") must not send the
    // load or the save to another folder.
    const std::size_t dot = path.find('.', FileNameStart(path));
    return path.substr(0, dot) + ".per";
}

std::string NameLabelText(const std::string& path) {
    const std::size_t start = FileNameStart(path);
    std::string label = path.substr(start, path.find('.', start) - start);
    for (char& c : label) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return label;
}

}  // namespace vandro
