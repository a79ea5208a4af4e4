#include "model/neighbour_grid.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

bool Finite(float x, float y) { return std::isfinite(x) && std::isfinite(y); }

}  // namespace

GapTest::GapTest(double range) : range_(range) {
    const double reach = range + 2.0 * kPersonRadius;  // the centre distance at the range
    // d^2 below `sureIn` gives, through the reference's sqrt and two subtractions, a gap at
    // least reach * 2^-32 below the range; d^2 above `sureOut` one as far above it. Each of
    // those roundings, and those of reach and these bounds, is within 2^-52 relatively.
    sureIn_ = reach * reach * (1.0 - 0x1p-30);
    sureOut_ = reach * reach * (1.0 + 0x1p-30);
}

bool NeighbourGrid::Build(const UsedPersons& used, double range) {
    float minX = kGone, minY = kGone, maxX = -kGone, maxY = -kGone;
    for (int s = 0; s < used.count; ++s) {
        const float x = used.x[s], y = used.y[s];
        if (!Finite(x, y)) continue;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    if (!(minX <= maxX)) return false;  // nobody stands anywhere

    const double spanX = static_cast<double>(maxX) - minX;
    const double spanY = static_cast<double>(maxY) - minY;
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

    originX_ = minX;
    originY_ = minY;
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

    // A counting sort of the slots by cell: the entries of each cell in slot order.
    cellOf_.assign(slots, -1);
    entryOf_.assign(slots, -1);
    chainNext_.assign(slots, -1);
    cellStart_.assign(cells + 1, 0);
    for (int s = 0; s < used.count; ++s) {
        if (!Finite(used.x[s], used.y[s])) continue;
        const int cell = IndexOf(CellOf(used.x[s], used.y[s]));
        cellOf_[s] = cell;
        ++cellStart_[static_cast<std::size_t>(cell) + 1];
    }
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
    chainHead_.assign(cells, -1);
    return true;
}

NeighbourGrid::Cell NeighbourGrid::CellOf(float x, float y) const {
    // Clamped before the conversion: positions outside the grid count in its edge cells.
    const auto along = [](double t, int count) {
        return t > 0.0 ? (t < count ? static_cast<int>(t) : count - 1) : 0;
    };
    return {along((x - originX_) * perUnit_, columns_), along((y - originY_) * perUnit_, rows_)};
}

int FilterRunPortable(const EntryRun& run, float px, float py, std::int32_t self, double sureIn,
                      double sureOut, std::int32_t* slot, float* x, float* y, bool& unsure) {
    // Every entry is written, and the next one overwrites it unless it was taken: no branch on
    // a test taken about one time in three.
    int taken = 0;
    int doubtful = 0;
    for (int e = 0; e < run.count; ++e) {
        const double d2 = GapTest::SquaredDistance(px, py, run.x[e], run.y[e]);
        slot[taken] = run.slot[e];
        x[taken] = run.x[e];
        y[taken] = run.y[e];
        taken += static_cast<int>(run.slot[e] != self) & static_cast<int>(d2 < sureIn);
        doubtful |= static_cast<int>(!(d2 < sureIn)) & static_cast<int>(!(d2 > sureOut));
    }
    unsure = doubtful != 0;
    return taken;
}

NeighbourGrid::Rows NeighbourGrid::RowsAround(float px, float py) const {
    const Cell at = CellOf(px, py);
    return {std::max(at.x - 1, 0), std::min(at.x + 1, columns_ - 1), std::max(at.y - 1, 0),
            std::min(at.y + 1, rows_ - 1)};
}

void NeighbourGrid::PrefetchCells(float px, float py) const {
    const Rows rows = RowsAround(px, py);
    for (int row = rows.bottom; row <= rows.top; ++row) {
        __builtin_prefetch(&cellStart_[IndexOf({rows.left, row})]);
    }
}

void NeighbourGrid::PrefetchEntries(float px, float py) const {
    constexpr int kLine = 16;  // entries of 4 bytes in a cache line
    const Rows rows = RowsAround(px, py);
    for (int row = rows.bottom; row <= rows.top; ++row) {
        const int begin = cellStart_[IndexOf({rows.left, row})];
        const int end = cellStart_[IndexOf({rows.right, row}) + 1];
        for (int e = begin; e < end; e += kLine) {
            __builtin_prefetch(&entryX_[e]);
            __builtin_prefetch(&entryY_[e]);
            __builtin_prefetch(&entrySlot_[e]);
        }
    }
}

void NeighbourGrid::Collect(const UsedPersons& used, float px, float py, int self,
                            const GapTest& test, RunFilter filter, Found& found) const {
    const Rows rows = RowsAround(px, py);
    for (int row = rows.bottom; row <= rows.top; ++row) {
        // The three cells of a row are one run of entries.
        const int first = IndexOf({rows.left, row}), last = IndexOf({rows.right, row});
        const int begin = cellStart_[first];
        const EntryRun run{entryX_.data() + begin, entryY_.data() + begin,
                           entrySlot_.data() + begin, cellStart_[last + 1] - begin};
        found.Ensure(static_cast<std::size_t>(run.count) + 8);
        bool unsure = false;
        const int at = found.count;
        found.count +=
            filter(run, px, py, self, test.SureIn(), test.SureOut(), found.slot.data() + at,
                   found.x.data() + at, found.y.data() + at, unsure);
        // The few pairs too near the range to be sure of are decided the reference's way (the
        // order of those found does not matter here).
        if (unsure) [[unlikely]] {
            for (int e = 0; e < run.count; ++e) {
                const double d2 = GapTest::SquaredDistance(px, py, run.x[e], run.y[e]);
                if (run.slot[e] != self && test.Unsure(d2) && test.WithinExactly(d2)) {
                    found.Add(run.slot[e], run.x[e], run.y[e]);
                }
            }
        }
        for (int cell = first; cell <= last; ++cell) {
            for (int s = chainHead_[cell]; s >= 0; s = chainNext_[s]) {
                if (s != self && test.Within(px, py, used.x[s], used.y[s])) {
                    found.Add(s, used.x[s], used.y[s]);
                }
            }
        }
    }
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
