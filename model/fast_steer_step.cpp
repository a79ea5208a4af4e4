#include "model/fast_steer_step.h"

#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/parallel_invoke.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

#include "model/busy_crew.h"
#include "model/neighbour_grid.h"
#include "model/steer_step_parts.h"
#include "model/step_workspace_parts.h"
#include "model/used_persons.h"
#include "model/wall_grid.h"
#include "model/wall_rules.h"

namespace vandro {

namespace steer {

SideSums ScanListPortable(const ScanList& list, const PersonRecord& p, ScanLanes& /*lanes*/) {
    SideSums sums;
    for (int k = 0; k < list.count; ++k) {
        const OtherWeight seen = WeighOther(p, list.x[k], list.y[k]);
        // p's own slot adds +0.0, which leaves a sum as it is (the sums start at +0.0 and never
        // become -0.0), so the order of the other additions stays the reference's.
        const double weight = k == list.self ? 0.0 : seen.weight;
        sums.left += seen.onLeft ? weight : 0.0;
        sums.right += seen.onLeft ? 0.0 : weight;
    }
    return sums;
}

ListScan ListScanOf(ScanKernel kernel) {
#if defined(VANDRO_VECTOR_SCAN)
    if (kernel == ScanKernel::Avx2) return ScanListAvx2;
    if (kernel == ScanKernel::Avx512) return ScanListAvx512;
#endif
    (void)kernel;
    return ScanListPortable;
}

TileScan TileScanOf(ScanKernel kernel) {
#if defined(VANDRO_VECTOR_SCAN)
    if (kernel == ScanKernel::Avx2) return ScanTileAvx2;
    if (kernel == ScanKernel::Avx512) return ScanTileAvx512;
#endif
    (void)kernel;
    return nullptr;
}

CandidateSearch CandidateSearchOf(ScanKernel kernel) {
#if defined(VANDRO_VECTOR_SCAN)
    if (kernel == ScanKernel::Avx2) return {FilterRunAvx2, SortFoundAvx2};
    if (kernel == ScanKernel::Avx512) return {FilterRunAvx512, SortFoundAvx512};
#endif
    (void)kernel;
    return {FilterRunPortable, nullptr};
}

}  // namespace steer

namespace {

using steer::ScanList;
using steer::ScanScratch;
using steer::SideSums;
using steer::UsedPersons;

constexpr double kUnitRoundoff = 0x1p-53;  // half an ulp of 1: a double's relative rounding
// Second-order terms of the bounds below (products of two of the first-order ones, each at most
// 2^-43) stay far below this share of them.
constexpr double kSecondOrderSlack = 1.0 + 0x1p-20;

bool ProcessorHas(ScanKernel kernel) {
#if defined(VANDRO_VECTOR_SCAN)
    switch (kernel) {
        case ScanKernel::Portable:
            return true;
        case ScanKernel::Avx2:
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
        case ScanKernel::Avx512:
            return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq") &&
                   __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("fma");
    }
    return false;
#else
    return kernel == ScanKernel::Portable;
#endif
}

// `kernel`, or the portable one where it is not available.
ScanKernel UsableKernel(ScanKernel kernel) {
    return ScanKernelAvailable(kernel) ? kernel : ScanKernel::Portable;
}

// The vector kernels take p's own values as they come in a running scene; anything else (a
// huge or non-finite heading, a non-finite position) is scanned by the reference.
bool VectorCanScan(const PersonRecord& p) {
    return std::fabs(p.Heading) <= steer::kVectorHeadingLimit && std::isfinite(p.PosX) &&
           std::isfinite(p.PosY);
}

// What the frame needs to know to find each person's avoidance sums.
struct FrameScan {
    steer::ListScan scan;
    steer::TileScan tileScan;  ///< the same a tile at a time; none for the portable scan
    steer::CandidateSearch search;
    const StepRules& rules;
    const UsedPersons& used;
    bool sensesNobody;                   ///< the range leaves everybody out: 0 or below, or NaN
    std::optional<steer::GapTest> test;  ///< with a range above 0
    const steer::NeighbourGrid* grid;    ///< with a range, when the grid narrows the scan
    const steer::WallGrid* walls;        ///< over the frame's wall pieces; none without walls
};

bool Wraps(const StepRules& rules) { return rules.wrapX || rules.wrapY; }

// World units a side of the wall grid's cells: about the reach of a scan with the range, and
// for a scene without one (or a huge one) about a move's.
double WallCellSide(const std::optional<double>& range) {
    constexpr double kMoveCell = 4.0 * kPersonRadius;
    if (!range || !(*range > 0.0) || !(*range < 400.0)) return kMoveCell;
    return std::max(kMoveCell, *range + kPersonRadius);
}

// The wall pieces near a person's move, from the grid.
class GridWalls final : public steer::WallSource {
  public:
    GridWalls(const steer::WallGrid& grid, std::vector<steer::WallPiece>& found)
        : grid_(grid), found_(found) {}
    std::span<const steer::WallPiece> Near(const steer::WorldBox& box) override {
        grid_.Collect(box, found_);
        return found_;
    }

  private:
    const steer::WallGrid& grid_;
    std::vector<steer::WallPiece>& found_;
};

FrameScan FrameScanOf(ScanKernel kernel, const StepRules& rules, steer::WorkspaceParts& parts,
                      bool parallel) {
    const ScanKernel usable = UsableKernel(kernel);
    FrameScan frame{steer::ListScanOf(usable),
                    steer::TileScanOf(usable),
                    steer::CandidateSearchOf(usable),
                    rules,
                    parts.used,
                    false,
                    std::nullopt,
                    nullptr,
                    nullptr};
    steer::CollectWallPieces(rules.walls, rules.wrapX, rules.wrapY, parts.walls);
    if (!parts.walls.empty()) {
        parts.wallGrid.Build(parts.walls, WallCellSide(rules.avoidRange));
        frame.walls = &parts.wallGrid;
    }
    if (!rules.avoidRange) return frame;
    const double range = *rules.avoidRange;
    frame.sensesNobody = !(range > 0.0);
    if (frame.sensesNobody) return frame;
    frame.test.emplace(range);
    if (std::isfinite(range) && parts.grid.Build(parts.used, range, parallel)) {
        frame.grid = &parts.grid;
    }
    return frame;
}

// Room in `lanes` for the positions of `count` others, in whole blocks of the kernels' width:
// the tail of the last block is zero, so that the kernels may read it.
float* LanesFor(steer::Room<float>& lanes, int count) {
    const auto room = static_cast<std::size_t>(steer::WholeBlocks(count));
    lanes.Ensure(room);
    float* const values = lanes.data();
    std::fill(values + count, values + room, 0.0f);
    return values;
}

// The others a person senses, and whether they must be put in slot order for the reference's
// scan (`InSlotOrder`).
struct Sensed {
    ScanList list;
    bool needsOrder = false;
};

// The others the grid found (`scratch.found`, cell by cell) as a list in slot order, which is
// index order, as the reference adds them (in `scratch`).
ScanList InSlotOrder(const FrameScan& frame, ScanScratch& scratch) {
    steer::Found& found = scratch.found;
    if (frame.grid) frame.grid->SlotsOfEntries(found);
    const int count = found.count;
    float* const x = LanesFor(scratch.x, count);
    float* const y = LanesFor(scratch.y, count);
    if (frame.search.sort && count <= steer::kVectorSortMost) {
        frame.search.sort(found, count, x, y);
    } else {
        std::int32_t* const slots = found.slot.data();
        std::sort(slots, slots + count);
        const UsedPersons& used = frame.used;
        for (int k = 0; k < count; ++k) x[k] = used.x[slots[k]], y[k] = used.y[slots[k]];
    }
    return {x, y, count, -1};
}

// The others found as a list in the order found, in whole blocks (the found positions
// themselves, padded with zeros).
ScanList AsFound(steer::Found& found) {
    const int count = found.count;
    const int room = steer::WholeBlocks(count);
    found.Ensure(static_cast<std::size_t>(room - count));
    std::fill(found.x.data() + count, found.x.data() + room, 0.0f);
    std::fill(found.y.data() + count, found.y.data() + room, 0.0f);
    return {found.x.data(), found.y.data(), count, -1};
}

// The others within range of a person standing at (px, py), a finite position, in slot
// `self`, found in `scratch`. A search through the listing finds them in slot order, the grid
// cell by cell. The vector kernels may add them in any order (see VectorSumTolerance): they get
// the grid's order, and the list is put in slot order only for the reference's scan
// (`Sensed::needsOrder`).
Sensed OthersWithin(const FrameScan& frame, float px, float py, int self, ScanScratch& scratch) {
    const UsedPersons& used = frame.used;
    steer::Found& found = scratch.found;
    found.Clear();
    if (frame.grid) {
        frame.grid->Collect(used, px, py, self, *frame.test, frame.search.filter, found);
    } else {
        for (int k = 0; k < used.count; ++k) {
            if (k != self && frame.test->Within(px, py, used.x[k], used.y[k])) {
                found.Add(k, used.x[k], used.y[k]);
            }
        }
    }
    if (!frame.grid) return {AsFound(found), false};
    if (frame.tileScan) return {AsFound(found), true};
    return {InSlotOrder(frame, scratch), false};
}

// Across periodic seams: the others of the listing as the person at (px, py) in slot `self`
// sees them, each at its nearest image, within the range where there is one, in slot order.
// The grid does not reach across the seams: every listed person is tested.
Sensed ImagesSeenBy(const FrameScan& frame, float px, float py, int self, ScanScratch& scratch) {
    const UsedPersons& used = frame.used;
    const StepRules& rules = frame.rules;
    steer::Found& found = scratch.found;
    found.Clear();
    for (int k = 0; k < used.count; ++k) {
        if (k == self) continue;
        const float x = steer::NearestImage(px, used.x[k], rules.wrapX);
        const float y = steer::NearestImage(py, used.y[k], rules.wrapY);
        if (frame.test && !frame.test->Within(px, py, x, y)) continue;
        found.Add(k, x, y);
    }
    return {AsFound(found), false};
}

// The others that the person p in slot `self` senses: everybody listed, or those within the
// range. None when the range takes nobody, or p stands nowhere (then no gap is below it).
Sensed SensedBy(const FrameScan& frame, const PersonRecord& p, int self, ScanScratch& scratch) {
    const float px = p.PosX, py = p.PosY;  // read once: the grid's cells follow from them
    if (frame.rules.avoidRange &&
        (frame.sensesNobody || !std::isfinite(px) || !std::isfinite(py))) {
        return {};
    }
    if (Wraps(frame.rules)) return ImagesSeenBy(frame, px, py, self, scratch);
    if (!frame.rules.avoidRange) return {frame.used.AsSeenBy(self)};
    return OthersWithin(frame, px, py, self, scratch);
}

// The wall pieces whose terms p's scan may take: all of them without a range, else those the
// grid finds within reach of the range. None without walls, or when the range takes nothing.
std::span<const steer::WallPiece> WallsSensedBy(const FrameScan& frame, const PersonRecord& p,
                                                ScanScratch& scratch) {
    if (!frame.walls) return {};
    const std::optional<double>& range = frame.rules.avoidRange;
    if (!range) return frame.walls->Pieces();
    if (frame.sensesNobody) return {};
    frame.walls->Collect(steer::SensingReach(p.PosX, p.PosY, *range), scratch.sensedWalls);
    return scratch.sensedWalls;
}

// The most shares a frame's work is split into, each with its own working values
// (`WorkspaceParts::shares`).
constexpr std::size_t kMostShares = 64;

// In sequential order one person's scan is all a frame can share among threads: a list of at
// least this many slots is scanned a few tiles on each thread, when the frame may use more
// than one. Below it, handing out the tiles costs more than it saves.
constexpr int kSplitFrom = 2 * steer::kScanTile;

// How a sequential frame may share out a long scan.
struct ScanSplit {
    int threads;
    steer::WorkspaceParts& parts;
};

// The scan of `list` by p, its tiles shared among threads (the program's one crew, or p's own
// thread when another frame has the crew); each share of tiles is scanned in its own share's
// lanes, and the tiles' sums are added in tile order, as one thread adds them.
SideSums ScanSharedOut(const FrameScan& frame, const ScanList& list, const PersonRecord& p,
                       const ScanSplit& split) {
    steer::WorkspaceParts& parts = split.parts;
    const int tiles = steer::TileCount(list.count);
    parts.tileSums.resize(static_cast<std::size_t>(tiles));
    const int shares = std::min(tiles, static_cast<int>(parts.shares.size()));
    const auto scanShare = [&](int share) {
        steer::ScanLanes& lanes = parts.shares[static_cast<std::size_t>(share)].lanes;
        const int end = (share + 1) * tiles / shares;
        for (int t = share * tiles / shares; t < end; ++t) {
            frame.tileScan(list, t, p, lanes, parts.tileSums[static_cast<std::size_t>(t)]);
        }
    };
    if (!steer::RunOnCrew(shares, split.threads, scanShare)) {
        for (int share = 0; share < shares; ++share) scanShare(share);
    }
    steer::TileSums total;
    for (const steer::TileSums& tile : parts.tileSums) total.Add(tile);
    return total.Total();
}

// The normalised avoidance sums of person p in slot `self`; the reference's where the kernel's
// cannot be vouched for. With `split`, a long list is scanned on several threads.
SideSums AvoidanceSums(const FrameScan& frame, const PersonRecord& p, int self,
                       ScanScratch& scratch, const ScanSplit* split = nullptr) {
    const Sensed sensed = SensedBy(frame, p, self, scratch);
    const ScanList& list = sensed.list;
    const std::span<const steer::WallPiece> walls = WallsSensedBy(frame, p, scratch);
    const int persons = list.count - (list.self >= 0 ? 1 : 0);
    ScanCounts& counts = scratch.counts;
    ++counts.persons;
    counts.pairs += persons;
    const double divisor = frame.rules.avoidDivisor;
    const std::optional<double>& range = frame.rules.avoidRange;
    const bool portable = frame.scan == steer::ScanListPortable;
    if (portable || VectorCanScan(p)) {
        // The walls' terms join after the persons', as the reference adds them; they are the
        // reference's own, so the kernel's bound holds for all the terms together.
        SideSums raw = split && frame.tileScan && list.count >= kSplitFrom
                           ? ScanSharedOut(frame, list, p, *split)
                           : frame.scan(list, p, scratch.lanes);
        const int wallTerms = steer::AddWallTerms(p, walls, range, raw);
        const SideSums sums = steer::NormaliseSums(raw, divisor);
        if (portable ||
            SumsDecideAlike(sums.left, sums.right, VectorSumTolerance(persons + wallTerms + 1))) {
            return sums;
        }
    }
    ++counts.referenceScans;
    const ScanList inOrder = sensed.needsOrder ? InSlotOrder(frame, scratch) : list;
    SideSums raw = steer::ScanListPortable(inOrder, p, scratch.lanes);
    steer::AddWallTerms(p, walls, range, raw);
    return steer::NormaliseSums(raw, divisor);
}

// Where person i's target stands for this frame: from the listing, which holds the positions
// the frame's scans see, or, for a target that is not listed (Unused, so never moved), from
// its record.
std::optional<steer::TargetSight> TargetOf(const PersonTable& table, const UsedPersons& used,
                                           const StepRules& rules, int i) {
    const std::optional<int> target = SoughtPersonOf(table, i);
    if (!target) return std::nullopt;
    // Seen from the seeker's own place, which it has not left yet.
    const PersonRecord& p = table[i];
    const int slot = used.SlotOf(*target);
    if (slot < 0) return steer::SightOf(p, table[*target].PosX, table[*target].PosY, rules);
    return steer::SightOf(p, used.x[static_cast<std::size_t>(slot)],
                          used.y[static_cast<std::size_t>(slot)], rules);
}

// Sequential order: each person in turn, the next ones seeing its new position in the listing
// and in the grid. A long scan is shared among at most `threads` threads (0: every core).
void SequentialFrame(const FrameScan& frame, int threads, PersonTable& table,
                     steer::WorkspaceParts& parts, RandomGenerator& random,
                     StepObserver* observer) {
    UsedPersons& used = parts.used;
    const std::vector<std::int32_t>& active = used.active;
    // Every share's lanes are made before the loop, which keeps a reference to the first.
    const bool mayShareOut = threads != 1 && frame.tileScan && used.count > kSplitFrom;
    if (mayShareOut && parts.shares.size() < kMostShares) parts.shares.resize(kMostShares);
    const ScanSplit split{threads, parts};
    for (std::size_t k = 0; k < active.size(); ++k) {
        const int i = active[k];
        PersonRecord& p = table[i];
        const int slot = used.SlotOf(i);
        ScanScratch& scratch = parts.shares.front();
        const SideSums sums =
            AvoidanceSums(frame, p, slot, scratch, mayShareOut ? &split : nullptr);
        GridWalls walls(parts.wallGrid, scratch.nearWalls);
        steer::StepPerson(table, i, sums, TargetOf(table, used, frame.rules, i), random, observer,
                          frame.walls ? &walls : nullptr);
        used.Moved(p, i);
        if (frame.grid) parts.grid.Moved(slot, used.x[slot], used.y[slot]);
    }
}

// Persons a thread takes at once in a simultaneous frame: enough to outweigh handing them out,
// few enough that the threads finish together (a few times as many pieces as threads for a
// small crowd).
constexpr std::size_t kMostAtOnce = 64;
constexpr std::size_t kFewestAtOnce = 4;
// Active persons of a frame on several threads whose noise is drawn beside their scans, not
// before them.
constexpr std::size_t kFewestBesideTheScans = 8192;

// Runs `work` on the threads `threads` says (0: every core; 1: the calling thread alone): in the
// calling thread, within an arena of that many threads when it is fewer than all.
template <class Work>
void OnThreads(int threads, steer::WorkspaceParts& parts, const Work& work) {
    if (threads <= 1) {
        work();
        return;
    }
    if (!parts.arena || parts.arena->max_concurrency() != threads) {
        parts.arena = std::make_unique<tbb::task_arena>(threads);
    }
    parts.arena->execute(work);
}

// Room for the others of a person that senses `others` of them. The buffers grow to twice
// that, and at least to twice what they held, so that a crowd that grows denser frame by frame
// makes them grow only a few times in a run.
void ReserveFor(int others, ScanScratch& scratch) {
    const auto room = static_cast<std::size_t>(steer::WholeBlocks(others));
    if (scratch.x.capacity() >= room) return;
    const std::size_t grown = 2 * std::max(room, scratch.x.capacity());
    scratch.found.Ensure(grown);
    scratch.x.Ensure(grown);
    scratch.y.Ensure(grown);
}

// The working values of each thread that may take part in the work at hand, its counts
// cleared, each with room for the others a person may sense.
void PrepareScratch(std::size_t threads, const FrameScan& frame, steer::WorkspaceParts& parts) {
    if (parts.shares.size() < threads) parts.shares.resize(threads);
    for (ScanScratch& scratch : parts.shares) {
        scratch.counts = {};
        if (frame.grid) ReserveFor(frame.grid->MostNear(), scratch);
    }
}

// Runs body(k, scratch) for k = 0 to count - 1, on the threads of the calling task arena when
// `parallel`, each thread with its own working values. Which thread takes which person decides
// nothing: each call works on its own person, and the scratch only holds values in passing
// (and counts, which are added up).
template <class Body>
void ForEachPerson(bool parallel, steer::WorkspaceParts& parts, std::size_t count,
                   const Body& body) {
    if (!parallel) {
        ScanScratch& scratch = parts.shares.front();
        for (std::size_t k = 0; k < count; ++k) body(k, scratch);
        return;
    }
    const auto threads = static_cast<std::size_t>(tbb::this_task_arena::max_concurrency());
    const std::size_t atOnce = std::clamp(count / (4 * threads), kFewestAtOnce, kMostAtOnce);
    tbb::parallel_for(tbb::blocked_range<std::size_t>(0, count, atOnce),
                      [&](const tbb::blocked_range<std::size_t>& persons) {
                          const auto thread = tbb::this_task_arena::current_thread_index();
                          ScanScratch& scratch = parts.shares[static_cast<std::size_t>(thread)];
                          for (std::size_t k = persons.begin(); k < persons.end(); ++k) {
                              body(k, scratch);
                          }
                      });
}

// The listing and the frame's scan of a simultaneous frame, the noise drawn for every Active
// person in index order from the one generator, then each person's avoidance sums, loops,
// heading and move computed from the listing, which keeps the positions at the start of the
// frame. Without an observer each move is stored at once: nobody reads a record's position
// during the frame (only the listing's, and those of Unused records, which never move); with
// one, each outcome is kept for the observer's calls after.
void SimultaneousSteps(const StepChoice& choice, PersonTable& table, const StepRules& rules,
                       steer::WorkspaceParts& parts, RandomGenerator& random, bool observed) {
    const bool parallel = choice.threads != 1;
    UsedPersons& used = parts.used;
    used.Refill(table, parallel);
    const FrameScan frame = FrameScanOf(choice.kernel, rules, parts, parallel);
    const auto threads = parallel ? tbb::this_task_arena::max_concurrency() : 1;
    PrepareScratch(static_cast<std::size_t>(threads), frame, parts);
    const std::size_t count = used.active.size();
    std::vector<double>& noise = parts.noise;
    noise.resize(count);
    if (observed) parts.outcomes.resize(count);

    const auto sumsOf = [&](std::size_t k, ScanScratch& scratch) {
        const int i = used.active[k];
        return AvoidanceSums(frame, table[i], used.SlotOf(i), scratch);
    };
    const auto steerAndMove = [&](std::size_t k, const SideSums& sums, ScanScratch& scratch) {
        const int i = used.active[k];
        PersonRecord& p = table[i];
        const double speed =
            steer::SteerPerson(p, sums, noise[k], TargetOf(table, used, frame.rules, i));
        GridWalls walls(parts.wallGrid, scratch.nearWalls);
        const steer::Position moved =
            steer::MovedPosition(p, speed, frame.walls ? &walls : nullptr);
        if (observed) {
            parts.outcomes[k] = {sums, speed, moved.x, moved.y};
        } else {
            p.PosX = moved.x;
            p.PosY = moved.y;
        }
    };
    if (!parallel || count < kFewestBesideTheScans) {
        random.UniformReals(noise);
        ForEachPerson(parallel, parts, count, [&](std::size_t k, ScanScratch& scratch) {
            steerAndMove(k, sumsOf(k, scratch), scratch);
        });
        return;
    }
    // The draws, one after the other, would hold up every thread: one thread draws them while
    // the others find everybody's sums, which need no noise; then each person is steered.
    std::vector<SideSums>& sums = parts.sums;
    sums.resize(count);
    tbb::parallel_invoke([&] { random.UniformReals(noise); },
                         [&] {
                             ForEachPerson(true, parts, count,
                                           [&](std::size_t k, ScanScratch& scratch) {
                                               sums[k] = sumsOf(k, scratch);
                                           });
                         });
    ForEachPerson(true, parts, count,
                  [&](std::size_t k, ScanScratch& scratch) { steerAndMove(k, sums[k], scratch); });
}

// Simultaneous order: the steps on as many threads as `choice` says, then, in index order on
// the calling thread, the observer's calls around each stored move.
void SimultaneousFrame(const StepChoice& choice, PersonTable& table, const StepRules& rules,
                       steer::WorkspaceParts& parts, RandomGenerator& random,
                       StepObserver* observer) {
    OnThreads(choice.threads, parts,
              [&] { SimultaneousSteps(choice, table, rules, parts, random, observer != nullptr); });
    if (!observer) return;

    const UsedPersons& used = parts.used;
    for (std::size_t k = 0; k < used.active.size(); ++k) {
        const int i = used.active[k];
        const steer::PersonOutcome& outcome = parts.outcomes[k];
        observer->Stepped(
            i, StepSignals{outcome.sums.left, outcome.sums.right, outcome.speed, parts.noise[k]});
        observer->BeforeMove(i);
        table[i].PosX = outcome.x;
        table[i].PosY = outcome.y;
        observer->AfterMove(i);
    }
}

void AddCounts(ScanCounts& to, const ScanCounts& from) {
    to.persons += from.persons;
    to.referenceScans += from.referenceScans;
    to.pairs += from.pairs;
}

}  // namespace

bool ScanKernelAvailable(ScanKernel kernel) {
    static const bool avx2 = ProcessorHas(ScanKernel::Avx2);
    static const bool avx512 = ProcessorHas(ScanKernel::Avx512);
    switch (kernel) {
        case ScanKernel::Portable:
            return true;
        case ScanKernel::Avx2:
            return avx2;
        case ScanKernel::Avx512:
            return avx512;
    }
    return false;
}

ScanKernel FastestScanKernel() {
    for (const ScanKernel kernel : {ScanKernel::Avx512, ScanKernel::Avx2}) {
        if (ScanKernelAvailable(kernel)) return kernel;
    }
    return ScanKernel::Portable;
}

// With u = 2^-53 and n = used - 1 other persons. Each weight is within e = kWeightError of the
// reference's, relatively, and on the same side. Both sums add their side's weights, none
// negative, each in its own order, and a sum of at most n terms none negative, added in any
// order, lies within g = n u / (1 - n u) of the exact sum of its terms, relatively (each term
// goes through at most n - 1 roundings; an addition of +0.0 rounds nothing). So the fast sum S' and
// the reference's S differ by at most (e + 2 g + e g) A, A the exact sum of the reference's
// weights, and A is at most S' / ((1 - e) (1 - g)): to first order by (e + 2 n u) S'. Normalising
// (times 100, over the count) rounds twice in each: 4 u more.
double VectorSumTolerance(int used) {
    return (steer::kWeightError + (2.0 * (used - 1) + 4.0) * kUnitRoundoff) * kSecondOrderSlack;
}

// Each sum of the reference lies within t = tolerance of the given one, relatively. Then the
// reference's crowding, rounded once in double as the given one c is, lies within (t + 2 u) c
// of c, and c -+ bound rounds once more: a bound of (t + 3 u) c brackets every crowding the
// reference can have. Rounding to single is monotonic, so if both ends round alike, so does
// the reference's crowding. right - left, exact in sign and within u of its value, beyond that
// bound leaves the reference's right - left the same sign.
bool SumsDecideAlike(double left, double right, double tolerance) {
    if (!std::isfinite(left) || !std::isfinite(right)) return false;
    const double crowding = right + left;
    const double bound = (tolerance + 3.0 * kUnitRoundoff) * kSecondOrderSlack * crowding;
    if (static_cast<float>(crowding - bound) != static_cast<float>(crowding + bound)) return false;
    return std::fabs(right - left) > bound;
}

void SteerStepWith(const StepChoice& choice, PersonTable& table, const StepRules& rules,
                   RandomGenerator& random, StepObserver* observer, StepWorkspace& workspace,
                   ScanCounts* counts) {
    steer::WorkspaceParts& parts = workspace.Parts();
    if (rules.update == UpdateOrder::Sequential) {
        // Who takes part, and in which slot, is read once: the frame steps the persons listed
        // Active here, whatever their records say later in the frame.
        parts.used.Refill(table);
        const FrameScan frame = FrameScanOf(choice.kernel, rules, parts, false);
        PrepareScratch(1, frame, parts);
        SequentialFrame(frame, choice.threads, table, parts, random, observer);
    } else {
        SimultaneousFrame(choice, table, rules, parts, random, observer);
    }
    if (!counts) return;
    for (const ScanScratch& scratch : parts.shares) AddCounts(*counts, scratch.counts);
}

void SteerStepWith(const StepChoice& choice, PersonTable& table, const StepRules& rules,
                   RandomGenerator& random, StepObserver* observer, ScanCounts* counts) {
    StepWorkspace workspace;
    SteerStepWith(choice, table, rules, random, observer, workspace, counts);
}

void SteerStep(PersonTable& table, const StepRules& rules, RandomGenerator& random,
               StepObserver* observer, StepWorkspace& workspace) {
    static const StepChoice fastest{};
    SteerStepWith(fastest, table, rules, random, observer, workspace);
}

void SteerStep(PersonTable& table, const StepRules& rules, RandomGenerator& random,
               StepObserver* observer) {
    StepWorkspace workspace;
    SteerStep(table, rules, random, observer, workspace);
}

}  // namespace vandro
