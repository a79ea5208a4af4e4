#pragma once
// Zoom, pan and fit of the arena: the mouse wheel zooms about the pointer, + and - about the
// arena's middle, a drag with the right or the middle button pans, Ctrl and an arrow key pans
// by an eighth of the arena, Home fits the whole scene. Each change draws the arena afresh in
// the new view (ArenaView::SetViewport) and tells the window's other parts.

#include <QObject>
#include <QPointF>

#include "model/person_table.h"
#include "view/arena_viewport.h"

namespace vandro {

class ArenaCanvas;
class ArenaView;

class ArenaNavigation : public QObject {
    Q_OBJECT

  public:
    /// Changes the view of `view`, which draws `table` and is shown by `canvas`, and takes the
    /// canvas's wheel turns and pan drags.
    ArenaNavigation(ArenaView& view, const PersonTable& table, ArenaCanvas& canvas,
                    QObject* parent = nullptr);

    /// Zooms by `factor` about `pixel` (client pixels).
    void ZoomAt(QPointF pixel, double factor);
    /// One step in or out about the arena's middle (the + and - keys).
    void ZoomIn();
    void ZoomOut();
    /// Moves the world by `pixels` on the screen.
    void Pan(QPointF pixels);
    /// Moves the view by an eighth of the arena's width or height in the direction of
    /// (`across`, `up`), each -1, 0 or 1: the arrow keys.
    void PanStep(int across, int up);
    /// Shows the whole scene (Home), mapped afresh onto the arena's present size.
    void Fit();
    /// Shows a scene just loaded in its start view: the start view of every parameter file's
    /// scene, the fit of a larger one.
    void ShowStart();

  signals:
    /// The view changed; the arena has been drawn afresh in it.
    void viewChanged();

  private:
    void Show(const ArenaViewport& viewport);

    ArenaView& view_;
    const PersonTable& table_;
    ArenaCanvas& canvas_;
};

}  // namespace vandro
