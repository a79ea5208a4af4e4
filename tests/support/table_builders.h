#pragma once
// Small builders of person tables for tests.

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "model/person_table.h"

namespace vandro::testing {

/// True when both tables hold the same persons, byte for byte, wide seek targets included.
inline bool SameBytes(const PersonTable& a, const PersonTable& b) {
    if (a.Count() != b.Count() || a.HasWideTargets() != b.HasWideTargets()) return false;
    const auto records = a.Records(), others = b.Records();
    const auto targets = a.WideTargets(), otherTargets = b.WideTargets();
    return (records.empty() ||
            std::memcmp(records.data(), others.data(), records.size_bytes()) == 0) &&
           std::equal(targets.begin(), targets.end(), otherTargets.begin());
}

/// A table in which every record is cleared and Unused.
inline PersonTable UnusedTable() {
    PersonTable table{};
    for (int i = 0; i < table.Count(); ++i) ClearRecord(table, i);
    return table;
}

/// Makes record i an Active person standing at (x, y) with the given heading, with the default
/// pedestrian's loop parameters and its destination at (destX, destY).
inline PersonRecord& PlaceWalker(PersonTable& table, int i, float x, float y, float heading,
                                 float destX = 450.0f, float destY = -350.0f) {
    PersonTable pattern{};
    DefaultScene(pattern);
    PersonRecord& p = table[i];
    p = pattern[0];
    p.InitX = p.PosX = x;
    p.InitY = p.PosY = y;
    p.InitDir = p.Heading = heading;
    p.DestX = destX;
    p.DestY = destY;
    return p;
}

/// Makes record i an Inactive obstacle at (x, y).
inline PersonRecord& PlaceObstacle(PersonTable& table, int i, float x, float y) {
    PersonRecord& p = table[i];
    p = PersonRecord{};
    p.InitX = p.PosX = x;
    p.InitY = p.PosY = y;
    p.Activity = Activity::Inactive;
    return p;
}

/// Two walkers heading for each other's side and an obstacle between them: enough for the
/// noise, the scatter and the avoidance to matter.
inline PersonTable TwoWalkersAndAnObstacle() {
    PersonTable table = UnusedTable();
    PlaceWalker(table, 0, -400.0f, 0.0f, 0.0f, 400.0f, 0.0f);
    PlaceWalker(table, 2, 400.0f, 20.0f, 3.0f, -400.0f, 0.0f);
    PlaceObstacle(table, 5, 0.0f, 0.0f);
    return table;
}

inline std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

/// The bytes of one record as they lie in memory.
inline void RecordBytes(const PersonRecord& p, unsigned char (&out)[sizeof(PersonRecord)]) {
    std::memcpy(out, &p, sizeof p);
}

}  // namespace vandro::testing
