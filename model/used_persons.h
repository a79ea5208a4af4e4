#pragma once
// The used persons of a table, listed once per frame for the fast avoidance scan: their
// positions side by side in index order, kept current as persons move during the frame.

#include <array>
#include <cstdint>

#include "model/person_table.h"
#include "model/steer_step_parts.h"

namespace vandro::steer {

struct UsedPersons {
    /// Slots are scanned in blocks of this many; 256 is a whole number of blocks, and the slots
    /// past `count` hold zeros.
    static constexpr int kBlock = 4;

    int count = 0;
    alignas(32) std::array<float, kPersonCount> x{};  ///< `PosX` of each slot, world units
    alignas(32) std::array<float, kPersonCount> y{};  ///< `PosY` of each slot
    std::array<std::int16_t, kPersonCount> slotOf{};  ///< slot of each person, -1 when Unused

    /// Lists the persons whose Activity is not Unused, in index order.
    static UsedPersons Of(const PersonTable& table) {
        UsedPersons used;
        for (int i = 0; i < kPersonCount; ++i) {
            used.slotOf[i] = -1;
            if (table[i].Activity == Activity::Unused) continue;
            used.slotOf[i] = static_cast<std::int16_t>(used.count);
            used.x[used.count] = table[i].PosX;
            used.y[used.count] = table[i].PosY;
            ++used.count;
        }
        return used;
    }

    /// Takes in the new position of person i, who is used.
    void Moved(const PersonRecord& p, int i) {
        x[slotOf[i]] = p.PosX;
        y[slotOf[i]] = p.PosY;
    }
};

/// Working values of the AVX2 scan for every slot, rewritten for each person: each phase of the
/// scan runs over the whole list without a dependency from one block to the next, so that the
/// processor works on several blocks at once (a block's chain from positions to weight is long).
struct ScanLanes {
    alignas(32) std::array<double, kPersonCount> closeness{};   ///< single-precision signal
    alignas(32) std::array<double, kPersonCount> quarterRel{};  ///< |rel| / 4
    alignas(32) std::array<double, kPersonCount> cosine{};      ///< cos(|rel| / 4)
    alignas(32) std::array<double, kPersonCount> weight{};
    alignas(32) std::array<std::int64_t, kPersonCount> onLeft{};          ///< all ones or all zeros
    std::array<std::uint8_t, kPersonCount / UsedPersons::kBlock> redo{};  ///< lanes to redo
};

/// An avoidance scan of person p, in slot `self` of `used`, over every other used person in
/// index order; returns the sums before normalising, bit for bit those of `ScanOthers`.
using UsedScan = SideSums (*)(const UsedPersons& used, int self, const PersonRecord& p,
                              ScanLanes& lanes);

/// The scan with the C library, one slot at a time: any processor. Needs no `lanes`.
SideSums ScanUsedPortable(const UsedPersons& used, int self, const PersonRecord& p,
                          ScanLanes& lanes);

/// Four slots at a time with AVX2 and FMA; only in x86-64 builds, and only to be called when
/// the processor has both. p's heading must be finite and within `kAvx2HeadingLimit` and its
/// position finite; other persons may stand anywhere.
SideSums ScanUsedAvx2(const UsedPersons& used, int self, const PersonRecord& p, ScanLanes& lanes);

/// Radians, two turns: headings beyond take more than one wrap pass for most bearings, which the
/// kernel leaves to the reference scan. The step keeps headings within one turn.
inline constexpr double kAvx2HeadingLimit = 4.0 * 3.14159265358979323846;

}  // namespace vandro::steer
