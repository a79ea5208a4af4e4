/*
 * Sorts wall pieces into a uniform grid of square cells, so that a box query reads a few cells
 * instead of every piece. Build copies the pieces, fixes the origin and cell side, and packs the
 * piece numbers of all cells into one array. Collect turns a box into cell ranges with the same
 * ColumnsOf and RowsOf that placed the pieces, then restores piece order. It reads what the last
 * Build left, so Build must run first and again when the pieces change.
 */
#include "model/wall_grid.h"

#include <algorithm>
#include <cmath>

namespace vandro::steer {
namespace {

// The most cells a grid has for n pieces: room enough that each cell holds few of them, few
// enough that a scene of walls far apart takes little memory.
std::int64_t MostCells(std::size_t pieces) {
    // 10 pieces would give 640, so 4096 holds; 100 pieces give 6400.
    return std::max<std::int64_t>(4096, 64 * static_cast<std::int64_t>(pieces));
}

bool SamePieces(std::span<const WallPiece> a, std::span<const WallPiece> b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const WallPiece& x, const WallPiece& y) {
                          return x.ax == y.ax && x.ay == y.ay && x.bx == y.bx && x.by == y.by &&
                                 x.segment == y.segment && x.image == y.image;
                      });
}

}  // namespace

void WallGrid::Build(std::span<const WallPiece> pieces, double cell) {
    // cell_ holds the side asked for, not the enlarged one, so a coarsened grid is still
    // recognised as unchanged.
    if (cell == cell_ && SamePieces(pieces, pieces_)) return;
    pieces_.assign(pieces.begin(), pieces.end());
    cell_ = cell;
    cellStart_.clear();
    entries_.clear();
    columns_ = rows_ = 0;
    if (pieces_.empty()) return;
    double left = INFINITY, bottom = INFINITY, right = -INFINITY, top = -INFINITY;
    for (const WallPiece& p : pieces_) {
        left = std::min({left, p.ax, p.bx});
        right = std::max({right, p.ax, p.bx});
        bottom = std::min({bottom, p.ay, p.by});
        top = std::max({top, p.ay, p.by});
    }
    // Cells a little larger than asked where the area would need too many.
    const double width = right - left, height = top - bottom;
    double side = cell;
    const double most = static_cast<double>(MostCells(pieces_.size()));
    // With 10 pieces over 10000 by 10000 and cell 10, 1001 * 1001 cells exceed 4096, so side
    // becomes 156.25 + 1 = 157.25, giving 64 by 64. The added 1 also keeps side above 0 for a flat
    // area.
    if ((width / side + 1) * (height / side + 1) > most)
        side = std::sqrt(width * height / most) + 1;
    perUnit_ = 1.0 / side;
    originX_ = left;
    originY_ = bottom;
    // The extra column holds the far edge: width 100 with side 10 gives 11, the edge falling in
    // column 10. A zero width still gets one.
    columns_ = static_cast<int>(width * perUnit_) + 1;
    rows_ = static_cast<int>(height * perUnit_) + 1;

    // Counted first, then filled: each piece goes into every cell its bounding box meets.
    const auto cellsOf = [&](const WallPiece& p) {
        return std::pair{ColumnsOf(std::min(p.ax, p.bx), std::max(p.ax, p.bx)),
                         RowsOf(std::min(p.ay, p.by), std::max(p.ay, p.by))};
    };
    const auto cells = static_cast<std::size_t>(columns_) * static_cast<std::size_t>(rows_);
    std::vector<std::int32_t> count(cells + 1, 0);
    for (const WallPiece& p : pieces_) {
        const auto [cs, rs] = cellsOf(p);
        for (int r = rs.first; r <= rs.last; ++r) {
            for (int c = cs.first; c <= cs.last; ++c)
                ++count[static_cast<std::size_t>(r * columns_ + c)];
        }
    }
    cellStart_.assign(cells + 1, 0);
    // Running totals: counts 2, 0, 3 give starts 0, 2, 2, 5, the last being the length of
    // entries_.
    for (std::size_t k = 0; k < cells; ++k) cellStart_[k + 1] = cellStart_[k] + count[k];
    entries_.assign(static_cast<std::size_t>(cellStart_[cells]), 0);
    // The next free slot of each cell, a copy because cellStart_ must keep the starts for Collect.
    std::vector<std::int32_t> next(cellStart_.begin(), cellStart_.end() - 1);
    for (std::size_t n = 0; n < pieces_.size(); ++n) {
        const auto [cs, rs] = cellsOf(pieces_[n]);
        for (int r = rs.first; r <= rs.last; ++r) {
            for (int c = cs.first; c <= cs.last; ++c) {
                entries_[static_cast<std::size_t>(
                    next[static_cast<std::size_t>(r * columns_ + c)]++)] =
                    static_cast<std::int32_t>(n);
            }
        }
    }
}

WallGrid::Span WallGrid::ColumnsOf(double left, double right) const {
    const double first = std::floor((left - originX_) * perUnit_);
    const double last = std::floor((right - originX_) * perUnit_);
    // The negated tests also catch NaN, and {0, -1} is a range that loops skip.
    if (!(last >= 0.0) || !(first < columns_)) return {0, -1};  // outside, or not a number
    // Clamped while still double, since a far-off box could overflow int.
    return {static_cast<int>(std::max(first, 0.0)),
            static_cast<int>(std::min(last, static_cast<double>(columns_ - 1)))};
}

WallGrid::Span WallGrid::RowsOf(double bottom, double top) const {
    const double first = std::floor((bottom - originY_) * perUnit_);
    const double last = std::floor((top - originY_) * perUnit_);
    if (!(last >= 0.0) || !(first < rows_)) return {0, -1};
    return {static_cast<int>(std::max(first, 0.0)),
            static_cast<int>(std::min(last, static_cast<double>(rows_ - 1)))};
}

void WallGrid::Collect(const WorldBox& box, std::vector<WallPiece>& found) const {
    found.clear();
    if (pieces_.empty()) return;
    const Span columns = ColumnsOf(box.left, box.right);
    const Span rows = RowsOf(box.bottom, box.top);
    if (columns.first > columns.last || rows.first > rows.last) return;
    // The numbers, gathered cell by cell, then put in order once each.
    thread_local std::vector<std::int32_t> numbers;
    // One buffer a thread keeps its capacity between calls without sharing state in a const
    // method.
    numbers.clear();
    for (int r = rows.first; r <= rows.last; ++r) {
        for (int c = columns.first; c <= columns.last; ++c) {
            const auto cell = static_cast<std::size_t>(r * columns_ + c);
            numbers.insert(numbers.end(), entries_.begin() + cellStart_[cell],
                           entries_.begin() + cellStart_[cell + 1]);
        }
    }
    // A piece spanning several cells is gathered from each: 4, 7, 2, 4 sorts to 2, 4, 4, 7 and
    // leaves 2, 4, 7.
    std::sort(numbers.begin(), numbers.end());
    numbers.erase(std::unique(numbers.begin(), numbers.end()), numbers.end());
    for (const std::int32_t n : numbers) {
        const WallPiece& p = pieces_[static_cast<std::size_t>(n)];
        // The cells are coarser than the box: keep the pieces whose own box meets it.
        if (std::max(p.ax, p.bx) < box.left || std::min(p.ax, p.bx) > box.right ||
            std::max(p.ay, p.by) < box.bottom || std::min(p.ay, p.by) > box.top) {
            // The comparisons are strict, so a piece just touching the box's edge is kept.
            continue;
        }
        found.push_back(p);
    }
}

}  // namespace vandro::steer
