#pragma once
// The colour maps of colour by signal: 32 levels of a perceptually uniform map that stays
// readable with the common kinds of colour blindness, sequential for values that run from low
// to high and cyclic for angles, whose ends meet. Plain C++: the table and its lookup only.

#include <array>
#include <cstdint>
#include <optional>

namespace vandro {

/// One colour of a map, 8 bits a channel.
struct MapColour {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;

    friend bool operator==(const MapColour&, const MapColour&) = default;
};

enum class ColourMapKind {
    Sequential,  ///< viridis: dark purple, blue, green, yellow
    Cyclic,      ///< twilight: light, blue, dark, red, light again; for angles
};

/// Levels of every map. Few enough that a GIF holds each of them exactly beside the arena's own
/// colours, and many enough that neighbouring levels can hardly be told apart.
inline constexpr int kColourLevels = 32;

/// The colours of a map, the lowest value's first.
const std::array<MapColour, kColourLevels>& ColourLevels(ColourMapKind kind);

/// The level of `value` on a range from `low` to `high` (high > low): the range cut into 32
/// equal parts, the first and the last running on past their ends, so that a value outside the
/// range takes the nearer end's level. On a cyclic map the range is one turn and a value outside
/// it wraps around instead. None for a value that is not a number.
std::optional<int> ColourLevel(ColourMapKind kind, double value, double low, double high);

}  // namespace vandro
