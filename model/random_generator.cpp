#include "model/random_generator.h"

#include <algorithm>
#include <chrono>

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

void RandomGenerator::UniformReals(std::span<double> values) {
    if (noise_ == HeadingNoise::Off) {
        std::fill(values.begin(), values.end(), 0.5);
        return;
    }
    for (double& u : values) u = Fraction();
}

double RandomGenerator::Fraction() {
    // 32 random bits scaled by 2^-32 (exact: a 32-bit word times a power of two): never 1.0,
    // unlike some library distributions.
    return static_cast<double>(static_cast<std::uint32_t>(engine_())) * 0x1p-32;
}

}  // namespace vandro
