#pragma once
// The arena's extent in world units: the window maps it onto its client area, and the exports
// and measures take it as the walkable area of a scene without walls.

namespace vandro {

/// World extent in world units; the origin is the arena centre, y points up.
inline constexpr int kWorldWidth = 1000;
inline constexpr int kWorldHeight = 800;

}  // namespace vandro
