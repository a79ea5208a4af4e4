// The listing of the used persons and the grid over them, made on many threads: the same, value
// for value and in the same order, as made in order on one.

#include "model/neighbour_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>
#include <vector>

#include "model/used_persons.h"
#include "tests/support/crowds.h"
#include "tests/support/step_comparison.h"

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
                                  const GapTest& test,
                                  steer::RunFilter filter = steer::FilterRunPortable) {
    Found found;
    grid.Collect(used, used.x[self], used.y[self], self, test, filter, found);
    grid.SlotsOfEntries(found);
    return {found.slot.data(), found.slot.data() + found.count};
}

// The slots of everybody but `self` that the reference's test takes, in slot order.
std::vector<std::int32_t> WithinOf(const UsedPersons& used, int self, const GapTest& test) {
    std::vector<std::int32_t> slots;
    for (int s = 0; s < used.count; ++s) {
        if (s != self && test.Within(used.x[self], used.y[self], used.x[s], used.y[s])) {
            slots.push_back(s);
        }
    }
    return slots;
}

// Persons on a square lattice whose spacing is the centre distance at the range, each moved by
// up to `ulps` units in the last place: nearly every pair of neighbours lies at the range's
// edge, on one side of it or the other.
PersonTable AtTheEdge(double range, float origin, int ulps) {
    PersonTable table = testing::ScatteredCrowd(900, 1.0, 17);
    const auto spacing = static_cast<float>(range + 2.0 * kPersonRadius);
    for (int i = 0; i < table.Count(); ++i) {
        const auto nudge = [&](float v, int k) {
            for (int step = (i * 7 + k) % (2 * ulps + 1) - ulps; step != 0;
                 step += step > 0 ? -1 : 1) {
                v = std::nextafter(v, step > 0 ? INFINITY : -INFINITY);
            }
            return v;
        };
        table[i].PosX = nudge(origin + spacing * static_cast<float>(i % 30), 0);
        table[i].PosY = nudge(origin + spacing * static_cast<float>(i / 30), 1);
    }
    return table;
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

// Each kernel's search through the grid, which decides most pairs in single precision, takes
// exactly the others that the reference's test takes, however near the range's edge they stand.
TEST(NeighbourGrid, FindsExactlyThoseTheReferenceTakes) {
    const struct {
        std::string name;
        PersonTable table;
        double range;
    } cases[] = {
        {"a crowd", testing::ScatteredCrowd(3000, testing::SideFor(3000, 400.0), 5), 50.0},
        {"at the edge", AtTheEdge(50.0, 0.0f, 3), 50.0},
        {"at the edge far out", AtTheEdge(50.0, 3e6f, 2), 50.0},
        {"at the edge of a huge range", AtTheEdge(1e18, 0.0f, 2), 1e18},
    };
    for (const auto& c : cases) {
        UsedPersons used;
        used.Refill(c.table);
        NeighbourGrid grid;
        ASSERT_TRUE(grid.Build(used, c.range)) << c.name;
        const GapTest test(c.range);
        for (const ScanKernel kernel : testing::AvailableKernels()) {
            SCOPED_TRACE(c.name + ", " + testing::KernelName(kernel));
            const steer::RunFilter filter = steer::CandidateSearchOf(kernel).filter;
            int taken = 0;
            for (int self = 0; self < used.count; ++self) {
                std::vector<std::int32_t> found = FoundBy(grid, used, self, test, filter);
                std::sort(found.begin(), found.end());
                const std::vector<std::int32_t> within = WithinOf(used, self, test);
                ASSERT_EQ(found, within) << "slot " << self;
                taken += static_cast<int>(within.size());
            }
            EXPECT_GT(taken, used.count / 2) << "the case takes too few pairs to show anything";
        }
    }
}

}  // namespace
}  // namespace vandro
