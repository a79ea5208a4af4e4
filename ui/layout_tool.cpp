/*
 * Turns mouse presses, moves and releases into edits of the scene's layout, and paints the
 * unfinished drawing and the selection over the arena. Release sorts a press into a click or a
 * drag; both turn pixels into whole world units, and their edits, like a deletion, go through
 * Apply, which tries them on a copy and stores the result as one undo step. Between clicks the
 * state is a lone first point, or the index of the wall being extended, plus the selected thing's
 * index. These indices hold only while the layout's lists stay as they are, so Forget must follow
 * a change from elsewhere.
 */
#include "ui/layout_tool.h"

#include <QPainter>
#include <QPen>
#include <QPolygon>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "editing/edit_history.h"
#include "view/arena_view.h"
#include "view/layout_drawing.h"

namespace vandro {
namespace {

// Pixels a hand moves in a click: a press let go within them is a click, not a drag.
constexpr int kClickSlop = 3;

// The selection is outlined in orange, apart from every colour of the arena and its layout.
const QColor kSelectionColour(255, 128, 0);

// The births a second of a source just drawn: one person a second.
constexpr float kNewSourceRate = 1.0f;

// Pixels across a wall's line as the arena draws it: it grows with the zoom, up to 64.
int WallLineWidth(const ArenaMapping& mapping) {
    const double width = std::nearbyint(kWallPenWidth * mapping.zoom);
    // The cap is applied while the width is still a double, so a huge zoom gives 64 instead of a
    // cast beyond int's range. A width that rounds to 0 is drawn as 1.
    return width >= 1.0 ? static_cast<int>(std::min(width, 64.0)) : 1;  // NaN gives 1
}

// Projects p onto the line through a and b and clamps the foot to the segment, so that beyond an
// end the distance is to that end: for a (0,0), b (10,0) and p (13,4), t is 1.3, clamped to 1, and
// the distance is 5. Where a equals b, t stays 0, which avoids a division by zero.
double PixelDistanceToSegment(QPointF p, QPointF a, QPointF b) {
    const QPointF ab = b - a;
    const double length2 = QPointF::dotProduct(ab, ab);
    double t = length2 > 0.0 ? QPointF::dotProduct(p - a, ab) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF d = p - (a + t * ab);
    return std::hypot(d.x(), d.y());
}

// The first point is not repeated at the end: whoever uses the polygon decides whether it is
// closed.
QPolygon ScreenOutline(const ArenaMapping& mapping, const std::vector<LayoutPoint>& points) {
    QPolygon polygon;
    for (const LayoutPoint p : points) polygon << ScreenPoint(mapping, p.x, p.y);
    return polygon;
}

// The distance from `pixel` to the outline, closing it when `closed`; 0 inside a closed one.
double DistanceToOutline(const QPolygon& outline, bool closed, QPoint pixel) {
    if (closed && outline.size() >= 3 && outline.containsPoint(pixel, Qt::OddEvenFill)) return 0.0;
    double nearest = std::numeric_limits<double>::infinity();
    const int n = static_cast<int>(outline.size());
    // The modulo below joins the last point to the first: four points give four segments when
    // closed and three when open. With no points the loop does not run and the distance stays
    // infinite, so an empty outline is never within reach.
    const int segments = closed ? n : n - 1;
    for (int k = 0; k < segments; ++k) {
        nearest =
            std::min(nearest, PixelDistanceToSegment(pixel, outline[k], outline[(k + 1) % n]));
    }
    // A single point has no segment when open, so without this line it could not be clicked.
    if (n == 1) nearest = std::hypot(pixel.x() - outline[0].x(), pixel.y() - outline[0].y());
    return nearest;
}

// The nearest of `things` within reach of `pixel`.
template <class Thing, class Outline>
std::optional<std::size_t> NearestWithin(const std::vector<Thing>& things, Outline outline,
                                         QPoint pixel, double reach) {
    std::optional<std::size_t> nearest;
    double best = reach;
    for (std::size_t k = 0; k < things.size(); ++k) {
        const auto [polygon, closed] = outline(things[k]);
        const double d = DistanceToOutline(polygon, closed, pixel);
        // A thing exactly at the reach still counts, and of equally near ones the later in the
        // list wins: where two exits overlap, both are at distance 0 and the second is taken.
        if (d <= best) {
            best = d;
            nearest = k;
        }
    }
    return nearest;
}

// Whether the selection names a thing of the layout.
bool Selects(const SceneLayout& layout, const LayoutSelection& selection) {
    // Checks only that the index is in range, not that the same thing still stands there.
    switch (selection.kind) {
        case LayoutSelection::Kind::Wall:
            return selection.index < layout.walls.size();
        case LayoutSelection::Kind::Exit:
            return selection.index < layout.exits.size();
        case LayoutSelection::Kind::Source:
            return selection.index < layout.sources.size();
    }
    return false;
}

QString ModeText(LayoutToolMode mode) {
    switch (mode) {
        case LayoutToolMode::Off:
            return {};
        case LayoutToolMode::Wall:
            return QStringLiteral(
                "Walls: drag a segment, or click point by point (a double click or Enter ends "
                "it); a click on a wall selects it, Delete removes it; Escape leaves");
        case LayoutToolMode::Exit:
            return QStringLiteral(
                "Exits: drag a rectangle; a click on one selects it, Delete removes it; Escape "
                "leaves");
        case LayoutToolMode::Source:
            return QStringLiteral(
                "Sources: drag a rectangle, whose persons are made from the person the editor "
                "shows, one a second; a click on one selects it, Delete removes it; Escape "
                "leaves");
    }
    return {};
}

}  // namespace

// The kinds are tried in turn and the first with a hit wins, even if a later kind is nearer: a
// wall 4 pixels away is taken before a source that holds the pixel.
std::optional<LayoutSelection> LayoutThingAt(const ArenaMapping& mapping, const SceneLayout& layout,
                                             QPoint pixel) {
    using Kind = LayoutSelection::Kind;
    // Distances are measured from the wall's centre line, so half its drawn width is added: a wall
    // 10 pixels wide is taken within 5 + 5 = 10 pixels.
    const double wallReach = kLayoutGrabPixels + WallLineWidth(mapping) / 2.0;
    const auto wallLine = [&](const Wall& wall) {
        return std::pair{ScreenOutline(mapping, wall.points), wall.closed};
    };
    if (auto k = NearestWithin(layout.walls, wallLine, pixel, wallReach))
        return LayoutSelection{Kind::Wall, *k};
    const auto sourceOutline = [&](const Source& source) {
        // With fewer than three points a source has no inside and is grabbed as a line; Paint
        // marks it by the same rule.
        return std::pair{ScreenOutline(mapping, source.points), source.points.size() >= 3};
    };
    if (auto k = NearestWithin(layout.sources, sourceOutline, pixel, kLayoutGrabPixels))
        return LayoutSelection{Kind::Source, *k};
    const auto exitOutline = [&](const Exit& exit) {
        return std::pair{ScreenOutline(mapping, exit.points), true};
    };
    if (auto k = NearestWithin(layout.exits, exitOutline, pixel, kLayoutGrabPixels))
        return LayoutSelection{Kind::Exit, *k};
    return std::nullopt;
}

// With centreY 300 and scaleY 2, pixel y 280 is world y 10. Rounding to whole units lets the
// callers compare points exactly: when zoomed in, neighbouring pixels give the same point.
LayoutPoint WorldPointAt(const ArenaMapping& mapping, QPoint pixel) {
    // Screen y grows downwards, world y upwards.
    const double x = (pixel.x() - mapping.centreX) / static_cast<double>(mapping.scaleX);
    const double y = (mapping.centreY - pixel.y()) / static_cast<double>(mapping.scaleY);
    return {static_cast<float>(std::nearbyint(x)), static_cast<float>(std::nearbyint(y))};
}

// The view, the scene and the history are held by reference and must outlive the tool. `shown` is
// called anew for each edit, so whatever it reads must stay alive too.
LayoutTool::LayoutTool(const ArenaView& view, Scene& scene, EditHistory& history,
                       std::function<int()> shown, QObject* parent)
    : QObject(parent), view_(view), scene_(scene), history_(history), shown_(std::move(shown)) {}

const ArenaMapping& LayoutTool::Mapping() const { return view_.Mapping(); }

void LayoutTool::SetMode(LayoutToolMode mode) {
    // Setting the current mode again leaves a polyline under way and sends no signals.
    if (mode == mode_) return;
    mode_ = mode;
    // A button still held loses its press, so its release draws nothing in the new mode.
    press_.reset();
    firstPoint_.reset();
    openWall_.reset();
    if (mode == LayoutToolMode::Off) selection_.reset();
    emit modeChanged(mode);
    emit message(ModeText(mode));
    emit overlayChanged();
}

void LayoutTool::NextMode() {
    switch (mode_) {
        case LayoutToolMode::Off:
            return SetMode(LayoutToolMode::Wall);
        case LayoutToolMode::Wall:
            return SetMode(LayoutToolMode::Exit);
        case LayoutToolMode::Exit:
            return SetMode(LayoutToolMode::Source);
        case LayoutToolMode::Source:
            return SetMode(LayoutToolMode::Off);
    }
}

void LayoutTool::Press(QPoint pixel) {
    if (!On()) return;
    press_ = pixel;
    mouse_ = pixel;
    dragging_ = false;
}

void LayoutTool::Move(QPoint pixel) {
    if (!press_) return;
    mouse_ = pixel;
    // The distance is across plus down: 2 and 2 make 4, a drag, while 3 straight across is still a
    // click. Once set, the flag stays until the release, so coming back to the start does not turn
    // a drag into a click.
    if ((pixel - *press_).manhattanLength() > kClickSlop) dragging_ = true;
    if (dragging_) emit overlayChanged();
}

void LayoutTool::Release(QPoint pixel) {
    if (!press_) return;
    // Takes the last position into account, so a release far from the press is a drag even if no
    // move was reported in between.
    Move(pixel);
    // The press is cleared before the edit, so a repaint that the edit's signals cause no longer
    // shows the draft.
    const QPoint from = *std::exchange(press_, std::nullopt);
    if (dragging_) {
        FinishDrag(from, pixel);
    } else {
        // A click counts where the button went down, not where it came up.
        Click(from);
    }
    dragging_ = false;
    emit overlayChanged();
}

void LayoutTool::DoubleClick(QPoint) {
    if (!On()) return;
    press_.reset();  // the second press: its release adds nothing
    EndPolyline();
}

// The scene is not touched: each click has already made its own undo step. A first point without a
// second simply goes, leaving no wall.
void LayoutTool::EndPolyline() {
    firstPoint_.reset();
    openWall_.reset();
    emit overlayChanged();
}

// The open wall and the selection are indices into the layout's lists. Kept after an undo or a
// load, they could name another thing, or lie past the end, where Click's at() would throw.
void LayoutTool::Forget() {
    press_.reset();
    firstPoint_.reset();
    openWall_.reset();
    selection_.reset();
    emit overlayChanged();
}

// With a polyline under way a click adds its next point; otherwise it selects what is under
// it, or, in the wall mode on open ground, starts a polyline.
void LayoutTool::Click(QPoint pixel) {
    const LayoutPoint point = WorldPointAt(Mapping(), pixel);
    if (openWall_) {
        const std::size_t wall = *openWall_;
        if (scene_.layout.walls.at(wall).points.back() == point) return;  // no segment
        // If the extension is refused, the wall stays open and the next click can try another
        // point.
        Apply(QStringLiteral("The wall is not extended"),
              [&](SceneLayout& layout) { ExtendWall(layout, wall, point); });
        return;
    }
    if (firstPoint_) {
        if (*firstPoint_ == point) return;
        const Wall wall{{*firstPoint_, point}, false};
        firstPoint_.reset();
        // The new wall's index is taken as the last one, which relies on AddWall appending. After
        // a refusal neither a first point nor an open wall is left, so the polyline starts afresh.
        if (Apply(QStringLiteral("The wall is not drawn"),
                  [&](SceneLayout& layout) { AddWall(layout, wall); }))
            openWall_ = scene_.layout.walls.size() - 1;
        return;
    }
    // Reached only with no polyline under way, so a polyline's later points can be put on top of
    // other things without selecting them. A click on open ground clears the selection.
    selection_ = LayoutThingAt(Mapping(), scene_.layout, pixel);
    if (!selection_ && mode_ == LayoutToolMode::Wall) firstPoint_ = point;
}

// A drag draws a segment, which clicks then extend, or a rectangle.
void LayoutTool::FinishDrag(QPoint from, QPoint to) {
    const LayoutPoint a = WorldPointAt(Mapping(), from);
    const LayoutPoint b = WorldPointAt(Mapping(), to);
    firstPoint_.reset();
    openWall_.reset();
    selection_.reset();
    if (mode_ == LayoutToolMode::Wall) {
        // A drag of more than 3 pixels can still start and end on one world point when zoomed in.
        if (a == b) return;
        if (Apply(QStringLiteral("The wall is not drawn"), [&](SceneLayout& layout) {
                AddWall(layout, Wall{{a, b}, false});
            }))
            openWall_ = scene_.layout.walls.size() - 1;
        return;
    }
    if (a.x == b.x || a.y == b.y) return;  // a rectangle of no area
    // The corners run round the rectangle: a drag from (0,0) to (4,2) gives (0,0), (4,0), (4,2),
    // (0,2). The direction of the drag decides which way round.
    std::vector<LayoutPoint> outline{a, {b.x, a.y}, b, {a.x, b.y}};
    if (mode_ == LayoutToolMode::Exit) {
        Apply(QStringLiteral("The exit is not drawn"),
              [&](SceneLayout& layout) { AddExit(layout, Exit{outline}); });
    } else {
        // Only the source mode is left here: Press needs the tool on, and SetMode drops a held
        // press.
        const Source source = NewSource(std::move(outline));
        Apply(QStringLiteral("The source is not drawn"),
              [&](SceneLayout& layout) { AddSource(layout, source); });
    }
}

void LayoutTool::DeleteSelected() {
    if (!selection_) return;
    // The selection is given up before the edit, since its index would name something else
    // afterwards; it is gone even if the removal is refused. The open wall goes too, as removing a
    // wall can shift its index.
    const LayoutSelection selected = *std::exchange(selection_, std::nullopt);
    openWall_.reset();
    firstPoint_.reset();
    Apply(QStringLiteral("It is not removed"), [&](SceneLayout& layout) {
        switch (selected.kind) {
            case LayoutSelection::Kind::Wall:
                RemoveWall(layout, selected.index);
                break;
            case LayoutSelection::Kind::Exit:
                RemoveExit(layout, selected.index);
                break;
            case LayoutSelection::Kind::Source:
                RemoveSource(layout, selected.index);
                break;
        }
    });
    emit overlayChanged();
}

// True means that the scene now holds the edit, and Click and FinishDrag read the new wall's index
// on that ground.
bool LayoutTool::Apply(const QString& what, const std::function<void(SceneLayout&)>& edit) {
    SceneLayout tried = scene_.layout;
    edit(tried);
    if (const auto problem = LayoutProblem(tried, scene_.table.Count())) {
        emit message(QStringLiteral("%1: %2").arg(what, QString::fromStdString(*problem)));
        return false;
    }
    // The scene changes only inside this callback. Should the history return false, no message is
    // sent from here.
    if (!history_.RecordLayout(shown_(), [&] { scene_.layout = std::move(tried); })) return false;
    emit message(ModeText(mode_));
    emit layoutEdited();
    return true;
}

// The person the editor shows, where there is one, is the template: set it up first, then draw.
Source LayoutTool::NewSource(std::vector<LayoutPoint> outline) const {
    Source source;
    source.points = std::move(outline);
    source.rate = kNewSourceRate;
    const int person = shown_();
    // `shown` may give an index that is no person; the source then keeps its default person and
    // waypoints.
    if (IsPersonIndex(scene_.table, person)) {
        source.person = scene_.table[person];
        source.waypoints = WaypointsOf(scene_.layout, person);
    }
    // Set last, so that it overrides the activity copied from the template.
    source.person.Activity = Activity::Active;
    return source;
}

void LayoutTool::Paint(QPainter& painter) const {
    if (!On()) return;
    const ArenaMapping& mapping = Mapping();
    // Holds only the thing being dragged, so DrawLayout can draw it like a finished one. It is not
    // checked: a shape that the release will refuse is shown all the same.
    SceneLayout draft;
    if (press_ && dragging_) {
        const LayoutPoint a = WorldPointAt(mapping, *press_);
        const LayoutPoint b = WorldPointAt(mapping, mouse_);
        if (mode_ == LayoutToolMode::Wall) {
            draft.walls.push_back({{a, b}, false});
        } else {
            const std::vector<LayoutPoint> outline{a, {b.x, a.y}, b, {a.x, b.y}};
            if (mode_ == LayoutToolMode::Exit) {
                draft.exits.push_back({outline});
            } else {
                Source source;
                source.points = outline;
                draft.sources.push_back(std::move(source));
            }
        }
    }
    painter.save();
    // Intersecting keeps any clip the caller has set, and the restore at the end brings back its
    // pen and brush as well.
    painter.setClipRect(
        QRect(mapping.left, mapping.top, painter.device()->width(), painter.device()->height()),
        Qt::IntersectClip);
    DrawLayout(painter, mapping, draft);
    if (firstPoint_) {
        // A polyline's first point, before its second makes it a wall.
        const QPoint at = ScreenPoint(mapping, firstPoint_->x, firstPoint_->y);
        painter.setPen(Qt::NoPen);
        painter.setBrush(kWallColour);
        painter.drawEllipse(at, kWallPenWidth, kWallPenWidth);
    }
    // Guards the at() calls below, which would throw in the middle of painting if the index had
    // gone out of range.
    if (selection_ && Selects(scene_.layout, *selection_)) {
        QPen pen(kSelectionColour, 2, Qt::DashLine);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        const SceneLayout& layout = scene_.layout;
        switch (selection_->kind) {
            case LayoutSelection::Kind::Wall: {
                const Wall& wall = layout.walls.at(selection_->index);
                pen.setWidth(WallLineWidth(mapping) + 6);  // three pixels each side
                pen.setStyle(Qt::SolidLine);
                pen.setCapStyle(Qt::RoundCap);
                painter.setPen(pen);
                const QPolygon line = ScreenOutline(mapping, wall.points);
                wall.closed ? painter.drawPolygon(line) : painter.drawPolyline(line);
                // The wall itself stays visible inside its mark.
                SceneLayout alone;
                alone.walls.push_back(wall);
                DrawLayout(painter, mapping, alone);
                break;
            }
            case LayoutSelection::Kind::Exit:
                painter.drawPolygon(
                    ScreenOutline(mapping, layout.exits.at(selection_->index).points));
                break;
            case LayoutSelection::Kind::Source: {
                const Source& source = layout.sources.at(selection_->index);
                const QPolygon outline = ScreenOutline(mapping, source.points);
                source.points.size() >= 3 ? painter.drawPolygon(outline)
                                          : painter.drawPolyline(outline);
                break;
            }
        }
    }
    painter.restore();
}

}  // namespace vandro
