#include "ui/arena_canvas.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QWheelEvent>

namespace vandro {

ArenaCanvas::ArenaCanvas(std::function<const QImage&()> picture, QWidget* parent)
    : QWidget(parent), picture_(std::move(picture)) {
    setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel asked for is painted below
    // The right button's press and release come here, not as a menu event on the press.
    setContextMenuPolicy(Qt::PreventContextMenu);
}

void ArenaCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QImage& image = picture_();
    // Only the region Qt asks for is copied, rectangle by rectangle: a frame changes small
    // places all over the arena, and their bounding box would be most of it. Where the
    // picture does not reach (for a moment after a resize) the window's grey shows.
    const QRegion asked = event->region();
    for (const QRect& rect : asked& image.rect()) painter.drawImage(rect, image, rect);
    for (const QRect& uncovered : asked - image.rect()) {
        painter.fillRect(uncovered, palette().window());
    }
    if (overlay_) overlay_(painter);
}

void ArenaCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit clicked(event->position().toPoint());
    if (kPanButtons & event->button()) {
        panFrom_ = event->position().toPoint();
        panning_ = false;
    }
    QWidget::mousePressEvent(event);
}

// The second press is a press as well, as it has always been.
void ArenaCanvas::mouseDoubleClickEvent(QMouseEvent* event) {
    mousePressEvent(event);
    if (event->button() == Qt::LeftButton) emit doubleClicked(event->position().toPoint());
}

// Without mouse tracking, moves arrive only while a button is down.
void ArenaCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->buttons() & Qt::LeftButton) emit dragged(at);
    // A pan starts once the mouse has left the few pixels of a click, and then takes the whole
    // way from the press.
    if (event->buttons() & kPanButtons) {
        if (!panning_ && (at - panFrom_).manhattanLength() > kClickSlop) panning_ = true;
        if (panning_ && at != panFrom_) {
            const QPoint by = at - panFrom_;
            panFrom_ = at;
            emit panDragged(by);
        }
    }
    QWidget::mouseMoveEvent(event);
}

void ArenaCanvas::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton) emit released(at);
    if (event->button() == Qt::RightButton && !panning_) emit menuClicked(at);
    QWidget::mouseReleaseEvent(event);
}

// A notch of a common wheel is 120 eighths of a degree; finer wheels and touchpads send parts.
void ArenaCanvas::wheelEvent(QWheelEvent* event) {
    constexpr double kEighthsPerNotch = 120.0;
    const int eighths = event->angleDelta().y();
    if (eighths != 0) emit wheelTurned(event->position(), eighths / kEighthsPerNotch);
    event->accept();
}

void ArenaCanvas::resizeEvent(QResizeEvent* event) {
    emit resized(event->size());
    QWidget::resizeEvent(event);
}

}  // namespace vandro
