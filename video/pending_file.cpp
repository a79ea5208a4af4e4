#include "video/pending_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <string>

#include "video/video_error.h"

namespace vandro {
namespace {

std::string ErrorText(int errorNumber) { return std::strerror(errorNumber); }

std::string RandomSuffix() {
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device entropy;
    std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
    std::string suffix;
    for (int k = 0; k < 8; ++k) suffix += kLetters[letter(entropy)];
    return suffix;
}

}  // namespace

PendingFile::PendingFile(std::filesystem::path target) : target_(std::move(target)) {
    std::error_code error;
    if (target_.filename().empty() || std::filesystem::is_directory(target_, error)) {
        throw VideoError("is a folder, not a file name");
    }
    const std::filesystem::path folder = target_.parent_path();
    // Created exclusively under a fresh name, so that two recordings into one folder, or a
    // file left by a crashed one, never share the hidden file.
    constexpr int kAttempts = 16;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        std::filesystem::path candidate =
            folder / ("." + target_.filename().string() + "." + RandomSuffix() + ".part");
        // 0666 lets the umask decide, as for any new file of the user's.
        fd_ = ::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            hidden_ = std::move(candidate);
            return;
        }
        if (errno != EEXIST) break;
    }
    throw VideoError("cannot create the file (" + ErrorText(errno) + ")");
}

PendingFile::~PendingFile() { Discard(); }

void PendingFile::Discard() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!hidden_.empty()) ::unlink(hidden_.c_str());
    hidden_.clear();
}

void PendingFile::Commit() {
    if (fd_ < 0) throw VideoError("the file is closed already");
    // Synced before the rename, so that after a crash the name holds either the old file or
    // the whole new one.
    int failure = ::fsync(fd_) == 0 ? 0 : errno;
    if (::close(fd_) != 0 && failure == 0) failure = errno;
    fd_ = -1;
    if (failure == 0 && ::rename(hidden_.c_str(), target_.c_str()) != 0) failure = errno;
    if (failure != 0) {
        Discard();
        throw VideoError("cannot be written (" + ErrorText(failure) + ")");
    }
    hidden_.clear();
}

}  // namespace vandro
