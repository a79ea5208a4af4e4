#pragma once
// The model's part of setting a scene up for a run.

#include "model/person_table.h"
#include "model/random_generator.h"
#include "model/scene_options.h"

namespace vandro {

/// World range of the obstacles' random places: x in -300 to 299, y in -250 to 249.
inline constexpr int kObstacleSpanX = 600;
inline constexpr int kObstacleSpanY = 500;

/// Puts the persons at their starting state, in index order: every Inactive person gets a fresh
/// random initial place (stored in `InitX`, `InitY` and copied to its position; its heading is
/// kept), or with `Fixed` placement stands at its own `InitX`, `InitY` and draws nothing; every
/// Active person goes to its initial place and heading. Unused records are not touched.
/// Drawing the obstacles is the view's business.
void ResetPersons(PersonTable& table, RandomGenerator& random,
                  ObstaclePlacement placement = ObstaclePlacement::Scattered);

}  // namespace vandro
