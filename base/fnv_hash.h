#pragma once
// FNV-1a, 64 bits: a small hash that is fixed and the same on every host, for fingerprints
// that are stored (a sweep's identity in its shards, the golden run's tables).

#include <cstdint>
#include <span>
#include <string_view>

namespace vandro {

constexpr std::uint64_t Fnv1a64(std::span<const unsigned char> bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const unsigned char b : bytes) {
        hash ^= b;
        hash *= 1099511628211ull;
    }
    return hash;
}

inline std::uint64_t Fnv1a64(std::string_view text) {
    return Fnv1a64(std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

}  // namespace vandro
