#include "model/random_generator.h"

#include <chrono>
#include <cmath>

namespace vandro {

namespace {

// Both halves of a 64-bit seed count: different seeds give different runs.
std::mt19937 SeededEngine(std::uint64_t seed) {
    std::seed_seq sequence{static_cast<std::uint32_t>(seed),
                           static_cast<std::uint32_t>(seed >> 32)};
    return std::mt19937(sequence);
}

}  // namespace

RandomGenerator::RandomGenerator(std::uint64_t seed, HeadingNoise noise)
    : engine_(SeededEngine(seed)), noise_(noise) {}

RandomGenerator RandomGenerator::FromClock(HeadingNoise noise) {
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    return RandomGenerator(static_cast<std::uint64_t>(ticks), noise);
}

int RandomGenerator::Below(int bound) {
    // std::mt19937's words are defined by the standard; its distributions are not, and differ
    // between standard libraries, hence a mapping of our own.
    const auto word = [this] { return static_cast<std::uint32_t>(engine_()); };
    return static_cast<int>(MapWordsBelow(static_cast<std::uint32_t>(bound), word));
}

double RandomGenerator::UniformReal() {
    if (noise_ == HeadingNoise::Off) return 0.5;
    return Fraction();
}

double RandomGenerator::Fraction() {
    // 32 random bits scaled by 2^-32: never 1.0, unlike some library distributions.
    return std::ldexp(static_cast<double>(engine_()), -32);
}

}  // namespace vandro
