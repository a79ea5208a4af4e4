// The listing of the used persons and the grid over them, made on many threads: the same, value
// for value and in the same order, as made in order on one.

#include "model/neighbour_grid.h"

#include <gtest/gtest.h>

#include <bit>
#include <string>
#include <vector>

#include "model/used_persons.h"
#include "tests/support/crowds.h"

namespace vandro {
namespace {

using steer::Found;
using steer::GapTest;
using steer::NeighbourGrid;
using steer::UsedPersons;

// The bits of each position, so that NaNs and the sign of zero count.
std::vector<std::uint32_t> BitsOf(const steer::AlignedVector<float>& values) {
    std::vector<std::uint32_t> bits;
    for (const float value : values) bits.push_back(std::bit_cast<std::uint32_t>(value));
    return bits;
}

// The slots that the grid gives to the person in slot `self`, in the grid's order.
std::vector<std::int32_t> FoundBy(const NeighbourGrid& grid, const UsedPersons& used, int self,
                                  const GapTest& test) {
    Found found;
    grid.Collect(used, used.x[self], used.y[self], self, test, steer::FilterRunPortable, found);
    grid.SlotsOfEntries(found);
    return {found.slot.data(), found.slot.data() + found.count};
}

TEST(NeighbourGrid, MadeOnThreadsTheListingAndTheGridAreThoseMadeInOrder) {
    const struct {
        std::string name;
        PersonTable table;
    } cases[] = {
        {"mixed", testing::MixedCrowd(30000)},
        {"dense", testing::ScatteredCrowd(20000, testing::SideFor(20000, 25.0), 3)},
        {"on a line",
         [] {
             PersonTable table = testing::ScatteredCrowd(20000, 4000.0, 4);
             for (PersonRecord& p : table) p.PosY = 0.0f;
             return table;
         }()},
    };
    const GapTest test(50.0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        UsedPersons inOrder, onThreads;
        inOrder.Refill(c.table);
        for (int frame = 0; frame < 2; ++frame) {  // the second reuses the first's memory
            onThreads.Refill(c.table, true);
            EXPECT_EQ(onThreads.count, inOrder.count);
            EXPECT_EQ(BitsOf(onThreads.x), BitsOf(inOrder.x));
            EXPECT_EQ(BitsOf(onThreads.y), BitsOf(inOrder.y));
            EXPECT_EQ(onThreads.slotOf, inOrder.slotOf);
            EXPECT_EQ(onThreads.active, inOrder.active);
        }

        NeighbourGrid one, many;
        ASSERT_TRUE(one.Build(inOrder, 50.0));
        ASSERT_TRUE(many.Build(inOrder, 50.0, true));
        EXPECT_EQ(many.MostNear(), one.MostNear());
        for (int self = 0; self < inOrder.count; self += 37) {
            if (!std::isfinite(inOrder.x[self]) || !std::isfinite(inOrder.y[self])) continue;
            ASSERT_EQ(FoundBy(many, inOrder, self, test), FoundBy(one, inOrder, self, test))
                << "slot " << self;
        }
    }
}

}  // namespace
}  // namespace vandro
