#include "model/random_generator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace vandro {
namespace {

// Hands out the given words in turn and counts how many were taken.
struct ScriptedWords {
    std::vector<std::uint32_t> words;
    std::size_t taken = 0;
    std::uint32_t operator()() { return words.at(taken++); }
};

TEST(MapWordsBelow, TheHighHalfOfTheProductIsTheResult) {
    struct Case {
        std::uint32_t bound;
        std::uint32_t word;
        std::uint32_t result;
    };
    const Case cases[] = {
        {1, 0xFFFFFFFFu, 0},                      // one result only
        {600, 0xFFFFFFFFu, 599},                  // the largest word gives the largest result
        {600, 0x80000001u, 300},                  // half way
        {600, 2848731434u, 397},                  // 2848731434 * 600 = 397.96... * 2^32
        {0x80000000u, 0x12345678u, 0x091A2B3Cu},  // a power of two: the word's top bits
    };
    for (const Case& c : cases) {
        ScriptedWords words{{c.word}};
        EXPECT_EQ(MapWordsBelow(c.bound, words), c.result) << c.bound << " " << c.word;
        EXPECT_EQ(words.taken, 1u);
    }
}

TEST(MapWordsBelow, DrawsAgainForTheSurplusWordsOnly) {
    // 2^32 mod 3 = 1: of the words whose product has a low half below 3 (0, 0x55555556 and
    // 0xAAAAAAAB give low halves 0, 2 and 1), only 0 is surplus.
    ScriptedWords surplus{{0, 0, 0x80000000u}};
    EXPECT_EQ(MapWordsBelow(3, surplus), 1u);
    EXPECT_EQ(surplus.taken, 3u);
    for (const std::uint32_t kept : {0x55555556u, 0xAAAAAAABu}) {
        ScriptedWords words{{kept}};
        EXPECT_EQ(MapWordsBelow(3, words), kept == 0x55555556u ? 1u : 2u);
        EXPECT_EQ(words.taken, 1u);
    }
}

TEST(RandomGenerator, ASeedGivesTheStoredIntegers) {
    // Seed 1: the engine's first words are 2848731434, 2859044665, 1677398595, ... (std::mt19937
    // seeded through std::seed_seq{1, 0}, both defined by the standard).
    RandomGenerator random(1);
    const int bounds[] = {600, 500, 600, 500, 7, 1, 2147483647, 3};
    const int stored[] = {397, 332, 234, 296, 4, 0, 369423893, 1};
    for (std::size_t k = 0; k < std::size(bounds); ++k) {
        EXPECT_EQ(random.Below(bounds[k]), stored[k]) << "draw " << k;
    }
}

TEST(RandomGenerator, DrawsStayInTheirRangesAndNoiseOffGivesOneHalf) {
    RandomGenerator random(3);
    for (int n = 0; n < 10000; ++n) {
        const int k = random.Below(600);
        EXPECT_TRUE(k >= 0 && k < 600);
        const double u = random.UniformReal();
        EXPECT_TRUE(u >= 0.0 && u < 1.0);
    }
    RandomGenerator other(3 + (std::uint64_t{1} << 32));  // the high half of a seed counts
    RandomGenerator same(3);
    EXPECT_NE(other.Below(1 << 30), same.Below(1 << 30));
    RandomGenerator quiet(3, RandomGenerator::HeadingNoise::Off);
    EXPECT_EQ(quiet.UniformReal(), 0.5);
}

TEST(RandomGenerator, ManyRealsAtOnceAreTheSingleDrawsInTurn) {
    for (const auto noise :
         {RandomGenerator::HeadingNoise::On, RandomGenerator::HeadingNoise::Off}) {
        RandomGenerator one(9, noise), many(9, noise);
        std::vector<double> drawn(1000);
        many.UniformReals(drawn);
        for (std::size_t k = 0; k < drawn.size(); ++k) {
            EXPECT_EQ(drawn[k], one.UniformReal()) << "draw " << k;
        }
        EXPECT_TRUE(one == many);
    }
}

}  // namespace
}  // namespace vandro
