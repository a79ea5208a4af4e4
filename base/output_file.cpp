#include "base/output_file.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <optional>
#include <random>
#include <streambuf>
#include <tuple>
#include <utility>

#include "base/file_descriptor.h"

namespace vandro {
namespace {

using Stage = OutputError::Stage;

// Symbolic links followed before the name counts as a loop, as the kernel's own limit.
constexpr int kMaxLinks = 40;

[[noreturn]] void FailToOpen(int errorNumber, const std::string& reason) {
    throw OutputError(Stage::Open, errorNumber, reason);
}

[[noreturn]] void FailToCreate(int errorNumber) {
    FailToOpen(errorNumber, "cannot create the file (" + OutputErrorText(errorNumber) + ")");
}

// The descriptor a name stands for: /dev/stdout, /dev/stderr, /dev/fd/N and the same under
// /proc/self. Opening such a name anew would start a second file position at 0 (or truncate),
// so the descriptor itself is written.
std::optional<int> DescriptorNamed(std::string_view path) {
    if (path == "/dev/stdout") return STDOUT_FILENO;
    if (path == "/dev/stderr") return STDERR_FILENO;
    for (const std::string_view folder : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
        if (path.substr(0, folder.size()) != folder) continue;
        const std::string_view digits = path.substr(folder.size());
        int fd = -1;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), fd);
        if (error == std::errc{} && end == digits.data() + digits.size()) return fd;
    }
    return std::nullopt;
}

bool SameFile(const struct stat& a, int fd) {
    struct stat b {};
    return ::fstat(fd, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// What a name leads to once its symbolic links are followed.
struct Resolved {
    OutputFile::Where where = OutputFile::Where::Replaced;
    std::string path;     ///< InPlace and Replaced: the path to open or to create
    int descriptor = -1;  ///< a descriptor of the process to write through, or -1
    bool exists = false;  ///< Replaced: an old file is there
    mode_t mode = 0;      ///< Replaced: the old file's permission bits
};

// Follows the links one by one rather than asking for the canonical path, so that a dangling
// link leads to where it points and a link into /proc stops at the descriptor it names.
Resolved Resolve(std::string path) {
    for (int hop = 0; hop <= kMaxLinks; ++hop) {
        if (const std::optional<int> fd = DescriptorNamed(path)) {
            return {OutputFile::Where::InPlace, path, *fd};
        }
        // Another process's descriptor: its links name no real path ("pipe:[123]").
        if (path.rfind("/proc/", 0) == 0) return {OutputFile::Where::InPlace, path};

        struct stat info {};
        if (::lstat(path.c_str(), &info) != 0) {
            if (errno == ENOENT) return {OutputFile::Where::Replaced, path};
            FailToCreate(errno);
        }
        if (S_ISLNK(info.st_mode)) {
            std::array<char, 4096> link{};
            const ssize_t length = ::readlink(path.c_str(), link.data(), link.size());
            if (length < 0) FailToCreate(errno);
            if (static_cast<std::size_t>(length) == link.size()) FailToCreate(ENAMETOOLONG);
            std::string next(link.data(), static_cast<std::size_t>(length));
            path = !next.empty() && next.front() == '/' ? next : FolderOf(path) + "/" + next;
            continue;
        }
        if (S_ISDIR(info.st_mode)) FailToOpen(EISDIR, "is a folder");
        if (!S_ISREG(info.st_mode)) return {OutputFile::Where::InPlace, path};
        // The program's own standard output or error, reached by its file's name.
        for (const int fd : {STDOUT_FILENO, STDERR_FILENO}) {
            if (SameFile(info, fd)) return {OutputFile::Where::InPlace, path, fd};
        }
        return {OutputFile::Where::Replaced, path, -1, true, info.st_mode & 07777};
    }
    FailToCreate(ELOOP);
}

int DuplicateForWriting(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) FailToCreate(EBADF);
    if ((flags & O_ACCMODE) == O_RDONLY) FailToOpen(EBADF, "not open for writing");
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    if (copy < 0) FailToCreate(errno);
    return copy;
}

// A name drawn at random for a file beside the target, so that two saves, or a stale file of
// an interrupted one, do not clash.
std::string HiddenNameBeside(const std::string& target) {
    static constexpr char kLetters[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    static std::mt19937_64 draw = [] {
        std::random_device entropy;
        const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
        return std::mt19937_64(entropy() ^ static_cast<std::uint64_t>(ticks) ^
                               (static_cast<std::uint64_t>(::getpid()) << 32));
    }();
    std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
    std::string name = ".vandro-save-";
    for (int k = 0; k < 10; ++k) name += kLetters[letter(draw)];
    return FolderOf(target) + "/" + name;
}

constexpr int kNameAttempts = 64;

// A hidden file beside the target, for file systems without nameless files.
std::pair<int, std::string> CreateNamedTemporary(const std::string& target) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        std::string candidate = HiddenNameBeside(target);
        // 0666 lets the umask decide, as for any new file of the user's.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return {fd, std::move(candidate)};
        if (errno != EEXIST) FailToCreate(errno);
    }
    FailToCreate(EEXIST);
}

bool NoNamelessFiles(int errorNumber) {
    // EOPNOTSUPP: the file system has none; EISDIR: a kernel that does not know O_TMPFILE
    // reads it as O_DIRECTORY; EINVAL: the flags are refused as a whole.
    return errorNumber == EOPNOTSUPP || errorNumber == EISDIR || errorNumber == EINVAL;
}

// Gives a nameless file a name. Linking through /proc needs no privilege; AT_EMPTY_PATH is
// the way without /proc, for those allowed it. Returns 0 or the errno.
int LinkDescriptor(int fd, const std::string& path) {
    const std::string self = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
    const int viaProc = errno;
    if (::linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0) return 0;
    return viaProc == ENOENT ? errno : viaProc;
}

void SyncFolder(const std::string& folder) {
    // Makes the new name itself durable; a folder that cannot be synced changes nothing.
    FileDescriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.Valid()) ::fsync(dir.Get());
}

// Waits until a descriptor that was made non-blocking by another process takes more bytes.
bool AwaitWritable(int fd) {
    pollfd wait{fd, POLLOUT, 0};
    return ::poll(&wait, 1, -1) >= 0 || errno == EINTR;
}

}  // namespace

std::optional<OutputTarget> TargetOf(const std::string& name) {
    if (name.empty()) return std::nullopt;
    Resolved resolved;
    try {
        resolved = name == "-" ? Resolved{OutputFile::Where::StandardOutput, name, STDOUT_FILENO}
                               : Resolve(name);
    } catch (const OutputError&) {
        return std::nullopt;
    }
    struct stat info {};
    std::string newName;
    int status = 0;
    if (resolved.descriptor >= 0) {
        status = ::fstat(resolved.descriptor, &info);
    } else if (resolved.where == OutputFile::Where::Replaced && !resolved.exists) {
        newName = resolved.path.substr(resolved.path.find_last_of('/') + 1);
        status = newName.empty() ? -1 : ::stat(FolderOf(resolved.path).c_str(), &info);
    } else {
        status = ::stat(resolved.path.c_str(), &info);  // follows a link of another process too
    }
    if (status != 0) return std::nullopt;
    struct stat null {};
    if (S_ISCHR(info.st_mode) && ::stat("/dev/null", &null) == 0 && info.st_rdev == null.st_rdev) {
        return std::nullopt;
    }
    return OutputTarget{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino), std::move(newName)};
}

std::string OutputErrorText(int errorNumber) {
    if (errorNumber == ENOSPC) return kDiskFullText;
    return std::strerror(errorNumber);
}

// Text() goes through this buffer, so that a line of many small pieces costs one write.
class OutputFile::TextBuffer : public std::streambuf {
  public:
    explicit TextBuffer(OutputFile& owner) : owner_(owner) {
        setp(bytes_.data(), bytes_.data() + bytes_.size());
    }
    void Drain() {
        const auto count = static_cast<std::size_t>(pptr() - pbase());
        if (count > 0) owner_.WriteOut({reinterpret_cast<unsigned char*>(pbase()), count});
        setp(bytes_.data(), bytes_.data() + bytes_.size());
    }

  protected:
    int_type overflow(int_type c) override {
        Drain();
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
        return c;
    }
    int sync() override {
        Drain();
        return owner_.Failed() ? -1 : 0;
    }

  private:
    static constexpr std::size_t kBytes = 64 * 1024;
    OutputFile& owner_;
    std::array<char, kBytes> bytes_{};
};

OutputSyncs SystemSyncs() {
    return {[](int fd) { return ::fsync(fd); }, SyncFolder};
}

OutputFile::OutputFile(std::string name, OtherTargets others, OutputSyncs syncs,
                       Temporary temporary)
    : name_(std::move(name)), syncs_(std::move(syncs)) {
    if (name_.empty()) FailToOpen(EINVAL, "the file name is empty");
    const bool named = temporary == Temporary::Named;
    const bool inPlaceAllowed = others == OtherTargets::WriteInPlace && !named;
    Resolved target = inPlaceAllowed && name_ == "-"
                          ? Resolved{Where::StandardOutput, name_, STDOUT_FILENO}
                          : Resolve(name_);
    if (target.where != Where::Replaced && !inPlaceAllowed) {
        FailToOpen(EINVAL, "not a regular file");
    }
    if (target.descriptor == STDOUT_FILENO) target.where = Where::StandardOutput;
    where_ = target.where;

    if (target.descriptor >= 0) {
        fd_ = DuplicateForWriting(target.descriptor);
    } else if (where_ == Where::InPlace) {
        // No O_TRUNC: a device or a pipe has nothing to cut, and a file reached through
        // another process's descriptor keeps what it holds. O_APPEND writes after it.
        fd_ = ::open(target.path.c_str(), O_WRONLY | O_APPEND | O_NOCTTY | O_CLOEXEC);
        if (fd_ < 0) FailToCreate(errno);
    } else {
        target_ = target.path;
        targetExisted_ = target.exists;
        // An existing file that may not be written is not replaced by going round it through
        // its folder.
        if (targetExisted_ && ::faccessat(AT_FDCWD, target_.c_str(), W_OK, AT_EACCESS) != 0) {
            FailToCreate(errno);
        }
        fd_ =
            named ? -1 : ::open(FolderOf(target_).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
        if (named || (fd_ < 0 && NoNamelessFiles(errno))) {
            std::tie(fd_, namedTemp_) = CreateNamedTemporary(target_);
        } else if (fd_ < 0) {
            FailToCreate(errno);
        }
        if (targetExisted_) ::fchmod(fd_, target.mode);  // best effort: the bits are a courtesy
    }
    textBuffer_ = std::make_unique<TextBuffer>(*this);
    text_ = std::make_unique<std::ostream>(textBuffer_.get());
}

OutputFile::~OutputFile() { Abandon(); }

std::ostream& OutputFile::Text() { return *text_; }

void OutputFile::FlushText() {
    if (textBuffer_) textBuffer_->Drain();
}

void OutputFile::Write(std::span<const unsigned char> bytes) {
    FlushText();
    WriteOut(bytes);
}

void OutputFile::Write(std::string_view bytes) {
    Write({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
}

void OutputFile::WriteOut(std::span<const unsigned char> bytes) {
    std::size_t done = 0;
    while (!Failed() && done < bytes.size()) {
        const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && AwaitWritable(fd_)) continue;
        if (n < 0) {
            RecordFailure(errno);
        } else if (n == 0) {
            RecordFailure(ENOSPC);  // took nothing without an error: no room left
        } else {
            done += static_cast<std::size_t>(n);
        }
    }
}

int OutputFile::Descriptor() {
    FlushText();
    return fd_;
}

void OutputFile::RecordFailure(int errorNumber) {
    if (failure_ == 0) failure_ = errorNumber != 0 ? errorNumber : EIO;
}

void OutputFile::Commit() {
    if (done_) throw OutputError(Stage::Write, EBADF, "was already finished");
    FlushText();
    if (where_ == Where::Replaced && !Failed() && syncs_.file(fd_) != 0) RecordFailure(errno);
    if (Failed()) {
        Abandon();
        throw OutputError(Stage::Write, failure_,
                          "cannot be written (" + OutputErrorText(failure_) + ")");
    }
    if (where_ == Where::Replaced) Place();
    done_ = true;
    // A descriptor of a device or a pipe has nothing to sync; its close reports what is left.
    if (::close(std::exchange(fd_, -1)) != 0 && errno != EINTR) {
        const int error = errno;
        throw OutputError(Stage::Write, error,
                          "cannot be written (" + OutputErrorText(error) + ")");
    }
}

// Gives the complete, synced file the target's name in one step.
void OutputFile::Place() {
    int error = 0;
    if (!namedTemp_.empty()) {
        error = ::rename(namedTemp_.c_str(), target_.c_str()) == 0 ? 0 : errno;
    } else {
        // A new target is linked straight to its name; an old one is replaced by a rename,
        // which needs a name of its own first, for as short a time as the two calls take.
        error = targetExisted_ ? EEXIST : LinkDescriptor(fd_, target_);
        for (int attempt = 0; error == EEXIST && attempt < kNameAttempts; ++attempt) {
            const std::string hidden = HiddenNameBeside(target_);
            error = LinkDescriptor(fd_, hidden);
            if (error == EEXIST) continue;  // a clash with another hidden file: draw again
            if (error == 0 && ::rename(hidden.c_str(), target_.c_str()) != 0) {
                error = errno;
                ::unlink(hidden.c_str());
            }
            break;
        }
    }
    if (error != 0) {
        Abandon();
        throw OutputError(Stage::Place, error,
                          "cannot be put in place (" + OutputErrorText(error) + ")");
    }
    namedTemp_.clear();
    syncs_.folder(FolderOf(target_));
}

void OutputFile::Abandon() noexcept {
    if (done_) return;
    done_ = true;
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
    if (!namedTemp_.empty()) ::unlink(namedTemp_.c_str());
}

}  // namespace vandro
