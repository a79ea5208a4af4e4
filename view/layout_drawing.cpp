/*
 * Turns the layout's world points into integer screen polygons through the mapping and paints
 * them. Later shapes cover earlier ones, so the walls, drawn last, stay visible over exits and
 * sources. Line widths follow the zoom for walls and line sources, while the outlines of filled
 * areas stay one pixel wide.
 */
#include "view/layout_drawing.h"

#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <cmath>

namespace vandro {
namespace {

QPolygon ScreenPolygon(const ArenaMapping& mapping, const std::vector<LayoutPoint>& points) {
    QPolygon polygon;
    polygon.reserve(static_cast<int>(points.size()));
    for (const LayoutPoint p : points) polygon << ScreenPoint(mapping, p.x, p.y);
    return polygon;
}

int ZoomedWidth(const ArenaMapping& mapping, int width) {
    // A width of 3 gives 6 at zoom 2; at zoom 0.1 it rounds to 0 and is raised to 1. The cap of 64
    // is applied before the cast, so a huge zoom cannot overflow the int.
    const double zoomed = std::nearbyint(width * mapping.zoom);
    return zoomed >= 1.0 ? static_cast<int>(std::min(zoomed, 64.0)) : 1;  // NaN gives 1
}

void DrawOutline(QPainter& painter, const QPolygon& polygon, const QColor& fill,
                 const QColor& outline) {
    painter.setPen(QPen(outline, 1));
    painter.setBrush(fill);
    painter.drawPolygon(polygon);
}

}  // namespace

void DrawLayout(QPainter& painter, const ArenaMapping& mapping, const SceneLayout& layout) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const Exit& exit : layout.exits) {
        DrawOutline(painter, ScreenPolygon(mapping, exit.points), kExitFill, kExitOutline);
    }
    for (const Source& source : layout.sources) {
        const QPolygon outline = ScreenPolygon(mapping, source.points);
        // Two points enclose no area to fill, so such a source is drawn as a line.
        if (source.points.size() == 2) {
            painter.setPen(QPen(kSourceOutline, ZoomedWidth(mapping, kWallPenWidth)));
            painter.drawPolyline(outline);
        } else {
            DrawOutline(painter, outline, kSourceFill, kSourceOutline);
        }
    }
    QPen wallPen(kWallColour, ZoomedWidth(mapping, kWallPenWidth));
    wallPen.setCapStyle(Qt::RoundCap);
    wallPen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(wallPen);
    // The brush may still hold a fill from the exits or sources, which would fill closed walls.
    painter.setBrush(Qt::NoBrush);
    for (const Wall& wall : layout.walls) {
        const QPolygon line = ScreenPolygon(mapping, wall.points);
        if (wall.closed) {
            painter.drawPolygon(line);
        } else {
            painter.drawPolyline(line);
        }
    }
    painter.restore();
}

}  // namespace vandro
