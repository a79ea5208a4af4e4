#pragma once
// A file in memory, reached by a path as a user's file is, so that a fuzz target runs the whole
// reader of a file: its open, its checks of what the path leads to and its reads.

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "tests/fuzz/fuzz_check.h"

namespace vandro::fuzz {

struct MemoryFile {
    explicit MemoryFile(const char* name) : fd(::memfd_create(name, MFD_CLOEXEC)) {
        FUZZ_CHECK(fd >= 0);
        path = "/proc/self/fd/" + std::to_string(fd);
    }
    /// Makes the file hold exactly these bytes.
    void Hold(const std::uint8_t* data, std::size_t size) const {
        FUZZ_CHECK(::ftruncate(fd, 0) == 0);
        FUZZ_CHECK(::pwrite(fd, data, size, 0) == static_cast<ssize_t>(size));
    }
    int fd;
    std::string path;
};

}  // namespace vandro::fuzz
