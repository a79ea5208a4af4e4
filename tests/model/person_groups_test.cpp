/*
 * Places groups of persons into a PersonTable with PlaceGroup and reads the records back. A grid
 * is checked against positions worked out by hand, headings against atan2, and random places by
 * their bounds, their mean and the exact bits of person 0. PlaceGroup writes only the records of
 * its group, so the tests also look at the neighbours and place a second time over the same
 * persons.
 */
#include "model/person_groups.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <type_traits>
#include <variant>

#include "tests/support/table_builders.h"

namespace vandro {
namespace {

using testing::Bits;

// Returned by value, so the record outlives the local one-person table that DefaultScene fills.
PersonRecord Walker() {
    PersonTable pattern(1);
    DefaultScene(pattern);
    return pattern[0];
}

TEST(PersonGroups, AGridFillsItsRowsFromTheFirstCornerAndEveryPersonIsTheTemplate) {
    PersonTable table(10);
    PersonGroup group;
    group.person = Walker();
    group.seekTarget = 2;
    group.first = 3;
    group.count = 5;
    // Corner, column step, row step and two columns. Person k stands at column k % 2, row k / 2: k
    // = 4 gives x = -100 and y = 50 - 2 * 20 = 10, leaving the last row half full.
    group.place = GridPlace{-100.0, 50.0, 10.0, -20.0, 2};
    group.destination = {GroupDestination::Rule::FromStart, {300.0, 0.0}};
    PlaceGroup(table, group);
    const float expected[][2] = {{-100, 50}, {-90, 50}, {-100, 30}, {-90, 30}, {-100, 10}};
    for (int k = 0; k < 5; ++k) {
        const PersonRecord& p = table[3 + k];
        SCOPED_TRACE(k);
        EXPECT_EQ(p.InitX, expected[k][0]);
        EXPECT_EQ(p.InitY, expected[k][1]);
        EXPECT_EQ(p.PosX, p.InitX);
        EXPECT_EQ(p.PosY, p.InitY);
        EXPECT_EQ(p.DestX, p.InitX + 300.0f);
        EXPECT_EQ(p.DestY, p.InitY);
        EXPECT_EQ(p.AvoidProx.G, group.person.AvoidProx.G);
        EXPECT_EQ(p.Activity, Activity::Active);
        EXPECT_EQ(SeekTarget(table, 3 + k), 2);
    }
    // The group fills indices 3 to 7, so 2 and 8 are the records just outside it.
    EXPECT_EQ(table[2].Activity, Activity::Inactive);  // untouched
    EXPECT_EQ(table[8].Activity, Activity::Inactive);
}

TEST(PersonGroups, HeadingsPointAtAPointOrAtEachOnesDestination) {
    PersonTable table(2);
    PersonGroup group;
    group.count = 2;
    group.place = GridPlace{0.0, 0.0, 0.0, 10.0, 1};  // (0, 0) and (0, 10)
    group.heading = {GroupHeading::Rule::ToPoint, {0.0, 10.0}};
    PlaceGroup(table, group);
    EXPECT_EQ(table[0].InitDir, static_cast<float>(std::atan2(1.0, 0.0)));
    EXPECT_EQ(table[0].Heading, table[0].InitDir);
    EXPECT_EQ(table[1].InitDir, 0.0f);  // a point on the very spot has bearing 0

    group.heading.rule = GroupHeading::Rule::ToDestination;
    group.destination = {GroupDestination::Rule::AtPoint, {-5.0, 0.0}};
    PlaceGroup(table, group);
    EXPECT_EQ(table[0].DestX, -5.0f);
    // The sign of the zero matters: atan2(0.0, -5.0) is plus pi, while a y difference of -0.0
    // would give minus pi.
    EXPECT_EQ(table[0].InitDir, static_cast<float>(std::atan2(0.0, -5.0)));
    EXPECT_EQ(table[1].InitDir, static_cast<float>(std::atan2(-10.0, -5.0)));
}

// The draws are the generator's 32-bit words, scaled: the same seed gives the same persons on
// every host. The first person's place is held to its bits, so that a change of the order of
// the draws shows.
TEST(PersonGroups, RandomPlacesLieInsideTheirShapeAndFollowTheSeed) {
    struct Case {
        GroupPlace place;
        std::uint32_t firstX, firstY;  ///< person 0's bits
    };
    const Case cases[] = {
        {RectanglePlace{-200.0, -100.0, 200.0, 300.0, 7}, 3268507448u, 1102146266u},
        {CirclePlace{50.0, -50.0, 80.0, 7}, 1090631092u, 3265413661u},
    };
    for (const Case& c : cases) {
        PersonTable table(2000);
        PersonGroup group;
        group.count = 2000;
        group.place = c.place;
        PlaceGroup(table, group);
        PersonTable again(2000);
        PlaceGroup(again, group);
        EXPECT_TRUE(testing::SameBytes(table, again));
        // A grid has no seed, so the constexpr test drops the increment for it; without that the
        // generic lambda would not compile.
        std::visit(
            [](auto& place) {
                if constexpr (!std::is_same_v<std::decay_t<decltype(place)>, GridPlace>)
                    ++place.seed;
            },
            group.place);
        PlaceGroup(again, group);
        EXPECT_FALSE(testing::SameBytes(table, again));
        double meanX = 0.0;
        for (const PersonRecord& p : table) {
            if (std::holds_alternative<RectanglePlace>(c.place)) {
                EXPECT_TRUE(p.InitX >= -200.0f && p.InitX <= 200.0f && p.InitY >= -100.0f &&
                            p.InitY <= 300.0f);
            } else {
                // Positions are stored as floats, so a point near the rim may round to slightly
                // outside the radius.
                EXPECT_LE(std::hypot(p.InitX - 50.0, p.InitY + 50.0), 80.0 + 1e-4);
            }
            meanX += p.InitX / 2000.0;
        }
        const double centreX = std::holds_alternative<RectanglePlace>(c.place) ? 0.0 : 50.0;
        // For the rectangle, 400 wide, the mean of 2000 draws has a standard deviation of about
        // 115 / 44.7 = 2.6, so 8 is some three deviations. The seeds are fixed, so the outcome
        // does not vary between runs.
        EXPECT_NEAR(meanX, centreX, 8.0);  // uniform: the mean is near the centre
        EXPECT_EQ(Bits(table[0].InitX), c.firstX);
        EXPECT_EQ(Bits(table[0].InitY), c.firstY);
    }
}

}  // namespace
}  // namespace vandro
