#pragma once
// What a `StepWorkspace` holds; for the fast step only.

#include <tbb/task_arena.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "model/fast_steer_step.h"
#include "model/neighbour_grid.h"
#include "model/used_persons.h"
#include "model/wall_grid.h"

namespace vandro::steer {

/// The working values of the scans of one share of the frame's work.
struct ScanScratch {
    ScanLanes lanes;
    /// The others within range of the person being scanned, as found; then their positions in
    /// slot order, as a `ScanList`.
    Found found;
    Room<float> x;
    Room<float> y;
    std::vector<WallPiece> sensedWalls;  ///< the wall pieces near the person being scanned
    std::vector<WallPiece> nearWalls;    ///< those near its move
    ScanCounts counts;                   ///< of the share's scans in the frame
};

/// What the frame computes for one Active person before anybody moves, kept for the observer's
/// calls after (simultaneous order).
struct PersonOutcome {
    SideSums sums;
    double speed;
    float x;  ///< the new position
    float y;
};

struct WorkspaceParts {
    UsedPersons used;
    NeighbourGrid grid;
    std::vector<WallPiece> walls;         ///< the frame's wall pieces, in piece order
    WallGrid wallGrid;                    ///< over them, kept while they stay as they are
    std::vector<double> noise;            ///< each Active person's noise draw, in index order
    std::vector<PersonOutcome> outcomes;  ///< the same, when an observer is to be called
    std::vector<SideSums> sums;           ///< the same, when found before the noise is drawn
    /// The working values of each share of the frame's work: the first serves a frame on one
    /// thread whole; in simultaneous order each thread of the task arena takes the one of its
    /// index there, and in sequential order each share of a long scan's tiles its lanes.
    std::vector<ScanScratch> shares = std::vector<ScanScratch>(1);
    /// The sums of each tile of a scan shared among threads (sequential order).
    std::vector<TileSums> tileSums;
    /// The threads of a frame limited to fewer than all: made when first asked for.
    std::unique_ptr<tbb::task_arena> arena;
};

}  // namespace vandro::steer
