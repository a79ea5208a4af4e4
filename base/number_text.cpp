/*
 * Formats numbers through one template instantiated per type, since widening 0.1f to double first
 * would give 0.10000000149011612.
 */
#include "base/number_text.h"

#include <array>
#include <charconv>

namespace vandro {
namespace {

template <class Real>
std::string Shortest(Real value) {
    // The longest double text, such as -2.2250738585072014e-308, takes 24 characters, so it fits.
    std::array<char, 32> text{};
    const auto result = std::to_chars(text.data(), text.data() + text.size(), value);
    return std::string(text.data(), result.ptr);
}

}  // namespace

std::string ShortestText(double value) { return Shortest(value); }
std::string ShortestText(float value) { return Shortest(value); }

}  // namespace vandro
