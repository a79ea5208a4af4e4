#include "ui/arena_canvas.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>

namespace vandro {

ArenaCanvas::ArenaCanvas(std::function<const QImage&()> picture, QWidget* parent)
    : QWidget(parent), picture_(std::move(picture)) {
    setAttribute(Qt::WA_OpaquePaintEvent);  // every pixel asked for is painted below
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
    QWidget::mousePressEvent(event);
}

// Without mouse tracking, moves arrive only while a button is down.
void ArenaCanvas::mouseMoveEvent(QMouseEvent* event) {
    if (event->buttons() & Qt::LeftButton) emit dragged(event->position().toPoint());
    QWidget::mouseMoveEvent(event);
}

void ArenaCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) emit released(event->position().toPoint());
    QWidget::mouseReleaseEvent(event);
}

void ArenaCanvas::resizeEvent(QResizeEvent* event) {
    emit resized(event->size());
    QWidget::resizeEvent(event);
}

}  // namespace vandro
