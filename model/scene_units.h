#pragma once
// The scale of a scene: how long a world unit is and how long a frame lasts. The step knows
// neither; the exports and the measures turn world units and frames into metres and seconds
// with them. A parameter file holds none: its scene has the defaults.

#include <cmath>
#include <optional>
#include <string>

namespace vandro {

/// Metres in a world unit by default: a person's radius of 5 units is 0.2 m.
inline constexpr double kDefaultMetresPerUnit = 0.04;
/// Seconds a frame lasts by default: the window runs 30 frames a second.
inline constexpr double kDefaultSecondsPerFrame = 1.0 / 30.0;

struct SceneUnits {
    double metresPerUnit = kDefaultMetresPerUnit;      ///< metres in one world unit
    double secondsPerFrame = kDefaultSecondsPerFrame;  ///< seconds from one frame to the next

    double Metres(double worldUnits) const { return worldUnits * metresPerUnit; }
    double Seconds(double frames) const { return frames * secondsPerFrame; }
    double FramesPerSecond() const { return 1.0 / secondsPerFrame; }

    bool operator==(const SceneUnits&) const = default;
};

/// A scale given in place of a scene's own (on the command line, by a caller): each part that is
/// given replaces the scene's.
struct UnitsChoice {
    std::optional<double> metresPerUnit;
    std::optional<double> secondsPerFrame;

    SceneUnits Over(const SceneUnits& scene) const {
        return {metresPerUnit.value_or(scene.metresPerUnit),
                secondsPerFrame.value_or(scene.secondsPerFrame)};
    }
};

/// True for a scale that measures can use: a finite number above 0 whose inverse is finite.
inline bool IsScale(double value) {
    return std::isfinite(value) && value > 0.0 && std::isfinite(1.0 / value);
}

/// Why `units` cannot be used ("seconds_per_frame: expected a finite number above 0"), or
/// none. The names are those of the scene files and of the command line's options.
inline std::optional<std::string> UnitsProblem(const SceneUnits& units) {
    if (!IsScale(units.metresPerUnit)) {
        return std::string("metres_per_unit: expected a finite number above 0");
    }
    if (!IsScale(units.secondsPerFrame)) {
        return std::string("seconds_per_frame: expected a finite number above 0");
    }
    return std::nullopt;
}

}  // namespace vandro
