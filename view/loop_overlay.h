#pragma once
// The loop overlay: what one person's loops aim at, drawn over the arena's picture and never
// into it: its heading, lines to the person it seeks and to its destination, and the rest rings
// at which the closeness loops' errors are zero. Qt drawing only, no widgets.

#include <QColor>
#include <QLineF>
#include <QPointF>
#include <QRectF>
#include <QRegion>
#include <optional>

#include "model/person_table.h"
#include "view/arena_view.h"

class QPainter;

namespace vandro {

/// The overlay's own colour: a blue that no person, marker or trail is drawn in.
inline const QColor kOverlayColour{0, 110, 235};

/// World units of the heading line: three persons' widths.
inline constexpr double kHeadingLineLength = 6.0 * kPersonRadius;

/// The overlay of one person in client pixels (continuous coordinates: the centre of pixel
/// (x, y) is (x + 0.5, y + 0.5)).
struct LoopOverlayShapes {
    QRectF selection;                       ///< a ring just outside the person's circle
    std::optional<QLineF> heading;          ///< Active persons: from the centre along the heading
    std::optional<QLineF> toSought;         ///< seeking a person (SeekMode Person) of the table
    std::optional<QLineF> toDestination;    ///< a destination loop has a gain
    std::optional<QRectF> destinationRing;  ///< box of the rest ring around the destination
    std::optional<QRectF> seekRing;         ///< box of the rest ring around the sought person

    bool operator==(const LoopOverlayShapes&) const = default;
};

/// The overlay of person `i` as the table stands, on the arena of `mapping`: none for an index
/// outside the table or an Unused record; an obstacle gets only the selection ring. The world
/// circles of the rings are ellipses where the two scales differ. A ring is left out where the
/// reference gives no rest distance (DestinationRestDistance, SeekRestDistance).
std::optional<LoopOverlayShapes> MakeLoopOverlay(const PersonTable& table,
                                                 const ArenaMapping& mapping, int i);

/// Paints the overlay, antialiased, in kOverlayColour: solid heading and rings, dashed lines
/// to the targets.
void PaintLoopOverlay(QPainter& painter, const LoopOverlayShapes& shapes);

/// The pixels inside `bounds` that PaintLoopOverlay may touch, as small rectangles along each
/// line and ring, so that repainting the overlay's area copies little of the picture.
QRegion LoopOverlayRegion(const LoopOverlayShapes& shapes, const QRect& bounds);

}  // namespace vandro
