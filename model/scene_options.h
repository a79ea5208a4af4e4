#pragma once
// The options of a scene: those that change how the step senses and moves, and what the scene
// says for its exports and measures (its scale and where it is measured), which the step never
// reads. A parameter file holds none: its scene has the defaults, which give the step's results
// as they have always been. Scene JSON and the binary scene form store them.

#include <cmath>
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

/// Where the Inactive persons (the obstacles) stand at every scene set-up.
enum class ObstaclePlacement {
    Scattered,  ///< each at a fresh random place, as a parameter file's scene always has them
    Fixed,      ///< each at its own `InitX`, `InitY`
};

/// A periodic span of one axis, world units: a position that leaves it at one end comes back
/// at the other, and distances across the seam are taken to the nearest image.
struct WrapSpan {
    float low = 0.0f;   ///< the span is [low, high)
    float high = 0.0f;  ///< above low, both finite
    bool operator==(const WrapSpan&) const = default;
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
    ObstaclePlacement obstacles = ObstaclePlacement::Scattered;
    std::optional<WrapSpan> wrapX{};  ///< x wraps over this span; none: it does not
    std::optional<WrapSpan> wrapY{};

    bool operator==(const SceneOptions&) const = default;
};

/// True for the options of a parameter file's scene: nothing set.
inline bool AreDefault(const SceneOptions& options) { return options == SceneOptions{}; }

/// True when the span can wrap positions: both ends finite, the high one above the low one.
inline bool IsGoodWrapSpan(const WrapSpan& span) {
    return std::isfinite(span.low) && std::isfinite(span.high) && span.high > span.low;
}

}  // namespace vandro
