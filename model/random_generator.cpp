#include "model/random_generator.h"

#include <chrono>
#include <cmath>

namespace vandro {

RandomGenerator::RandomGenerator(std::uint64_t seed, HeadingNoise noise)
    : engine_(static_cast<std::mt19937::result_type>(seed ^ (seed >> 32))), noise_(noise) {}

RandomGenerator RandomGenerator::FromClock() {
    const auto ticks = std::chrono::high_resolution_clock::now().time_since_epoch().count();
    return RandomGenerator(static_cast<std::uint64_t>(ticks));
}

int RandomGenerator::Below(int bound) {
    std::uniform_int_distribution<int> draw(0, bound - 1);
    return draw(engine_);
}

double RandomGenerator::UniformReal() {
    if (noise_ == HeadingNoise::Off) return 0.5;
    // 32 random bits scaled by 2^-32: never 1.0, unlike some library distributions.
    return std::ldexp(static_cast<double>(engine_()), -32);
}

}  // namespace vandro
