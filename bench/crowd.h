#pragma once
// The benchmarks' crowd: 256 default pedestrians in a 16 by 16 grid, 20 units apart, all bound
// for the default destination.

#include "model/person_table.h"

namespace vandro::bench {

inline PersonTable CrowdOf256() {
    PersonTable table{};
    DefaultScene(table);
    for (int i = 0; i < kPersonCount; ++i) {
        table[i] = table[0];
        table[i].InitX = static_cast<float>(-450 + (i % 16) * 20);
        table[i].InitY = static_cast<float>(-150 + (i / 16) * 20);
    }
    return table;
}

}  // namespace vandro::bench
