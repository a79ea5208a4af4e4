#pragma once
// The program's one pseudo-random generator type: scene set-up and copy draw integers from it,
// the step draws the heading noise.

#include <cstdint>
#include <random>

namespace vandro {

class RandomGenerator {
  public:
    /// Heading noise Off makes `UniformReal` always return 0.5, which makes the step's random
    /// turn term exactly zero; integers are still drawn from the engine.
    enum class HeadingNoise { On, Off };

    /// A generator with a given seed: the same seed gives the same sequence.
    explicit RandomGenerator(std::uint64_t seed, HeadingNoise noise = HeadingNoise::On);

    /// A generator seeded from the clock, as the program starts with.
    static RandomGenerator FromClock(HeadingNoise noise = HeadingNoise::On);

    /// A uniform integer in 0 to bound - 1; `bound` must be at least 1.
    int Below(int bound);

    /// A uniform real in [0, 1), or exactly 0.5 when heading noise is off.
    double UniformReal();

  private:
    std::mt19937 engine_;
    HeadingNoise noise_;
};

}  // namespace vandro
