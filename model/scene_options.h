#pragma once
// The options of a scene: those that change how the step senses and moves, and what the scene
// says for its exports and measures (its scale and where it is measured), which the step never
// reads. A parameter file holds none: its scene has the defaults, which give the step's results
// as they have always been. Scene JSON and the binary scene form store them.

#include <optional>

#include "model/measurement_geometry.h"
#include "model/scene_units.h"

namespace vandro {

/// Who sees which positions within one frame.
enum class UpdateOrder {
    /// Persons are stepped one after the other in index order; each sees the new positions of
    /// those stepped before it in the frame and the old ones of the rest.
    Sequential,
    /// Every person sees the positions at the start of the frame; the order of the persons
    /// then matters only for the heading noise, drawn in index order.
    Simultaneous,
};

struct SceneOptions {
    /// World units: others at a gap (centre distance less two radii, floored at 0) at or
    /// beyond it are left out of the avoidance scan. None: every used person is scanned.
    std::optional<double> avoidRange;
    /// The count the side sums are divided by (the sums are scaled by 100 / it). None: the used
    /// count, as last counted. A fixed number keeps sensing local in a large crowd.
    std::optional<double> avoidNorm;
    UpdateOrder update = UpdateOrder::Sequential;
    /// What a world unit and a frame are in metres and seconds, for the exports and the
    /// measures; the step reads none of it.
    SceneUnits units{};
    /// The scene's measurement areas and lines, world units; the step reads none of it.
    MeasurementGeometry measurement{};

    bool operator==(const SceneOptions&) const = default;
};

/// True for the options of a parameter file's scene: nothing set.
inline bool AreDefault(const SceneOptions& options) { return options == SceneOptions{}; }

}  // namespace vandro
