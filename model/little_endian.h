// Whole numbers as every file of the program stores them: little-endian, lowest byte first,
// whatever the host's own order.

#pragma once

#include <cstddef>
#include <cstdint>

namespace vandro {

/// Writes the low `width` bytes (at most 8) of `value` to `out`, lowest first.
inline void PutLittleEndian(unsigned char* out, std::uint64_t value, std::size_t width) {
    for (std::size_t b = 0; b < width; ++b) out[b] = static_cast<unsigned char>(value >> (8 * b));
}

/// Reads `width` bytes (at most 8) from `in`, lowest first.
inline std::uint64_t GetLittleEndian(const unsigned char* in, std::size_t width) {
    std::uint64_t value = 0;
    for (std::size_t b = 0; b < width; ++b) value |= std::uint64_t{in[b]} << (8 * b);
    return value;
}

}  // namespace vandro
