#pragma once
// The window's client area: shows the arena's picture with an overlay painted over it, and
// tells of clicks, drags, turns of the mouse wheel and size changes.

#include <QWidget>
#include <functional>

class QImage;
class QPainter;

namespace vandro {

class ArenaCanvas : public QWidget {
    Q_OBJECT

  public:
    /// `picture` gives the arena's current picture, drawn at the client area's top left.
    ArenaCanvas(std::function<const QImage&()> picture, QWidget* parent = nullptr);

    /// Paints over the picture after each copy of it, clipped to the area repainted; the
    /// picture itself is never drawn into. Its owner repaints the area it changes.
    void SetOverlay(std::function<void(QPainter&)> overlay) { overlay_ = std::move(overlay); }

  signals:
    void clicked(QPoint pixel);   ///< a left click on the arena, in client pixels (on the press)
    void dragged(QPoint pixel);   ///< the mouse moved with the left button held down
    void released(QPoint pixel);  ///< the left button was let go
    /// The second press of a left double click, after its `clicked`.
    void doubleClicked(QPoint pixel);
    void resized(QSize size);  ///< the client area's new size
    /// The mouse wheel turned by `notches` (positive away from the user) over `pixel`.
    void wheelTurned(QPointF pixel, double notches);
    /// The mouse moved by `by` pixels with the right or the middle button held down, once it
    /// has gone farther from the press than a click's few pixels.
    void panDragged(QPoint by);
    /// The right button went up without a pan: a click. The arena's menu answers it, on the
    /// release, so that a drag with the same button can pan.
    void menuClicked(QPoint pixel);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

  private:
    static constexpr Qt::MouseButtons kPanButtons = Qt::RightButton | Qt::MiddleButton;

    std::function<const QImage&()> picture_;
    std::function<void(QPainter&)> overlay_;
    static constexpr int kClickSlop = 3;  ///< pixels a hand moves in a click
    QPoint panFrom_;  ///< the press, then where the last pan move left the mouse
    bool panning_ = false;
};

}  // namespace vandro
