#pragma once
// The benchmarks' crowds: default pedestrians in a grid 16 wide, 20 units apart, all bound for
// the default destination; and large crowds scattered at a given density.

#include <cmath>
#include <cstdint>
#include <random>

#include "model/person_table.h"

namespace vandro::bench {

/// `count` walkers (1 to 256) in persons 0 to count - 1; the others are Unused.
inline PersonTable Crowd(int count = kFilePersonCount) {
    PersonTable table{};
    DefaultScene(table);
    for (int i = 0; i < count; ++i) {
        table[i] = table[0];
        table[i].InitX = static_cast<float>(-450 + (i % 16) * 20);
        table[i].InitY = static_cast<float>(-150 + (i / 16) * 20);
    }
    return table;
}

/// A crowd of `count` Active walkers (any number) at one person a `area` square units: placed
/// at random over a square about the origin, heading anywhere, each bound for a random point
/// of the square, with the default pedestrian's loops.
inline PersonTable ScatteredCrowd(int count, double area, std::uint64_t seed = 1) {
    std::mt19937_64 engine(seed);
    const double side = std::sqrt(count * area);
    std::uniform_real_distribution<double> along(-side / 2, side / 2);
    std::uniform_real_distribution<double> turn(-3.14159, 3.14159);
    auto at = [&] { return static_cast<float>(along(engine)); };
    PersonTable pattern{};
    DefaultScene(pattern);
    PersonTable table(count);
    for (int i = 0; i < count; ++i) {
        PersonRecord& p = table[i];
        p = pattern[0];
        p.InitX = p.PosX = at();
        p.InitY = p.PosY = at();
        p.InitDir = p.Heading = static_cast<float>(turn(engine));
        p.DestX = at();
        p.DestY = at();
    }
    return table;
}

}  // namespace vandro::bench
