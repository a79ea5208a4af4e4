#pragma once
// What part of the world the arena shows: a zoom over the start view and the world point at the
// arena's middle. The start view fills the arena with the world's 1000 by 800 units, as every
// scene of a parameter file is first shown; zooming multiplies both scales by one factor (the
// world keeps the start view's stretch), panning moves the point shown at the middle, and a fit
// shows the whole scene.

#include <QPointF>
#include <QSize>

#include "model/person_table.h"
#include "model/world_extent.h"

namespace vandro {

/// Pixels of the client area left of and above the arena: the column of command buttons.
inline constexpr int kArenaLeft = 80;
inline constexpr int kArenaTop = 0;

/// The view of the arena. The default is the start view.
struct ArenaViewport {
    double zoom = 1.0;    ///< scales over the start view's, kMinZoom to kMaxZoom
    double focusX = 0.0;  ///< world units: the point shown at the middle of the arena
    double focusY = 0.0;

    friend bool operator==(const ArenaViewport&, const ArenaViewport&) = default;
};

/// Zoom limits: out far enough for a scene a million units across, in until a person's circle
/// is some 640 pixels across.
inline constexpr double kMinZoom = 1.0 / 1024.0;
inline constexpr double kMaxZoom = 64.0;
/// The zoom of one notch of the mouse wheel, and of one press of + or -.
inline constexpr double kZoomStep = 1.25;

/// Places farther than this from the origin, in world units, are left out of a fit: a person
/// that walked off toward infinity does not shrink the scene to nothing.
inline constexpr double kFitReach = 1.0e6;

/// The view zoomed by `factor` about `pixel` (client pixels): the world point under the pixel
/// stays under it. The zoom is held within its limits.
ArenaViewport ZoomedAbout(const ArenaViewport& view, QSize client, QPointF pixel, double factor);

/// The view with the world moved by `pixels` on the screen (x right, y down), as a drag with
/// the mouse moves it.
ArenaViewport PannedBy(const ArenaViewport& view, QSize client, QPointF pixels);

/// The view that shows the whole scene: the world rectangle together with every used person's
/// place and the destination of every Active person that seeks its destination, with a margin
/// of 2% on each side where the scene reaches beyond the world. A scene within the world gets
/// the start view exactly. Non-finite places and places beyond kFitReach are left out.
ArenaViewport FitViewport(const PersonTable& table);

/// The view a scene is first shown in: the start view for a table of at most 256 persons (every
/// parameter file's), else the fit of the scene as it stands.
ArenaViewport StartViewport(const PersonTable& table);

}  // namespace vandro
