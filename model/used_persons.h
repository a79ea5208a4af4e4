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

/// Working values of the AVX2 scan for every slot, rewritten for each person. The scan runs in
/// phases, each over the whole list: a block's chain of operations from positions to weight is
/// far longer than the processor's window of work in flight, while the blocks of one phase do
/// not depend on each other, so the processor works on several of them at once.
struct ScanLanes {
    alignas(32) std::array<double, kPersonCount> distance2{};  ///< dx^2 + dy^2, world units^2
    alignas(32) std::array<double, kPersonCount> bearing{};    ///< radians
    alignas(32) std::array<float, kPersonCount> rel{};         ///< bearing less heading, wrapped
    alignas(32) std::array<double, kPersonCount> left{};       ///< weight of a slot on the left
    alignas(32) std::array<double, kPersonCount> right{};      ///< and on the right
    std::array<std::uint64_t, kPersonCount / 64> redo{};       ///< a bit for each slot to redo
};

/// An avoidance scan of person p, in slot `self` of `used`, over every other used person in
/// index order; returns the sums before normalising.
using UsedScan = SideSums (*)(const UsedPersons& used, int self, const PersonRecord& p,
                              ScanLanes& lanes);

/// The scan with the C library, one slot at a time: any processor; the sums of `ScanOthers`
/// bit for bit. Needs no `lanes`.
SideSums ScanUsedPortable(const UsedPersons& used, int self, const PersonRecord& p,
                          ScanLanes& lanes);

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
