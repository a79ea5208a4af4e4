/*
 * Checks that a reset returns a walker to its stored start, scatters obstacles over whole-numbered
 * places and leaves Unused records alone, with the outcome fixed by the seed.
 */
#include "model/scene_reset.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "tests/support/table_builders.h"

namespace vandro {
namespace {

TEST(ResetPersons, ActivePersonsGoToTheirStartAndObstaclesAreScattered) {
    PersonTable table = testing::UnusedTable();
    PersonRecord& walker = testing::PlaceWalker(table, 0, -10, 20, 0.5f);
    walker.PosX = 99;
    walker.Heading = 3;
    // Starts at 1000, outside the scatter's bounds, so an obstacle the reset missed would fail
    // below.
    for (int i = 1; i < 200; ++i) testing::PlaceObstacle(table, i, 1000, 1000).Heading = 0.75f;
    PersonRecord& unused = table[255];
    unused.PosX = 5;

    RandomGenerator random(7);
    ResetPersons(table, random);

    EXPECT_EQ(walker.PosX, -10.0f);
    EXPECT_EQ(walker.PosY, 20.0f);
    EXPECT_EQ(walker.Heading, 0.5f);
    for (int i = 1; i < 200; ++i) {
        const PersonRecord& o = table[i];
        EXPECT_TRUE(o.InitX >= -300 && o.InitX <= 299 && o.InitX == std::floor(o.InitX));
        EXPECT_TRUE(o.InitY >= -250 && o.InitY <= 249 && o.InitY == std::floor(o.InitY));
        EXPECT_EQ(o.PosX, o.InitX);
        EXPECT_EQ(o.PosY, o.InitY);
        EXPECT_EQ(o.Heading, 0.75f);
    }
    EXPECT_EQ(unused.PosX, 5.0f);

    // The copy's obstacles are already scattered, so equal bytes also show that the new places do
    // not depend on the old ones.
    PersonTable again = table;
    RandomGenerator same(7);
    ResetPersons(again, same);
    EXPECT_TRUE(testing::SameBytes(again, table));  // a seed fixes the scatter
}

}  // namespace
}  // namespace vandro
