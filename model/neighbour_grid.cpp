#include "model/neighbour_grid.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_reduce.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace vandro::steer {
namespace {

// Why three cells by three hold everybody a person may scan. A cell's side s is the centre
// distance at the range, reach = range + 2 radii, times (1 + 2^-16) or more. A person's column
// is floor((x - x0) / s) computed in double, clamped to the grid: each step of it is monotonic
// in x, so two persons two or more columns apart have t = (x - x0) / s differing by more than 1,
// and as t stays within the grid's columns (at most 2^25) its roundings make that an x
// difference above s (1 - 2^-26). The reference's dx, that difference rounded in double and
// then in single, is then above reach (1 + 2^-17), so is its distance, and the gap, that less
// two radii with two roundings of 2^-53 of it, lies above the range. So for rows.
constexpr double kCellMargin = 1.0 + 0x1p-16;

// A grid of more cells than this many a listed person is coarsened: its cells hold more persons,
// and are still wide enough.
constexpr double kCellsPerPerson = 2.0;
constexpr double kFewestCells = 64.0;

constexpr float kGone = std::numeric_limits<float>::infinity();  // an entry whose person left

// Persons a grid over fewer is built on one thread; and slots a thread takes at once.
constexpr int kFewestForThreads = 8192;
constexpr int kSlotsAtOnce = 4096;

bool Finite(float x, float y) { return std::isfinite(x) && std::isfinite(y); }

// The box of the finite positions of some slots; empty (min above max) when there are none.
struct Bounds {
    float minX = kGone, minY = kGone, maxX = -kGone, maxY = -kGone;

    void Take(float x, float y) {
        if (!Finite(x, y)) return;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    void Take(const Bounds& other) {
        minX = std::min(minX, other.minX), maxX = std::max(maxX, other.maxX);
        minY = std::min(minY, other.minY), maxY = std::max(maxY, other.maxY);
    }
    // Of -0 and +0 the one met first is kept; +0 for both makes the box the same in any order.
    void WithoutNegativeZeros() { minX += 0.0f, minY += 0.0f, maxX += 0.0f, maxY += 0.0f; }
};

Bounds BoundsOf(const UsedPersons& used, bool parallel) {
    Bounds box;
    if (!parallel) {
        for (int s = 0; s < used.count; ++s) box.Take(used.x[s], used.y[s]);
    } else {
        box = tbb::parallel_reduce(
            tbb::blocked_range<int>(0, used.count, kSlotsAtOnce), Bounds{},
            [&](const tbb::blocked_range<int>& slots, Bounds part) {
                for (int s = slots.begin(); s < slots.end(); ++s) part.Take(used.x[s], used.y[s]);
                return part;
            },
            [](Bounds a, const Bounds& b) {
                a.Take(b);
                return a;
            });
    }
    box.WithoutNegativeZeros();
    return box;
}

// The largest float at most v (v at least 0), and the smallest float at least v, infinite above
// the floats' range.
float FloatAtMost(double v) {
    if (!(v < std::numeric_limits<float>::max())) return std::numeric_limits<float>::max();
    const auto f = static_cast<float>(v);
    return static_cast<double>(f) > v ? std::nextafter(f, 0.0f) : f;
}
float FloatAtLeast(double v) {
    if (!(v <= std::numeric_limits<float>::max())) return std::numeric_limits<float>::infinity();
    const auto f = static_cast<float>(v);
    return static_cast<double>(f) < v ? std::nextafter(f, std::numeric_limits<float>::infinity())
                                      : f;
}

}  // namespace

GapTest::GapTest(double range) : range_(range) {
    const double reach = range + 2.0 * kPersonRadius;  // the centre distance at the range
    // d^2 below `sureIn` gives, through the reference's sqrt and two subtractions, a gap at
    // least reach * 2^-32 below the range; d^2 above `sureOut` one as far above it. Each of
    // those roundings, and those of reach and these bounds, is within 2^-52 relatively.
    sureIn_ = reach * reach * (1.0 - 0x1p-30);
    sureOut_ = reach * reach * (1.0 + 0x1p-30);
    // In single precision: dx and dy are the reference's, and fma(dx, dx, dy * dy) rounds twice,
    // by 2^-24 of it each, so it lies within 2^-22 of the exact sum (and within 2^-148 of it
    // where the values are subnormal, far below these margins), as the reference's double lies
    // within 2^-53. One below a float at most sureIn (1 - 2^-20) is then below sureIn, one
    // above a float at least sureOut (1 + 2^-20) above sureOut. Beyond the floats' range every
    // value is left to the double test: the bound out is infinite.
    singleIn_ = FloatAtMost(sureIn_ * (1.0 - 0x1p-20));
    singleOut_ = FloatAtLeast(sureOut_ * (1.0 + 0x1p-20));
}

bool NeighbourGrid::Build(const UsedPersons& used, double range, bool parallel) {
    parallel = parallel && used.count >= kFewestForThreads;
    const Bounds box = BoundsOf(used, parallel);
    if (!(box.minX <= box.maxX)) return false;  // nobody stands anywhere

    const double spanX = static_cast<double>(box.maxX) - box.minX;
    const double spanY = static_cast<double>(box.maxY) - box.minY;
    const double mostCells = std::max(kFewestCells, kCellsPerPerson * used.count);
    double side = (range + 2.0 * kPersonRadius) * kCellMargin;
    double columns = 0.0, rows = 0.0;
    for (;;) {
        columns = std::floor(spanX / side) + 1.0;
        rows = std::floor(spanY / side) + 1.0;
        if (columns * rows <= mostCells) break;
        side *= std::max(1.25, std::sqrt(columns * rows / mostCells));
    }
    if (columns <= 3.0 && rows <= 3.0) return false;

    originX_ = box.minX;
    originY_ = box.minY;
    perUnit_ = 1.0 / side;
    columns_ = static_cast<int>(columns);
    rows_ = static_cast<int>(rows);
    const auto cells = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
    const auto slots = static_cast<std::size_t>(used.count);

    // Room for the most cells and entries a grid over these persons can have, so that the grid
    // of a later frame, over the same persons standing elsewhere, allocates nothing.
    cellStart_.reserve(static_cast<std::size_t>(mostCells) + 1);
    chainHead_.reserve(static_cast<std::size_t>(mostCells));
    entryX_.reserve(slots);
    entryY_.reserve(slots);
    entrySlot_.reserve(slots);

    if (parallel) {
        SortInParallel(used, cells);
    } else {
        SortInOrder(used, cells);
    }
    chainHead_.assign(cells, -1);
    return true;
}

int NeighbourGrid::CellIndexOf(float x, float y) const {
    return Finite(x, y) ? IndexOf(CellOf(x, y)) : -1;
}

void NeighbourGrid::StartCells(const UsedPersons& used, std::size_t cells) {
    int fullest = 0;
    for (std::size_t c = 0; c < cells; ++c) {
        fullest = std::max(fullest, cellStart_[c + 1]);
        cellStart_[c + 1] += cellStart_[c];
    }
    mostNear_ = std::min(9 * fullest, used.count);
    const auto entries = static_cast<std::size_t>(cellStart_[cells]);
    entryX_.resize(entries);
    entryY_.resize(entries);
    entrySlot_.resize(entries);
}

void NeighbourGrid::SortInOrder(const UsedPersons& used, std::size_t cells) {
    const auto slots = static_cast<std::size_t>(used.count);
    cellOf_.assign(slots, -1);
    entryOf_.assign(slots, -1);
    chainNext_.assign(slots, -1);
    cellStart_.assign(cells + 1, 0);
    for (int s = 0; s < used.count; ++s) {
        const int cell = CellIndexOf(used.x[s], used.y[s]);
        cellOf_[s] = cell;
        if (cell >= 0) ++cellStart_[static_cast<std::size_t>(cell) + 1];
    }
    StartCells(used, cells);
    std::vector<std::int32_t>& next = chainHead_;  // each cell's next entry, for the fill
    next.assign(cellStart_.begin(), cellStart_.end() - 1);
    for (int s = 0; s < used.count; ++s) {
        const int cell = cellOf_[s];
        if (cell < 0) continue;
        const int e = next[static_cast<std::size_t>(cell)]++;
        entryX_[e] = used.x[s];
        entryY_[e] = used.y[s];
        entrySlot_[e] = s;
        entryOf_[s] = e;
    }
}

// The counting sort on many threads, in two rounds. The cells are split into runs of cells,
// more runs than threads. First each block of slots, on any thread, takes its slots' cells and
// counts its slots of each run; from those counts each block places its slots in
// `slotsByRun_`, so that each run's slots lie together in slot order. Then each run, on any
// thread, counts, starts and fills its own cells from its own slots. Each cell's entries come
// in slot order, as `SortInOrder` places them, and no two threads write the same value.
void NeighbourGrid::SortInParallel(const UsedPersons& used, std::size_t cells) {
    const int count = used.count;
    const auto slots = static_cast<std::size_t>(count);
    cellOf_.resize(slots);
    entryOf_.resize(slots);
    chainNext_.resize(slots);
    slotsByRun_.resize(slots);
    const auto runs = std::min<std::size_t>(
        cells, 4 * static_cast<std::size_t>(tbb::this_task_arena::max_concurrency()));
    const int blocks = (count + kSlotsAtOnce - 1) / kSlotsAtOnce;
    runPlaces_.assign(static_cast<std::size_t>(blocks) * runs, 0);
    const auto runOf = [&](int cell) { return static_cast<std::size_t>(cell) * runs / cells; };
    const auto firstCellOf = [&](std::size_t run) { return (run * cells + runs - 1) / runs; };
    const auto placesOf = [&](int block) { return runPlaces_.data() + block * runs; };
    const auto forBlocks = [&](const auto& body) {
        tbb::parallel_for(0, blocks, [&](int block) {
            const int end = std::min(count, (block + 1) * kSlotsAtOnce);
            body(block, block * kSlotsAtOnce, end);
        });
    };

    forBlocks([&](int block, int first, int end) {
        std::int32_t* const counts = placesOf(block);
        for (int s = first; s < end; ++s) {
            const int cell = CellIndexOf(used.x[s], used.y[s]);
            cellOf_[s] = cell;
            entryOf_[s] = -1;
            chainNext_[s] = -1;
            if (cell >= 0) ++counts[runOf(cell)];
        }
    });
    // Each run's slots start after those of the runs before it, each block's after those of
    // the blocks before it.
    std::vector<std::int32_t>& runStart = runStart_;
    runStart.resize(runs + 1);
    std::int32_t placed = 0;
    for (std::size_t run = 0; run < runs; ++run) {
        runStart[run] = placed;
        for (int block = 0; block < blocks; ++block) {
            placed += std::exchange(placesOf(block)[run], placed);
        }
    }
    runStart[runs] = placed;
    forBlocks([&](int block, int first, int end) {
        std::int32_t* const places = placesOf(block);
        for (int s = first; s < end; ++s) {
            if (cellOf_[s] >= 0) slotsByRun_[places[runOf(cellOf_[s])]++] = s;
        }
    });

    const auto entries = static_cast<std::size_t>(placed);
    entryX_.resize(entries);
    entryY_.resize(entries);
    entrySlot_.resize(entries);
    cellStart_.resize(cells + 1);
    cellStart_[cells] = placed;
    std::vector<std::int32_t>& next = chainHead_;  // each cell's count, then its next entry
    next.assign(cells, 0);
    const int fullest = tbb::parallel_reduce(
        tbb::blocked_range<std::size_t>(0, runs, 1), 0,
        [&](const tbb::blocked_range<std::size_t>& some, int most) {
            for (std::size_t run = some.begin(); run < some.end(); ++run) {
                const std::int32_t* const first = slotsByRun_.data() + runStart[run];
                const std::int32_t* const end = slotsByRun_.data() + runStart[run + 1];
                for (const std::int32_t* s = first; s < end; ++s) ++next[cellOf_[*s]];
                std::int32_t entry = runStart[run];
                for (std::size_t c = firstCellOf(run); c < firstCellOf(run + 1); ++c) {
                    most = std::max(most, next[c]);
                    cellStart_[c] = entry;
                    entry += std::exchange(next[c], entry);
                }
                for (const std::int32_t* s = first; s < end; ++s) {
                    const int e = next[cellOf_[*s]]++;
                    entryX_[e] = used.x[*s];
                    entryY_[e] = used.y[*s];
                    entrySlot_[e] = *s;
                    entryOf_[*s] = e;
                }
            }
            return most;
        },
        [](int a, int b) { return std::max(a, b); });
    mostNear_ = std::min(9 * fullest, count);
}

NeighbourGrid::Cell NeighbourGrid::CellOf(float x, float y) const {
    // Clamped before the conversion: positions outside the grid count in its edge cells.
    const auto along = [](double t, int count) {
        return t > 0.0 ? (t < count ? static_cast<int>(t) : count - 1) : 0;
    };
    return {along((x - originX_) * perUnit_, columns_), along((y - originY_) * perUnit_, rows_)};
}

int FilterRunPortable(const EntryRun& run, float px, float py, std::int32_t self, float in,
                      float out, std::int32_t* entry, float* x, float* y, bool& unsure) {
    // Every entry is written, and the next one overwrites it unless it was taken: no branch on
    // a test taken about one time in three.
    int taken = 0;
    int doubtful = 0;
    for (int e = 0; e < run.count; ++e) {
        const float d2 = GapTest::SquaredDistanceInSingle(px, py, run.x[e], run.y[e]);
        const std::int32_t number = run.first + e;
        entry[taken] = number;
        x[taken] = run.x[e];
        y[taken] = run.y[e];
        taken += static_cast<int>(number != self) & static_cast<int>(d2 < in);
        doubtful |= static_cast<int>(!(d2 < in)) & static_cast<int>(!(d2 > out));
    }
    unsure = doubtful != 0;
    return taken;
}

NeighbourGrid::Rows NeighbourGrid::RowsAround(float px, float py) const {
    const Cell at = CellOf(px, py);
    return {std::max(at.x - 1, 0), std::min(at.x + 1, columns_ - 1), std::max(at.y - 1, 0),
            std::min(at.y + 1, rows_ - 1)};
}

void NeighbourGrid::Collect(const UsedPersons& used, float px, float py, int self,
                            const GapTest& test, RunFilter filter, Found& found) const {
    const Rows rows = RowsAround(px, py);
    // The entries are taken by their numbers: their slots are read only if asked for.
    const std::int32_t selfEntry = entryOf_[static_cast<std::size_t>(self)];
    for (int row = rows.bottom; row <= rows.top; ++row) {
        // The three cells of a row are one run of entries.
        const int begin = cellStart_[IndexOf({rows.left, row})];
        const EntryRun run{entryX_.data() + begin, entryY_.data() + begin, begin,
                           cellStart_[IndexOf({rows.right, row}) + 1] - begin};
        found.Ensure(static_cast<std::size_t>(run.count + kFilterWritesPast));
        bool unsure = false;
        const int at = found.count;
        found.count +=
            filter(run, px, py, selfEntry, test.SingleIn(), test.SingleOut(),
                   found.slot.data() + at, found.x.data() + at, found.y.data() + at, unsure);
        // The few pairs too near the range to be sure of in single precision are decided in
        // double, and the reference's way where that is not sure either (the order of those
        // found does not matter here).
        if (unsure) [[unlikely]] {
            for (int e = 0; e < run.count; ++e) {
                const float d2 = GapTest::SquaredDistanceInSingle(px, py, run.x[e], run.y[e]);
                if (begin + e != selfEntry && test.UnsureInSingle(d2) &&
                    test.Within(px, py, run.x[e], run.y[e])) {
                    found.Add(begin + e, run.x[e], run.y[e]);
                }
            }
        }
    }
    found.entries = found.count;
    // Then those who moved into the cells since the build, by their slots.
    for (int row = rows.bottom; row <= rows.top; ++row) {
        for (int cell = IndexOf({rows.left, row}); cell <= IndexOf({rows.right, row}); ++cell) {
            for (int s = chainHead_[cell]; s >= 0; s = chainNext_[s]) {
                if (s != self && test.Within(px, py, used.x[s], used.y[s])) {
                    found.Add(s, used.x[s], used.y[s]);
                }
            }
        }
    }
}

void NeighbourGrid::SlotsOfEntries(Found& found) const {
    std::int32_t* const slots = found.slot.data();
    for (int k = 0; k < found.entries; ++k) slots[k] = entrySlot_[slots[k]];
    found.entries = 0;
}

void NeighbourGrid::Moved(int slot, float x, float y) {
    const bool finite = Finite(x, y);
    const int cell = finite ? IndexOf(CellOf(x, y)) : -1;
    const int e = entryOf_[slot];
    if (e >= 0 && cell == cellOf_[slot]) {  // still in its cell
        entryX_[e] = x;
        entryY_[e] = y;
        return;
    }
    if (e >= 0) {  // left its cell: its entry is never taken again
        entryX_[e] = kGone;
        entryY_[e] = kGone;
        entryOf_[slot] = -1;
    }
    cellOf_[slot] = cell;
    if (!finite) return;
    chainNext_[slot] = chainHead_[cell];
    chainHead_[cell] = slot;
}

}  // namespace vandro::steer
