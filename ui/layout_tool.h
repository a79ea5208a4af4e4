#pragma once
// The drawing tool of the arena: walls, exits and sources drawn with the mouse. In its wall
// mode a drag draws a segment and clicks draw a polyline point by point, each click extending
// it, until a double click or Enter ends it; in its exit and source modes a drag draws a
// rectangle. A click on a wall, an exit or a source selects it, and Delete removes what is
// selected. Every change is one step of the editor's undo history; a change that would make
// the layout faulty (a source a wall passes through) is refused and says why.

#include <QObject>
#include <QPoint>
#include <QString>
#include <cstddef>
#include <functional>
#include <optional>

#include "model/scene.h"
#include "model/scene_layout.h"
#include "view/arena_view.h"

class QPainter;

namespace vandro {

class EditHistory;

enum class LayoutToolMode { Off, Wall, Exit, Source };

/// What a click of the tool has selected.
struct LayoutSelection {
    enum class Kind { Wall, Exit, Source };
    Kind kind;
    std::size_t index;
    bool operator==(const LayoutSelection&) const = default;
};

/// Pixels from a wall's line, an exit's or a source's outline within which a click takes it.
inline constexpr int kLayoutGrabPixels = 5;

/// The wall, source or exit under `pixel` on `mapping`, in the order they are drawn from the
/// top: walls (within kLayoutGrabPixels of a segment), then sources, then exits (inside, or
/// within kLayoutGrabPixels of the outline); the nearest of its kind.
std::optional<LayoutSelection> LayoutThingAt(const ArenaMapping& mapping, const SceneLayout& layout,
                                             QPoint pixel);

/// The world point under `pixel`, rounded to whole units.
LayoutPoint WorldPointAt(const ArenaMapping& mapping, QPoint pixel);

class LayoutTool : public QObject {
    Q_OBJECT

  public:
    /// Draws into `scene`'s layout, seen through `view`, recording into `history`. `shown`
    /// gives the person the editor shows: the step is made on it, and a new source's persons
    /// are made from it.
    LayoutTool(const ArenaView& view, Scene& scene, EditHistory& history,
               std::function<int()> shown, QObject* parent = nullptr);

    LayoutToolMode Mode() const { return mode_; }
    bool On() const { return mode_ != LayoutToolMode::Off; }
    /// Sets the mode; leaving one ends the polyline being drawn, and Off the selection too.
    void SetMode(LayoutToolMode mode);
    /// Off, walls, exits, sources, and round again: the button and its key.
    void NextMode();

    /// The mouse's left button went down, moved and went up at `pixel` (client pixels).
    void Press(QPoint pixel);
    void Move(QPoint pixel);
    void Release(QPoint pixel);
    /// A double click ends the polyline; its second press adds no point.
    void DoubleClick(QPoint pixel);

    /// Enter: ends the polyline; its last click was its last point.
    void EndPolyline();
    /// Delete: removes what is selected.
    void DeleteSelected();
    /// The layout changed under the tool (an undo, a load): the polyline and the selection go.
    void Forget();

    const std::optional<LayoutSelection>& Selection() const { return selection_; }

    /// Paints what is being drawn and the selection over the arena.
    void Paint(QPainter& painter) const;

  signals:
    /// The layout changed: it is to be drawn anew.
    void layoutEdited();
    /// The overlay the tool paints changed.
    void overlayChanged();
    void modeChanged(LayoutToolMode mode);
    /// A change was refused, or is what the tool says to do next.
    void message(const QString& text);

  private:
    void Click(QPoint pixel);
    void FinishDrag(QPoint from, QPoint to);
    /// Makes `edit` one undo step, unless the layout it leaves is faulty: then nothing changes
    /// and `message` says why.
    bool Apply(const QString& what, const std::function<void(SceneLayout&)>& edit);
    Source NewSource(std::vector<LayoutPoint> outline) const;
    const ArenaMapping& Mapping() const;

    const ArenaView& view_;
    Scene& scene_;
    EditHistory& history_;
    std::function<int()> shown_;
    LayoutToolMode mode_ = LayoutToolMode::Off;
    std::optional<QPoint> press_;            ///< the left button is down since this press
    QPoint mouse_;                           ///< where it is now
    bool dragging_ = false;                  ///< it went farther from the press than a click
    std::optional<LayoutPoint> firstPoint_;  ///< a polyline's first click, not yet a wall
    std::optional<std::size_t> openWall_;    ///< the wall that clicks extend
    std::optional<LayoutSelection> selection_;
};

}  // namespace vandro
