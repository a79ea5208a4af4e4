#pragma once
// The program's one pseudo-random generator type: scene set-up and copy draw integers from it,
// the step draws the heading noise.

#include <cstdint>
#include <random>
#include <span>

namespace vandro {

/// A uniform integer in 0 to bound - 1 (`bound` at least 1) from uniformly random 32-bit words,
/// the same on every host and standard library: `nextWord()` is called once, or again for the
/// rare words that would make some results likelier than others.
///
/// The mapping is Lemire's multiply-and-reject. A word x times the bound is a 64-bit product
/// whose high half lies in 0 to bound - 1; each result is the high half of
/// floor(2^32 / bound) or one more words. The words whose product has a low half below
/// 2^32 mod bound are exactly the surplus ones, one for each result that has an extra word, so
/// they are drawn again and every result comes from floor(2^32 / bound) words.
template <class NextWord>
std::uint32_t MapWordsBelow(std::uint32_t bound, NextWord&& nextWord) {
    std::uint64_t product = std::uint64_t{nextWord()} * bound;
    auto low = static_cast<std::uint32_t>(product);
    if (low < bound) {  // the threshold is below the bound: only then can a word be surplus
        const std::uint32_t threshold = (0u - bound) % bound;  // 2^32 mod bound
        while (low < threshold) {
            product = std::uint64_t{nextWord()} * bound;
            low = static_cast<std::uint32_t>(product);
        }
    }
    return static_cast<std::uint32_t>(product >> 32);
}

class RandomGenerator {
  public:
    /// Heading noise Off makes `UniformReal` always return 0.5, which makes the step's random
    /// turn term exactly zero; integers are still drawn from the engine.
    enum class HeadingNoise { On, Off };

    /// A generator with a given seed: the same seed gives the same sequence.
    explicit RandomGenerator(std::uint64_t seed, HeadingNoise noise = HeadingNoise::On);

    /// A generator seeded from the clock, as the program starts with.
    static RandomGenerator FromClock(HeadingNoise noise = HeadingNoise::On);

    /// A uniform integer in 0 to bound - 1; `bound` must be at least 1. The engine's words go
    /// through MapWordsBelow, so a seed gives the same integers with every standard library.
    int Below(int bound);

    /// A uniform real in [0, 1), or exactly 0.5 when heading noise is off.
    double UniformReal();
    /// `values.size()` calls of `UniformReal` in turn, their results in order: the same numbers
    /// and the same state after, without a call for each.
    void UniformReals(std::span<double> values);

    /// A uniform real in [0, 1) (32 random bits scaled by 2^-32) whether or not heading noise
    /// is off: for places drawn at random, such as a source's births.
    double Fraction();

    /// Equal generators draw the same numbers from here on.
    friend bool operator==(const RandomGenerator&, const RandomGenerator&) = default;

  private:
    std::mt19937 engine_;
    HeadingNoise noise_;
};

}  // namespace vandro
