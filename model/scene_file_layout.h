#pragma once
// The sections of the binary scene file that hold a scene's layout (walls, exits, sources,
// waypoints) and its periodic spans. docs/scene-files.md gives their bytes; every number is
// little-endian.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/scene_layout.h"
#include "model/scene_options.h"

namespace vandro {

/// One section of the binary scene file: its tag and its payload, without the padding.
struct FileSection {
    std::array<unsigned char, 4> tag;
    std::vector<unsigned char> payload;
};

/// The sections that hold the layout and the periodic spans, in the order they are written;
/// none for a scene without them.
std::vector<FileSection> LayoutSections(const SceneOptions& options, const SceneLayout& layout);

/// True when `tag` is one of those sections' tags.
bool IsLayoutTag(const std::array<unsigned char, 4>& tag);

/// Reads one such section's payload into `options` or `layout`. Throws std::runtime_error with
/// the place inside the payload and the reason ("wall 2: 1 point; a wall needs at least 2")
/// when the payload is not one of its kind; the caller adds the section's place. What the
/// values mean (a polygon crossing itself, an exit a waypoint names) is judged afterwards, by
/// LayoutProblem.
void ReadLayoutSection(const std::array<unsigned char, 4>& tag,
                       std::span<const unsigned char> payload, SceneOptions& options,
                       SceneLayout& layout);

}  // namespace vandro
