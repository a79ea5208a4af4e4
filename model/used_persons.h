#pragma once
// The used persons of a table, listed once per frame for the fast avoidance scan: their
// positions side by side in index order, kept current as persons move during the frame, and
// the Active ones among them, which the frame steps. Also what the scan kernels take: a list
// of positions to weigh in order, and their working lanes.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "model/person_table.h"
#include "model/steer_step_parts.h"

namespace vandro {
enum class ScanKernel;
}

namespace vandro::steer {

/// An allocator of memory aligned for the widest vector loads and stores of the scans.
template <class T>
struct VectorAligned {
    using value_type = T;
    static constexpr std::align_val_t kAlignment{64};

    VectorAligned() = default;
    template <class U>
    VectorAligned(const VectorAligned<U>& /*other*/) {}

    T* allocate(std::size_t n) {
        return static_cast<T*>(::operator new(n * sizeof(T), kAlignment));
    }
    void deallocate(T* p, std::size_t /*n*/) { ::operator delete(p, kAlignment); }
    template <class U>
    bool operator==(const VectorAligned<U>& /*other*/) const {
        return true;
    }
};

template <class T>
using AlignedVector = std::vector<T, VectorAligned<T>>;

/// Room for values of a trivial type T, aligned as `VectorAligned` aligns: it grows, keeping
/// the values asked for, and never spends time clearing what is written anyway.
template <class T>
class Room {
  public:
    T* data() { return values_.get(); }
    const T* data() const { return values_.get(); }
    std::size_t capacity() const { return capacity_; }

    /// Room for at least `count` values; the first `keep` are kept.
    void Ensure(std::size_t count, std::size_t keep = 0) {
        if (count <= capacity_) return;
        const std::size_t grown = std::max(count, 2 * capacity_);
        Values values(static_cast<T*>(::operator new(grown * sizeof(T), kAlignment)));
        std::copy(values_.get(), values_.get() + keep, values.get());
        values_ = std::move(values);
        capacity_ = grown;
    }

  private:
    static constexpr std::align_val_t kAlignment{64};
    struct Free {
        void operator()(T* p) const { ::operator delete(p, kAlignment); }
    };
    using Values = std::unique_ptr<T, Free>;
    Values values_;
    std::size_t capacity_ = 0;
};

/// Slots are scanned in blocks as wide as the widest kernel's vectors; every list of positions
/// holds whole blocks, and the slots past its count hold zeros.
inline constexpr int kScanBlock = 8;

/// `count` rounded up to whole blocks.
inline int WholeBlocks(int count) { return (count + kScanBlock - 1) / kScanBlock * kScanBlock; }

/// The others a person senses, in the order in which their weights are added to its sums:
/// positions (world units) side by side, `count` of them, then zeros up to whole blocks (the
/// arrays aligned as `VectorAligned` aligns them). The list holds points only: another kind of
/// thing sensed (the nearest point of a wall, say) would come as a list of its own, in an order
/// of its own, its sums added after the persons'.
struct ScanList {
    const float* x = nullptr;
    const float* y = nullptr;
    int count = 0;
    int self = -1;  ///< the slot of the scanning person itself, which weighs nothing; -1: none
};

struct UsedPersons {
    int count = 0;
    AlignedVector<float> x;            ///< `PosX` of each slot, world units
    AlignedVector<float> y;            ///< `PosY` of each slot
    std::vector<std::int32_t> slotOf;  ///< slot of each person, -1 when Unused
    std::vector<std::int32_t> active;  ///< the Active persons, in index order

    /// Lists the persons of `table` whose Activity is not Unused, in index order, reading each
    /// person's Activity once. Reuses the memory of the last listing: once it has held a
    /// table of this size, listing one allocates nothing. `parallel`: a large table is read in
    /// blocks on the threads of the calling task arena; the listing is the same.
    void Refill(const PersonTable& table, bool parallel = false);

    /// The slot of person i, who is listed.
    int SlotOf(int i) const { return slotOf[static_cast<std::size_t>(i)]; }

    /// Takes in the new position of person i, who is listed.
    void Moved(const PersonRecord& p, int i) {
        const auto slot = static_cast<std::size_t>(SlotOf(i));
        x[slot] = p.PosX;
        y[slot] = p.PosY;
    }

    /// Everybody listed, as the person in slot `self` scans them.
    ScanList AsSeenBy(int self) const { return {x.data(), y.data(), count, self}; }

  private:
    void RefillInOrder(const PersonTable& table);
    void RefillInBlocks(const PersonTable& table);

    /// A listing in blocks: each block's listed persons at the block's own start, before they
    /// are moved together.
    struct Blocks {
        AlignedVector<float> x;
        AlignedVector<float> y;
        std::vector<std::int32_t> active;
        std::vector<std::int32_t> listed;  ///< of each block
        std::vector<std::int32_t> activeCount;
    };
    Blocks blocks_;
};

/// The vector scans take a list in tiles of this many slots, each tile in phases.
inline constexpr int kScanTile = 512;

/// Working values of the vector scans for the slots of one tile, rewritten for each tile. A
/// tile runs in phases, each over the whole tile: a block's chain of operations from positions
/// to weight is far longer than the processor's window of work in flight, while the blocks of
/// one phase do not depend on each other, so the processor works on several of them at once.
/// A tile's lanes (10 KiB) stay in the nearest cache.
struct ScanLanes {
    alignas(64) std::array<double, kScanTile> distance2;  ///< dx^2 + dy^2, world units^2
    alignas(64) std::array<double, kScanTile> bearing;    ///< radians
    alignas(64) std::array<float, kScanTile> rel;         ///< bearing less heading, wrapped
    std::array<std::uint64_t, kScanTile / 64> redo;       ///< a bit for each slot to redo
};

/// The tiles of a list of `count` slots.
inline int TileCount(int count) { return (count + kScanTile - 1) / kScanTile; }

/// The weights of one tile of a vector scan, added on each side in eight running sums: one for
/// the slots at each place of a block of eight, in slot order. A scan adds its tiles' sums lane
/// by lane in tile order, and the eight lanes at the end (`Total`); so its sums are the same
/// whether its tiles are scanned one after the other or on several threads at once.
struct TileSums {
    alignas(64) std::array<double, kScanBlock> left{};
    alignas(64) std::array<double, kScanBlock> right{};

    void Add(const TileSums& tile) {
        for (int k = 0; k < kScanBlock; ++k) {
            left[k] += tile.left[k];
            right[k] += tile.right[k];
        }
    }
    SideSums Total() const { return {AddLanes(left), AddLanes(right)}; }

  private:
    static_assert(kScanBlock == 8, "the lanes are added in pairs of pairs of pairs");
    static double AddLanes(const std::array<double, kScanBlock>& s) {
        return ((s[0] + s[1]) + (s[2] + s[3])) + ((s[4] + s[5]) + (s[6] + s[7]));
    }
};

/// An avoidance scan of person p over the others of `list`; returns the sums before
/// normalising. The portable scan adds the weights in the list's order; the vector scans a tile
/// at a time (`TileSums`).
using ListScan = SideSums (*)(const ScanList& list, const PersonRecord& p, ScanLanes& lanes);

/// The vector scan of the tile numbered `tile` of `list` alone, its sums written to `sums`.
using TileScan = void (*)(const ScanList& list, int tile, const PersonRecord& p, ScanLanes& lanes,
                          TileSums& sums);

/// The scan with the C library, one slot at a time: any processor; the sums of `ScanOthers`
/// bit for bit when the list holds the persons `ScanOthers` weighs, in index order. Needs no
/// `lanes`.
SideSums ScanListPortable(const ScanList& list, const PersonRecord& p, ScanLanes& lanes);

/// Four slots at a time with AVX2 and FMA; only in x86-64 builds, and only to be called when
/// the processor has both. p's heading must be finite and within `kVectorHeadingLimit` and its
/// position finite; other persons may stand anywhere. Each weight is within `kWeightError` of
/// the reference's and on the reference's side, and the weights are added a tile at a time.
SideSums ScanListAvx2(const ScanList& list, const PersonRecord& p, ScanLanes& lanes);
void ScanTileAvx2(const ScanList& list, int tile, const PersonRecord& p, ScanLanes& lanes,
                  TileSums& sums);

/// The same eight slots at a time with AVX-512 (F, DQ and VL): the same operations on wider
/// vectors, so the same sums as `ScanListAvx2`, bit for bit.
SideSums ScanListAvx512(const ScanList& list, const PersonRecord& p, ScanLanes& lanes);
void ScanTileAvx512(const ScanList& list, int tile, const PersonRecord& p, ScanLanes& lanes,
                    TileSums& sums);

/// The scan of `kernel`, which must be available (see `ScanKernelAvailable`).
ListScan ListScanOf(ScanKernel kernel);

/// The tile scan of `kernel`; none for the portable one.
TileScan TileScanOf(ScanKernel kernel);

/// A run of the grid's entries (see NeighbourGrid): the positions, world units, of `count`
/// entries numbered from `first` on.
struct EntryRun {
    const float* x;
    const float* y;
    std::int32_t first;
    int count;
};

/// Others found within range of a person: slots and positions side by side. The grid's search
/// leaves the number of an entry (see NeighbourGrid) in place of each slot of the first
/// `entries`, so that it need not read the slots unless they are asked for
/// (`NeighbourGrid::SlotsOfEntries`).
struct Found {
    Room<std::int32_t> slot;
    Room<float> x;  ///< world units
    Room<float> y;
    int count = 0;
    int entries = 0;

    void Clear() { count = entries = 0; }

    /// Room for `more` others past those found so far, keeping them.
    void Ensure(std::size_t more) {
        const auto keep = static_cast<std::size_t>(count);
        slot.Ensure(keep + more, keep);
        x.Ensure(keep + more, keep);
        y.Ensure(keep + more, keep);
    }
    void Add(std::int32_t s, float atX, float atY) {
        Ensure(1);
        slot.data()[count] = s;
        x.data()[count] = atX;
        y.data()[count] = atY;
        ++count;
    }
};

/// Writes from `entry`, `x` and `y` on, in run order, the number and position of each entry but
/// `self` (an entry's number, or -1) whose squared distance from (px, py), computed in single
/// precision (`GapTest::SquaredDistanceInSingle`), lies below `in`; returns how many. Sets
/// `unsure` when any entry's lies in [in, out] or is NaN: such entries are left to the exact
/// test. Each output has room for the run's count and `kFilterWritesPast` more.
inline constexpr int kFilterWritesPast = 16;
using RunFilter = int (*)(const EntryRun& run, float px, float py, std::int32_t self, float in,
                          float out, std::int32_t* entry, float* x, float* y, bool& unsure);
int FilterRunPortable(const EntryRun& run, float px, float py, std::int32_t self, float in,
                      float out, std::int32_t* entry, float* x, float* y, bool& unsure);
int FilterRunAvx2(const EntryRun& run, float px, float py, std::int32_t self, float in, float out,
                  std::int32_t* entry, float* x, float* y, bool& unsure);
int FilterRunAvx512(const EntryRun& run, float px, float py, std::int32_t self, float in, float out,
                    std::int32_t* entry, float* x, float* y, bool& unsure);

/// Writes the positions of the first `count` (at most `kVectorSortMost`) others found, whose
/// slots are distinct, into `x` and `y` in the order of their slots.
using FoundSort = void (*)(const Found& found, int count, float* x, float* y);
inline constexpr int kVectorSortMost = 64;
void SortFoundAvx2(const Found& found, int count, float* x, float* y);
void SortFoundAvx512(const Found& found, int count, float* x, float* y);

/// What the ranged scan's search for a person's others takes from a kernel: the test of the
/// grid's entries, and a sort of a few slots (none: the portable sort).
struct CandidateSearch {
    RunFilter filter;
    FoundSort sort;
};

/// The search of `kernel`, which must be available.
CandidateSearch CandidateSearchOf(ScanKernel kernel);

/// Relative error of each weight of the vector scans against the reference's, 12 * 2^-53:
/// cos(cos(rel / 4)) by the kernel's cosines lies within 3 ulps (2^-53 each) of the C
/// library's, which is above cos(1) > 0.54, so within 5.6 * 2^-53 of it relatively; the two
/// products with the closeness (the kernel's and the reference's) round by 2^-53 each. The
/// vector math tests check the 3 ulps.
inline constexpr double kWeightError = 12.0 * 0x1p-53;

/// Radians, two turns: headings beyond take more than one wrap pass for most bearings, which the
/// vector scans leave to the reference scan. The step keeps headings within one turn.
inline constexpr double kVectorHeadingLimit = 4.0 * 3.14159265358979323846;

}  // namespace vandro::steer
