#pragma once
// The window's client area: shows the arena's picture, and tells of clicks and size changes.

#include <QWidget>
#include <functional>

class QImage;

namespace vandro {

class ArenaCanvas : public QWidget {
    Q_OBJECT

  public:
    /// `picture` gives the arena's current picture, drawn at the client area's top left.
    ArenaCanvas(std::function<const QImage&()> picture, QWidget* parent = nullptr);

  signals:
    void clicked(QPoint pixel);  ///< a left click on the arena, in client pixels
    void resized(QSize size);    ///< the client area's new size

  protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    std::function<const QImage&()> picture_;
};

}  // namespace vandro
