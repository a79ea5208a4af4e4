#pragma once
// The used persons of a table, listed once per frame for the fast avoidance scan: their
// positions side by side in index order, kept current as persons move during the frame, and
// the Active ones among them, which the frame steps.

#include <cstddef>
#include <cstdint>
#include <new>
#include <vector>

#include "model/person_table.h"
#include "model/steer_step_parts.h"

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

/// Slots are scanned in blocks; every array of a listing holds whole blocks, and the slots past
/// `count` hold zeros.
inline constexpr int kScanBlock = 8;

/// `count` rounded up to whole blocks.
inline int WholeBlocks(int count) { return (count + kScanBlock - 1) / kScanBlock * kScanBlock; }

struct UsedPersons {
    int count = 0;
    AlignedVector<float> x;            ///< `PosX` of each slot, world units
    AlignedVector<float> y;            ///< `PosY` of each slot
    std::vector<std::int32_t> slotOf;  ///< slot of each person, -1 when Unused
    std::vector<std::int32_t> active;  ///< the Active persons, in index order

    /// Lists the persons whose Activity is not Unused, in index order, reading each person's
    /// Activity once.
    static UsedPersons Of(const PersonTable& table) {
        UsedPersons used;
        const int n = table.Count();
        used.slotOf.assign(static_cast<std::size_t>(n), -1);
        used.x.reserve(static_cast<std::size_t>(WholeBlocks(n)));
        used.y.reserve(static_cast<std::size_t>(WholeBlocks(n)));
        for (int i = 0; i < n; ++i) {
            const PersonRecord& p = table[i];
            const std::int16_t activity = p.Activity;
            if (activity == Activity::Unused) continue;
            if (activity == Activity::Active) used.active.push_back(i);
            used.slotOf[static_cast<std::size_t>(i)] = used.count;
            used.x.push_back(p.PosX);
            used.y.push_back(p.PosY);
            ++used.count;
        }
        used.x.resize(static_cast<std::size_t>(WholeBlocks(used.count)), 0.0f);
        used.y.resize(static_cast<std::size_t>(WholeBlocks(used.count)), 0.0f);
        return used;
    }

    /// The slot of person i, who is listed.
    int SlotOf(int i) const { return slotOf[static_cast<std::size_t>(i)]; }

    /// Takes in the new position of person i, who is listed.
    void Moved(const PersonRecord& p, int i) {
        const auto slot = static_cast<std::size_t>(SlotOf(i));
        x[slot] = p.PosX;
        y[slot] = p.PosY;
    }
};

/// Working values of the AVX2 scan for every slot, rewritten for each person. The scan runs in
/// phases, each over the whole list: a block's chain of operations from positions to weight is
/// far longer than the processor's window of work in flight, while the blocks of one phase do
/// not depend on each other, so the processor works on several of them at once.
struct ScanLanes {
    explicit ScanLanes(int slots)
        : distance2(Size(slots)),
          bearing(Size(slots)),
          rel(Size(slots)),
          left(Size(slots)),
          right(Size(slots)),
          redo((Size(slots) + 63) / 64) {}

    AlignedVector<double> distance2;  ///< dx^2 + dy^2, world units^2
    AlignedVector<double> bearing;    ///< radians
    AlignedVector<float> rel;         ///< bearing less heading, wrapped
    AlignedVector<double> left;       ///< weight of a slot on the left
    AlignedVector<double> right;      ///< and on the right
    std::vector<std::uint64_t> redo;  ///< a bit for each slot to redo

  private:
    static std::size_t Size(int slots) { return static_cast<std::size_t>(WholeBlocks(slots)); }
};

/// An avoidance scan of person p, in slot `self` of `used`, over every other used person in
/// index order; returns the sums before normalising.
using UsedScan = SideSums (*)(const UsedPersons& used, int self, const PersonRecord& p,
                              ScanLanes& lanes);

/// The scan with the C library, one slot at a time: any processor; the sums of `ScanOthers`
/// bit for bit. Needs no `lanes`.
SideSums ScanUsedPortable(const UsedPersons& used, int self, const PersonRecord& p,
                          ScanLanes& lanes);

/// The same scan of only the others within `range` (see `WithinRange`): the sums of
/// `ScanOthers` with that range, bit for bit.
SideSums ScanUsedWithin(const UsedPersons& used, int self, const PersonRecord& p,
                        const std::optional<double>& range);

/// Four slots at a time with AVX2 and FMA; only in x86-64 builds, and only to be called when
/// the processor has both. p's heading must be finite and within `kAvx2HeadingLimit` and its
/// position finite; other persons may stand anywhere. Each weight is within `kWeightError` of
/// the reference's and on the reference's side, and the weights are added in index order.
SideSums ScanUsedAvx2(const UsedPersons& used, int self, const PersonRecord& p, ScanLanes& lanes);

/// Relative error of each weight of `ScanUsedAvx2` against the reference's, 12 * 2^-53:
/// cos(cos(rel / 4)) by the kernel's cosines lies within 3 ulps (2^-53 each) of the C
/// library's, which is above cos(1) > 0.54, so within 5.6 * 2^-53 of it relatively; the two
/// products with the closeness (the kernel's and the reference's) round by 2^-53 each. The
/// vector math tests check the 3 ulps.
inline constexpr double kWeightError = 12.0 * 0x1p-53;

/// Radians, two turns: headings beyond take more than one wrap pass for most bearings, which the
/// kernel leaves to the reference scan. The step keeps headings within one turn.
inline constexpr double kAvx2HeadingLimit = 4.0 * 3.14159265358979323846;

}  // namespace vandro::steer
