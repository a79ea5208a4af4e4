#pragma once
// Crowds of any size for the tests of the step at scale.

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "model/person_table.h"
#include "tests/support/table_builders.h"

namespace vandro::testing {

/// `count` persons scattered at random over a square of side `side` (world units) about the
/// origin: walkers with the default pedestrian's loops, heading anywhere and bound for a random
/// point of the square, and one in ten an obstacle. `side` sets the density: count / side^2
/// persons a square unit.
inline PersonTable ScatteredCrowd(int count, double side, std::uint64_t seed) {
    std::mt19937_64 engine(seed);
    std::uniform_real_distribution<double> along(-side / 2, side / 2);
    std::uniform_real_distribution<double> turn(-3.14159, 3.14159);
    auto at = [&] { return static_cast<float>(along(engine)); };
    PersonTable table(count);
    for (int i = 0; i < count; ++i) {
        const float x = at(), y = at();
        if (i % 10 == 9) {
            PlaceObstacle(table, i, x, y);
        } else {
            PlaceWalker(table, i, x, y, static_cast<float>(turn(engine)), at(), at());
        }
    }
    return table;
}

/// The side of a square that holds `count` persons at one person a `area` square units.
inline double SideFor(int count, double area) { return std::sqrt(count * area); }

/// A crowd of `count` at one person a 400 square units with Unused and Inactive persons among
/// the Active ones and positions a step must not trip on scattered through it: NaN, infinite,
/// huge, and both zeros.
inline PersonTable MixedCrowd(int count) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    PersonTable table = ScatteredCrowd(count, SideFor(count, 400.0), 16);
    const float odd[] = {kNaN, kInf, -kInf, 1e30f, -3e38f, 3e38f, -0.0f, 0.0f};
    for (int i = 0; i + 1 < count; i += 997) {
        table[i].PosX = odd[(i / 997) % 8];
        table[i + 1].PosY = odd[(i / 997 + 3) % 8];
    }
    for (int i = 5; i < count; i += 7) table[i].Activity = Activity::Unused;
    for (int i = 3; i < count; i += 11) table[i].Activity = Activity::Inactive;
    return table;
}

}  // namespace vandro::testing
