#pragma once
// The benchmarks' crowd: default pedestrians in a grid 16 wide, 20 units apart, all bound for
// the default destination.

#include "model/person_table.h"

namespace vandro::bench {

/// `count` walkers (1 to 256) in persons 0 to count - 1; the others are Unused.
inline PersonTable Crowd(int count = kFilePersonCount) {
    PersonTable table{};
    DefaultScene(table);
    for (int i = 0; i < count; ++i) {
        table[i] = table[0];
        table[i].InitX = static_cast<float>(-450 + (i % 16) * 20);
        table[i].InitY = static_cast<float>(-150 + (i / 16) * 20);
    }
    return table;
}

}  // namespace vandro::bench
