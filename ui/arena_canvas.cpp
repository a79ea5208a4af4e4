#include "ui/arena_canvas.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace vandro {

ArenaCanvas::ArenaCanvas(std::function<const QImage&()> picture, QWidget* parent)
    : QWidget(parent), picture_(std::move(picture)) {
    setAttribute(Qt::WA_OpaquePaintEvent);  // the picture covers everything it is asked to paint
}

void ArenaCanvas::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    const QImage& image = picture_();
    // Only the region Qt asks for is copied; outside the picture the window's grey shows.
    painter.fillRect(event->rect(), palette().window());
    painter.drawImage(event->rect(), image, event->rect());
}

void ArenaCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && clicked) clicked(event->position().toPoint());
    QWidget::mousePressEvent(event);
}

void ArenaCanvas::resizeEvent(QResizeEvent* event) {
    if (resized) resized(event->size());
    QWidget::resizeEvent(event);
}

}  // namespace vandro
