#include "model/person_table.h"

#include <algorithm>

namespace vandro {

std::int32_t CountUsed(const PersonTable& table) {
    return static_cast<std::int32_t>(
        std::count_if(table.persons.begin(), table.persons.end(),
                      [](const PersonRecord& p) { return p.Activity != Activity::Unused; }));
}

void DefaultScene(PersonTable& table) {
    // Only the parameters of person 0 are set: its working values, position and heading keep
    // whatever they held, as do all fields but Activity of the other persons.
    PersonRecord& p = table[0];
    p.InitX = -450.0f;
    p.InitY = 100.0f;
    p.InitDir = 0.0f;
    p.AvoidProx.R = 100.0f;
    p.AvoidProx.G = 60.0f;
    p.AvoidDir.R = 100.0f;
    p.AvoidDir.G = 25.0f;
    p.DestProx.R = 250.0f;
    p.DestProx.G = 15.0f;
    p.DestDir.R = 0.0f;
    p.DestDir.G = 100.0f;
    p.SeekProx.R = 0.0f;
    p.SeekProx.G = 0.0f;
    p.SeekDir.R = 0.0f;
    p.SeekDir.G = 0.0f;
    p.SeekMode = SeekMode::SeekDestination;
    p.SeekPerNum = 0;
    p.Activity = Activity::Active;
    p.DestX = 450.0f;
    p.DestY = -350.0f;
    for (int i = 1; i < kPersonCount; ++i) table[i].Activity = Activity::Unused;
}

void ClearRecord(PersonTable& table, int index) {
    table[index] = PersonRecord{};  // value-initialisation zeroes every member, Reserved too
    table[index].Activity = Activity::Unused;
}

}  // namespace vandro
