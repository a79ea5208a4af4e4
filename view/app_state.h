#pragma once
// The program's process-wide state: the person table and the flags that the frame loop, the
// window, the editor and the copy set-up read and write. One instance lives at the top of the
// program (and one per test); everything else receives it by reference.

#include <cstdint>

#include "model/person_table.h"
#include "model/random_generator.h"

namespace vandro {

enum class RunState : std::int32_t { Stopped = 0, Running = 1 };

struct AppState {
    explicit AppState(RandomGenerator generator) : random(generator) {}

    PersonTable table{};         ///< all zero at start-up: every record Inactive
    std::int32_t usedCount = 0;  ///< as last counted by CountUsed
    RandomGenerator random;      ///< the program's one generator

    // Frame loop
    RunState runState = RunState::Stopped;
    bool loadDone = false;
    bool paused = false;

    // Main window
    bool trailsOn = false;
    bool helpShown = false;

    // Parameter editor
    bool editMode = false;
    std::int16_t currentPerson = 0;

    // Copy set-up
    bool copyPanelShown = false;
    bool randomPosition = false;
    std::int16_t copyFirst = 0;
    std::int16_t copyLast = 0;
};

}  // namespace vandro
