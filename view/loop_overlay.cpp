/*
 * Shows what steers one selected person: a ring around it, its heading, and lines and
 * rest-distance rings for the person it seeks and for its destination. MakeLoopOverlay works out
 * the shapes in screen coordinates from the table and the mapping. PaintLoopOverlay draws them,
 * and LoopOverlayRegion gives the pixels they may touch. Both work from the same shapes, so a
 * shape added to one needs adding to the other, and a shape left empty is skipped by both.
 */
#include "view/loop_overlay.h"

#include <QPainter>
#include <QPen>
#include <cmath>
#include <numbers>

#include "model/steering_loops.h"

namespace vandro {
namespace {

// Pixels beyond the person's circle at which the selection ring lies: clear of its pen.
constexpr double kSelectionGap = 4.0;
// The widest pen sets kStrokeReach: half of 2 is 1, and two more pixels make 3. A wider pen needs
// a longer reach, or its edge falls outside the region.
constexpr double kHeadingPenWidth = 2.0;
constexpr double kTargetPenWidth = 1.5;
// Half the widest pen, one pixel of antialiasing and one to spare.
constexpr int kStrokeReach = 3;
// Strokes are covered by rectangles this many pixels long.
constexpr double kRegionPiece = 16.0;
// A stroke longer than this is covered by its bounding box instead: a person far off the arena
// would otherwise need millions of pieces.
constexpr double kLongestPiecedStroke = 8192.0;

QPointF PixelCentre(const ArenaMapping& mapping, double x, double y) {
    // Antialiased strokes are placed by coordinates between pixels: the middle of pixel (10, 20)
    // lies at (10.5, 20.5).
    return QPointF(ScreenPoint(mapping, x, y)) + QPointF(0.5, 0.5);
}

// A scale may be negative where an axis is flipped, and the two may differ, which makes the circle
// an ellipse. Radius 10 at scales 2 and -1.5 gives a box 40 wide and 30 high.
QRectF WorldCircleBox(const ArenaMapping& mapping, QPointF centre, double radius) {
    const double rx = radius * std::fabs(mapping.scaleX);
    const double ry = radius * std::fabs(mapping.scaleY);
    return QRectF(centre.x() - rx, centre.y() - ry, 2.0 * rx, 2.0 * ry);
}

bool DestinationLoopsAct(const PersonRecord& p) {
    return p.DestProx.G != 0.0f || p.DestDir.G != 0.0f;
}

QRect PaddedBox(const QRectF& box) {
    // toAlignedRect rounds outwards to whole pixels, so no fraction of the box is lost before the
    // padding.
    return box.toAlignedRect().adjusted(-kStrokeReach, -kStrokeReach, kStrokeReach, kStrokeReach);
}

// Covers the stroke with a chain of small boxes, as one box around a long diagonal would take in a
// large area the line never touches.
void AddSegment(QRegion& region, QPointF a, QPointF b, const QRect& bounds) {
    const QRect box = PaddedBox(QRectF(a, b).normalized());
    if (!box.intersects(bounds)) return;
    const double length = std::hypot(b.x() - a.x(), b.y() - a.y());
    if (!(length <= kLongestPiecedStroke)) {  // NaN included
        region += box & bounds;
        return;
    }
    // A length of 100 gives ceil(100 / 16) = 7 pieces. A stroke of length 0 still gets one, for
    // the pixels its pen may cover.
    const int pieces = std::max(1, static_cast<int>(std::ceil(length / kRegionPiece)));
    for (int k = 0; k < pieces; ++k) {
        // Both ends are worked out from a, so rounding does not add up along the stroke and
        // neighbouring pieces meet.
        const QPointF from = a + (b - a) * (static_cast<double>(k) / pieces);
        const QPointF to = a + (b - a) * (static_cast<double>(k + 1) / pieces);
        region += PaddedBox(QRectF(from, to).normalized()) & bounds;
    }
}

void AddEllipse(QRegion& region, const QRectF& box, const QRect& bounds) {
    const QRect padded = PaddedBox(box);
    if (!padded.intersects(bounds)) return;
    const double rx = box.width() / 2.0;
    const double ry = box.height() / 2.0;
    if (!(std::max(rx, ry) <= kLongestPiecedStroke)) {
        region += padded & bounds;
        return;
    }
    // Chords of at most about a piece's length stay within half a pixel of the curve, well
    // inside the reach the rectangles add.
    const double perimeter = 2.0 * std::numbers::pi * std::max(rx, ry);
    const int chords = std::max(16, static_cast<int>(std::ceil(perimeter / kRegionPiece)));
    // Starts at angle 0; the last chord, at a full turn, comes back here and closes the ring.
    QPointF previous(box.center().x() + rx, box.center().y());
    for (int k = 1; k <= chords; ++k) {
        const double angle = 2.0 * std::numbers::pi * k / chords;
        const QPointF next(box.center().x() + rx * std::cos(angle),
                           box.center().y() + ry * std::sin(angle));
        AddSegment(region, previous, next, bounds);
        previous = next;
    }
}

}  // namespace

std::optional<LoopOverlayShapes> MakeLoopOverlay(const PersonTable& table,
                                                 const ArenaMapping& mapping, int i) {
    // The index is checked first, since the second test already reads the table.
    if (!IsPersonIndex(table, i) || table[i].Activity == Activity::Unused) return std::nullopt;
    const PersonRecord& p = table[i];
    const QPointF centre = PixelCentre(mapping, p.PosX, p.PosY);
    LoopOverlayShapes shapes;
    // The gap is in screen pixels, so the ring keeps its distance from the circle at every zoom.
    const double selection = FigureSizesAt(mapping.zoom).person + kSelectionGap;
    shapes.selection =
        QRectF(centre.x() - selection, centre.y() - selection, 2.0 * selection, 2.0 * selection);
    // A person in use but not Active gets the selection ring alone; the other shapes stay empty.
    if (p.Activity != Activity::Active) return shapes;

    const double heading = p.Heading;
    // The length is added in world units before mapping, so the line grows with the zoom and
    // follows any flip of the axes.
    shapes.heading =
        QLineF(centre, PixelCentre(mapping, p.PosX + std::cos(heading) * kHeadingLineLength,
                                   p.PosY + std::sin(heading) * kHeadingLineLength));
    if (const std::optional<int> target = SoughtPersonOf(table, i)) {
        const PersonRecord& sought = table[*target];
        const QPointF soughtCentre = PixelCentre(mapping, sought.PosX, sought.PosY);
        shapes.toSought = QLineF(centre, soughtCentre);
        if (const std::optional<double> d = SeekRestDistance(p.SeekProx.R)) {
            // The ring lies around the sought person, not the selected one: it marks how far from
            // the target the seeking loop comes to rest. Without a rest distance there is only the
            // line.
            shapes.seekRing = WorldCircleBox(mapping, soughtCentre, *d);
        }
    }
    // The destination loops run for every Active person, but with both gains 0 they change
    // nothing, and the destination of a follower is often just zeros.
    if (DestinationLoopsAct(p)) {
        const QPointF destination = PixelCentre(mapping, p.DestX, p.DestY);
        shapes.toDestination = QLineF(centre, destination);
        if (const std::optional<double> d = DestinationRestDistance(p.DestProx.R)) {
            shapes.destinationRing = WorldCircleBox(mapping, destination, *d);
        }
    }
    return shapes;
}

void PaintLoopOverlay(QPainter& painter, const LoopOverlayShapes& shapes) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    QPen solid(kOverlayColour, kTargetPenWidth);
    painter.setPen(solid);
    painter.drawEllipse(shapes.selection);
    if (shapes.destinationRing) painter.drawEllipse(*shapes.destinationRing);
    if (shapes.seekRing) painter.drawEllipse(*shapes.seekRing);

    // Copied from the solid pen, so colour and width stay the same and dashes alone tell the lines
    // from the rings.
    QPen dashed = solid;
    dashed.setStyle(Qt::DashLine);
    painter.setPen(dashed);
    if (shapes.toSought) painter.drawLine(*shapes.toSought);
    if (shapes.toDestination) painter.drawLine(*shapes.toDestination);

    QPen heading(kOverlayColour, kHeadingPenWidth);
    heading.setCapStyle(Qt::RoundCap);
    painter.setPen(heading);
    // Drawn last, so the heading stays on top where lines leave the same centre.
    if (shapes.heading) painter.drawLine(*shapes.heading);
    painter.restore();
}

// Dashed lines are covered over their whole length, gaps included, and everything is clipped to
// `bounds`.
QRegion LoopOverlayRegion(const LoopOverlayShapes& shapes, const QRect& bounds) {
    QRegion region;
    AddEllipse(region, shapes.selection, bounds);
    for (const std::optional<QRectF>& ring : {shapes.destinationRing, shapes.seekRing}) {
        if (ring) AddEllipse(region, *ring, bounds);
    }
    for (const std::optional<QLineF>& line :
         {shapes.heading, shapes.toSought, shapes.toDestination}) {
        if (line) AddSegment(region, line->p1(), line->p2(), bounds);
    }
    return region;
}

}  // namespace vandro
