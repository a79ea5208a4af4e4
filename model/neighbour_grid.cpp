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

void NeighbourGrid::Collect(const UsedPersons& used, float px, float py, int self,
                            const GapTest& test, std::vector<std::int32_t>& slots) const {
    const Cell at = CellOf(px, py);
    const int left = std::max(at.x - 1, 0), right = std::min(at.x + 1, columns_ - 1);
    const int bottom = std::max(at.y - 1, 0), top = std::min(at.y + 1, rows_ - 1);
    const float* const entryX = entryX_.data();
    const float* const entryY = entryY_.data();
    const std::int32_t* const entrySlot = entrySlot_.data();
    for (int row = bottom; row <= top; ++row) {
        // The three cells of a row are one run of entries.
        const int first = IndexOf({left, row}), last = IndexOf({right, row});
        const int begin = cellStart_[first], end = cellStart_[last + 1];
        const std::size_t had = slots.size();
        if (slots.capacity() < had + static_cast<std::size_t>(end - begin)) {
            slots.reserve(2 * (had + static_cast<std::size_t>(end - begin)));
        }
        slots.resize(had + static_cast<std::size_t>(end - begin));
        // Every entry is written, and the next one overwrites it unless it was taken: no
        // branch on a test taken about one time in three. The few pairs too near the range to
        // be sure of are decided afterwards (the slots' order does not matter here).
        std::int32_t* out = slots.data() + had;
        int unsure = 0;
        for (int e = begin; e < end; ++e) {
            const std::int32_t s = entrySlot[e];
            const double d2 = GapTest::SquaredDistance(px, py, entryX[e], entryY[e]);
            *out = s;
            out += static_cast<int>(s != self) & static_cast<int>(test.SurelyIn(d2));
            unsure |= static_cast<int>(test.Unsure(d2));
        }
        slots.resize(static_cast<std::size_t>(out - slots.data()));
        if (unsure) [[unlikely]] {
            for (int e = begin; e < end; ++e) {
                const double d2 = GapTest::SquaredDistance(px, py, entryX[e], entryY[e]);
                if (entrySlot[e] != self && test.Unsure(d2) && test.WithinExactly(d2)) {
                    slots.push_back(entrySlot[e]);
                }
            }
        }
        for (int cell = first; cell <= last; ++cell) {
            for (int s = chainHead_[cell]; s >= 0; s = chainNext_[s]) {
                if (s != self && test.Within(px, py, used.x[s], used.y[s])) slots.push_back(s);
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
