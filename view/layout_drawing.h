#pragma once
// The scene's layout as the arena shows it: exits and sources as filled outlines, walls as dark
// lines over them. The window's arena, the runner's pictures and its videos all draw it here.

#include <QColor>
#include <QPainter>

#include "model/scene_layout.h"
#include "view/arena_view.h"

namespace vandro {

/// Colours of the layout. Each is a colour of the GIF palette's colour cube, so a GIF keeps it
/// exactly without an entry of its own.
inline const QColor kWallColour{51, 51, 102};
inline const QColor kExitFill{204, 255, 204};
inline const QColor kExitOutline{0, 153, 51};
inline const QColor kSourceFill{204, 204, 255};
inline const QColor kSourceOutline{51, 102, 204};

/// Pixels across a wall's line in the start view; it grows with the zoom.
inline constexpr int kWallPenWidth = 3;

/// Draws `layout` through `mapping` with `painter`, without antialiasing (every pixel in one of
/// the colours above): the exits, then the sources (a line source as a line), then the walls.
void DrawLayout(QPainter& painter, const ArenaMapping& mapping, const SceneLayout& layout);

}  // namespace vandro
