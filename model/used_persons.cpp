#include "model/used_persons.h"

#include <tbb/parallel_for.h>

namespace vandro::steer {
namespace {

// Persons a block of a listing in blocks: enough to outweigh handing a block to a thread.
constexpr int kRefillBlock = 4096;

}  // namespace

void UsedPersons::Refill(const PersonTable& table, bool parallel) {
    if (parallel && table.Count() >= 2 * kRefillBlock) {
        RefillInBlocks(table);
    } else {
        RefillInOrder(table);
    }
}

void UsedPersons::RefillInOrder(const PersonTable& table) {
    const int n = table.Count();
    count = 0;
    slotOf.assign(static_cast<std::size_t>(n), -1);
    active.clear();
    x.clear();
    y.clear();
    x.reserve(static_cast<std::size_t>(WholeBlocks(n)));
    y.reserve(static_cast<std::size_t>(WholeBlocks(n)));
    for (int i = 0; i < n; ++i) {
        const PersonRecord& p = table[i];
        const std::int16_t activity = p.Activity;
        if (activity == Activity::Unused) continue;
        if (activity == Activity::Active) active.push_back(i);
        slotOf[static_cast<std::size_t>(i)] = count;
        x.push_back(p.PosX);
        y.push_back(p.PosY);
        ++count;
    }
    x.resize(static_cast<std::size_t>(WholeBlocks(count)), 0.0f);
    y.resize(static_cast<std::size_t>(WholeBlocks(count)), 0.0f);
}

// Two passes over the blocks, each block on any thread: each block lists its own persons from
// its own start, as the listing in order would from slot 0; then, with the counts of the
// blocks before it known, moves them to their slots. The result is the listing in order.
void UsedPersons::RefillInBlocks(const PersonTable& table) {
    const int n = table.Count();
    const int blockCount = (n + kRefillBlock - 1) / kRefillBlock;
    const auto size = static_cast<std::size_t>(n);
    slotOf.resize(size);
    blocks_.x.resize(size);
    blocks_.y.resize(size);
    blocks_.active.resize(size);
    blocks_.listed.resize(static_cast<std::size_t>(blockCount));
    blocks_.activeCount.resize(static_cast<std::size_t>(blockCount));
    const auto firstOf = [](int block) { return block * kRefillBlock; };
    const auto endOf = [n](int block) { return std::min(n, (block + 1) * kRefillBlock); };

    tbb::parallel_for(0, blockCount, [&](int block) {
        const int first = firstOf(block);
        std::int32_t listed = 0, activeCount = 0;
        for (int i = first; i < endOf(block); ++i) {
            const PersonRecord& p = table[i];
            const std::int16_t activity = p.Activity;
            if (activity == Activity::Unused) {
                slotOf[static_cast<std::size_t>(i)] = -1;
                continue;
            }
            if (activity == Activity::Active) blocks_.active[first + activeCount++] = i;
            slotOf[static_cast<std::size_t>(i)] = listed;
            blocks_.x[first + listed] = p.PosX;
            blocks_.y[first + listed] = p.PosY;
            ++listed;
        }
        blocks_.listed[block] = listed;
        blocks_.activeCount[block] = activeCount;
    });

    // Each block's first slot and first place in `active`: the counts of the blocks before it.
    std::vector<std::int32_t>& firstSlot = blocks_.listed;
    std::vector<std::int32_t>& firstActive = blocks_.activeCount;
    std::int32_t listed = 0, activeCount = 0;
    for (int block = 0; block < blockCount; ++block) {
        listed += std::exchange(firstSlot[block], listed);
        activeCount += std::exchange(firstActive[block], activeCount);
    }
    count = listed;
    x.resize(static_cast<std::size_t>(WholeBlocks(count)));
    y.resize(static_cast<std::size_t>(WholeBlocks(count)));
    active.resize(static_cast<std::size_t>(activeCount));

    tbb::parallel_for(0, blockCount, [&](int block) {
        const int first = firstOf(block);
        const std::int32_t slot = firstSlot[block];
        const std::int32_t blockEnd = block + 1 < blockCount ? firstSlot[block + 1] : count;
        const std::int32_t activeEnd =
            block + 1 < blockCount ? firstActive[block + 1] : activeCount;
        std::copy(blocks_.x.begin() + first, blocks_.x.begin() + first + (blockEnd - slot),
                  x.begin() + slot);
        std::copy(blocks_.y.begin() + first, blocks_.y.begin() + first + (blockEnd - slot),
                  y.begin() + slot);
        std::copy(blocks_.active.begin() + first,
                  blocks_.active.begin() + first + (activeEnd - firstActive[block]),
                  active.begin() + firstActive[block]);
        for (int i = first; i < endOf(block); ++i) {
            std::int32_t& listedAt = slotOf[static_cast<std::size_t>(i)];
            if (listedAt >= 0) listedAt += slot;
        }
    });
    // Zeros past the count, up to whole blocks of the kernels' width.
    std::fill(x.begin() + count, x.end(), 0.0f);
    std::fill(y.begin() + count, y.end(), 0.0f);
}

}  // namespace vandro::steer
