/*
 * A file is opened, checked through its descriptor, then read in a loop that counts what really
 * arrives. Each failure returns early with its status and leaves `bytes` empty. SizeText stands
 * apart and only formats a number.
 */
#include "base/small_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/file_descriptor.h"

namespace vandro {

SmallFile ReadSmallFile(const std::filesystem::path& path, std::size_t maxBytes) {
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    SmallFile result;
    if (!file.Valid()) {
        const bool missing = errno == ENOENT || errno == ENOTDIR;
        result.status = missing ? SmallFileStatus::Missing : SmallFileStatus::Unreadable;
        result.errorNumber = errno;
        return result;
    }
    struct stat info {};
    if (::fstat(file.Get(), &info) != 0) {
        result.status = SmallFileStatus::Unreadable;
        result.errorNumber = errno;
        return result;
    }
    if (!S_ISREG(info.st_mode)) {
        result.status = SmallFileStatus::NotRegular;
        return result;
    }
    result.fileSize = static_cast<std::uintmax_t>(info.st_size);
    // Checked before the buffer is allocated, so a huge file costs no memory.
    if (result.fileSize > maxBytes) {
        result.status = SmallFileStatus::TooLarge;
        return result;
    }
    // One byte more than the limit tells a file that grew past it since the fstat.
    std::string bytes(static_cast<std::size_t>(result.fileSize) + 1, '\0');
    std::size_t done = 0;
    while (done <= maxBytes) {
        // The buffer doubles but stops at one past the limit: with a limit of 100 and a first size
        // of 10 it goes 11, 22, 44, 88, 101.
        if (done == bytes.size()) bytes.resize(std::min(bytes.size() * 2, maxBytes + 1));
        const ssize_t n = ::read(file.Get(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            result.status = SmallFileStatus::Unreadable;
            result.errorNumber = errno;
            return result;
        }
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    if (done > maxBytes) {
        result.status = SmallFileStatus::TooLarge;
        return result;
    }
    // Cuts the unread tail, also when the file shrank after the fstat; an empty file gives an
    // empty string.
    bytes.resize(done);
    result.bytes = std::move(bytes);
    result.status = SmallFileStatus::Read;
    return result;
}

std::string SizeText(std::size_t bytes) {
    constexpr std::size_t kKiB = 1024;
    constexpr std::size_t kMiB = kKiB * kKiB;
    // Only exact multiples take a larger unit, so nothing is rounded: 1572864 gives "1536 KiB",
    // 1536 gives "1536 bytes".
    if (bytes >= kMiB && bytes % kMiB == 0) return std::to_string(bytes / kMiB) + " MiB";
    if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
    return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace vandro
