#include "ui/arena_navigation.h"

#include <cmath>

#include "ui/arena_canvas.h"
#include "view/arena_view.h"

namespace vandro {
namespace {

// A pan step of the arrow keys: an eighth of the arena.
constexpr double kPanStepShare = 1.0 / 8.0;

// The pixel at the middle of the arena, where the view's focus lies.
QPointF ArenaMiddle(QSize client) {
    return QPointF((client.width() - kArenaLeft) / 2 + kArenaLeft,
                   (client.height() - kArenaTop) / 2 + kArenaTop);
}

}  // namespace

ArenaNavigation::ArenaNavigation(ArenaView& view, const PersonTable& table, ArenaCanvas& canvas,
                                 QObject* parent)
    : QObject(parent), view_(view), table_(table), canvas_(canvas) {
    connect(&canvas_, &ArenaCanvas::wheelTurned, this,
            [this](QPointF pixel, double notches) { ZoomAt(pixel, std::pow(kZoomStep, notches)); });
    connect(&canvas_, &ArenaCanvas::panDragged, this, [this](QPoint by) { Pan(by); });
}

void ArenaNavigation::ZoomAt(QPointF pixel, double factor) {
    Show(ZoomedAbout(view_.Viewport(), view_.Image().size(), pixel, factor));
}

void ArenaNavigation::ZoomIn() { ZoomAt(ArenaMiddle(view_.Image().size()), kZoomStep); }

void ArenaNavigation::ZoomOut() { ZoomAt(ArenaMiddle(view_.Image().size()), 1.0 / kZoomStep); }

void ArenaNavigation::Pan(QPointF pixels) {
    Show(PannedBy(view_.Viewport(), view_.Image().size(), pixels));
}

void ArenaNavigation::PanStep(int across, int up) {
    const QSize size = view_.Image().size();
    const double width = size.width() - kArenaLeft, height = size.height() - kArenaTop;
    // The view moves one way, the world on the screen the other.
    Pan(QPointF(-across * width * kPanStepShare, up * height * kPanStepShare));
}

// Drawn afresh even when the view stays: after a resize Home maps the arena onto its new size.
void ArenaNavigation::Fit() {
    const ArenaViewport fit = FitViewport(table_);
    if (fit == view_.Viewport()) {
        view_.Redraw();
        canvas_.update(view_.TakeChangedRegion());
        emit viewChanged();
        return;
    }
    Show(fit);
}

void ArenaNavigation::ShowStart() { Show(StartViewport(table_)); }

void ArenaNavigation::Show(const ArenaViewport& viewport) {
    if (viewport == view_.Viewport()) return;
    view_.SetViewport(viewport);
    canvas_.update(view_.TakeChangedRegion());
    emit viewChanged();
}

}  // namespace vandro
