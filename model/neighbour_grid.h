#pragma once
// The uniform grid of the scan with an avoidance range: it finds, for a person, the others whose
// gap from it may lie below the range, so that only they are tested and weighed.

#include <cmath>
#include <cstdint>
#include <vector>

#include "model/steer_step_parts.h"
#include "model/used_persons.h"

namespace vandro::steer {

/// Decides, exactly as the reference does, whether another person is within a range: its gap
/// (centre distance less two radii, floored at 0) below the range. Most pairs are decided by
/// their squared distance alone, far from the boundary; the rest as the reference decides them.
class GapTest {
  public:
    /// `range`: world units, above 0 (a range of 0 or below, or NaN, takes nobody).
    explicit GapTest(double range);

    /// True when the reference, at (px, py), would scan another person at (x, y).
    bool Within(float px, float py, float x, float y) const {
        const double d2 = SquaredDistance(px, py, x, y);
        if (Unsure(d2)) return WithinExactly(d2);
        return d2 < sureIn_;
    }

    /// The reference's squared distance from (px, py) to (x, y) (see RangeAndBearing).
    static double SquaredDistance(float px, float py, float x, float y) {
        const float dx = static_cast<float>(static_cast<double>(x) - px);
        const float dy = static_cast<float>(static_cast<double>(y) - py);
        return static_cast<double>(dx) * dx + static_cast<double>(dy) * dy;
    }

    /// The same decision taken first in single precision, as the searches through the grid take
    /// it: a squared distance computed so (`SquaredDistanceInSingle`) below `SingleIn()` is
    /// within the range, one above `SingleOut()` beyond it; one between them, or NaN, is
    /// decided by `Within`.
    static float SquaredDistanceInSingle(float px, float py, float x, float y) {
        const float dx = x - px;  // the reference's dx (see SquaredDistance)
        const float dy = y - py;
        return std::fma(dx, dx, dy * dy);
    }
    float SingleIn() const { return singleIn_; }
    float SingleOut() const { return singleOut_; }
    bool UnsureInSingle(float d2) const { return !(d2 < singleIn_) && !(d2 > singleOut_); }

  private:
    /// A squared distance too near the range's (or NaN) to be decided but the reference's way.
    bool Unsure(double d2) const { return !(d2 < sureIn_) && !(d2 > sureOut_); }
    /// The reference's decision.
    bool WithinExactly(double d2) const {
        return WithinRange(GapOf(std::sqrt(d2)), range_);  // NaN is never within
    }

    double range_;
    /// A squared distance far enough below the range's to be within it, whatever the
    /// reference's roundings, lies below sureIn_; one far enough above it beyond, above sureOut_.
    double sureIn_;
    double sureOut_;
    float singleIn_;
    float singleOut_;
};

/// A uniform grid over the positions of the listed persons, rebuilt each frame. Its cells are
/// a little wider than the centre distance at the range, so everybody a person may scan stands
/// in its own cell or one of the eight around it, whatever the rounding of the differences
/// (see neighbour_grid.cpp). Positions far outside the grid count in its edge cells, and
/// persons whose position is not finite in none: the reference never scans them, nor do they
/// scan anybody. In sequential order the grid follows the persons as they move.
class NeighbourGrid {
  public:
    /// Builds the grid over `used` for `range` (world units, finite, above 0). False, and no
    /// grid, when one would not narrow the scan: when every person's cell and those around it
    /// would hold nearly everybody. `parallel`: over many persons, on the threads of the calling
    /// task arena; the grid is the same.
    bool Build(const UsedPersons& used, double range, bool parallel = false);

    /// Adds to `found`, in no particular order, every listed person but `self` that `test`
    /// takes from (px, py), a finite position, with its position; the entries of the cells
    /// tested by `filter`. Those taken from the build's entries come first, by the numbers of
    /// their entries (`Found::entries`), and `found` must be given to `SlotsOfEntries` before
    /// its slots are read.
    void Collect(const UsedPersons& used, float px, float py, int self, const GapTest& test,
                 RunFilter filter, Found& found) const;
    /// Puts the slots of the entries `Collect` found in place of their numbers.
    void SlotsOfEntries(Found& found) const;

    /// The most persons that the grid's cells hold at the build in any cell and the eight
    /// around it: as many as anybody may sense, but for those moving in during the frame.
    int MostNear() const { return mostNear_; }

    /// The person in slot `slot` now stands at (x, y). Each listed person moves at most once
    /// between two builds.
    void Moved(int slot, float x, float y);

  private:
    struct Cell {
        int x;
        int y;
    };
    Cell CellOf(float x, float y) const;
    /// The columns and rows of a position's cell and those around it, within the grid.
    struct Rows {
        int left;
        int right;
        int bottom;
        int top;
    };
    Rows RowsAround(float px, float py) const;
    int IndexOf(Cell cell) const { return cell.y * columns_ + cell.x; }
    /// The cell of a listed person, -1 for one standing nowhere.
    int CellIndexOf(float x, float y) const;
    /// The entries and the cells' starts, by a counting sort of the slots by cell; each cell's
    /// entries in slot order. `cellStart_` holds the cells' counts on the way.
    void SortInOrder(const UsedPersons& used, std::size_t cells);
    void SortInParallel(const UsedPersons& used, std::size_t cells);
    /// From the cells' counts in `cellStart_`: their starts, and `mostNear_`.
    void StartCells(const UsedPersons& used, std::size_t cells);

    double originX_ = 0.0;
    double originY_ = 0.0;
    double perUnit_ = 1.0;  ///< cells a world unit: 1 / the cell's side
    int columns_ = 1;
    int rows_ = 1;
    int mostNear_ = 0;
    /// The persons of each cell at the build: cell c's are entries cellStart_[c] to
    /// cellStart_[c + 1] - 1, in slot order, rows of cells one after the other.
    std::vector<std::int32_t> cellStart_;
    AlignedVector<float> entryX_;  ///< where the entry's person stands; +inf once it left
    AlignedVector<float> entryY_;
    std::vector<std::int32_t> entrySlot_;
    std::vector<std::int32_t> entryOf_;  ///< each slot's entry, -1 when none (any more)
    std::vector<std::int32_t> cellOf_;   ///< each slot's cell, -1 when in none
    /// Persons that moved into a cell since the build: linked through chainNext_, by slot.
    std::vector<std::int32_t> chainHead_;
    std::vector<std::int32_t> chainNext_;
    /// For the sort on many threads: the slots in cells, run of cells by run of cells, each
    /// run's in slot order; where each run's slots start there; and where each block of slots
    /// places its slots of each run.
    std::vector<std::int32_t> slotsByRun_;
    std::vector<std::int32_t> runStart_;
    std::vector<std::int32_t> runPlaces_;
};

}  // namespace vandro::steer
