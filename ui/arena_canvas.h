#pragma once
// The window's client area: shows the arena's picture with an overlay painted over it, and
// tells of clicks, drags and size changes.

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
    void resized(QSize size);     ///< the client area's new size

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::function<const QImage&()> picture_;
    std::function<void(QPainter&)> overlay_;
};

}  // namespace vandro
