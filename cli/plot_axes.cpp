/*
 * Works out value ranges and tick positions, and paints a plot's grid, frame and labels from them.
 * DrawAxes takes the ticks of each axis from Ticks and turns them into pixels through the
 * PlotFrame, so they line up with whatever the caller maps through the same frame. Nothing is
 * stored between calls, but the pen, brush and font set here stay set on the caller's painter.
 */
#include "cli/plot_axes.h"

#include <QColor>
#include <QString>
#include <cmath>

namespace vandro {
namespace {

const QColor kGridColour(225, 225, 225);

// Rounds a sixth of the range up to a round step: 0 to 70 gives 11.67, whose power is 10, so the
// step is 20. The range needs low below high, since the logarithm has no usable value otherwise.
double TickStep(ValueRange range) {
    const double rough = (range.high - range.low) / 6.0;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double multiple : {1.0, 2.0, 2.5, 5.0}) {
        if (multiple * power >= rough) return multiple * power;
    }
    // Reached when the sixth is over 5 times its power: 0 to 48 gives 8, so the step is 10.
    return 10.0 * power;
}

}  // namespace

ValueRange Padded(double low, double high) {
    if (low == high) {
        // Equal ends would have PlotFrame divide by zero. A lone 50 gets 45 to 55, a lone 0 gets
        // -1 to 1.
        const double room = low == 0.0 ? 1.0 : std::fabs(low) * 0.1;
        return {low - room, high + room};
    }
    const double room = (high - low) * 0.05;
    return {low - room, high + room};
}

std::vector<double> Ticks(ValueRange range) {
    const double step = TickStep(range);
    std::vector<double> ticks;
    // At most a few ticks, also where the values are too large for the step to move them.
    constexpr std::size_t kMostTicks = 12;
    // Multiplies a whole count by the step instead of adding steps up, so rounding errors do not
    // pile up.
    for (double k = std::ceil(range.low / step);
         k * step <= range.high && ticks.size() < kMostTicks; ++k) {
        ticks.push_back(k == 0.0 ? 0.0 : k * step);  // no "-0" label
    }
    return ticks;
}

QImage BlankPlot(QSize size) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

void UsePlotStyle(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);
}

void DrawAxes(QPainter& painter, const PlotFrame& frame) {
    const QRectF& area = frame.Area();
    for (const double tick : Ticks(frame.XRange())) {
        const double px = frame.X(tick);
        painter.setPen(kGridColour);
        painter.drawLine(QPointF(px, area.top()), QPointF(px, area.bottom()));
        painter.setPen(Qt::black);
        painter.drawLine(QPointF(px, area.bottom()), QPointF(px, area.bottom() + 5));
        painter.drawText(QRectF(px - 50, area.bottom() + 7, 100, 18), Qt::AlignHCenter,
                         QString::number(tick, 'g', 6));
    }
    for (const double tick : Ticks(frame.YRange())) {
        const double py = frame.Y(tick);
        painter.setPen(kGridColour);
        painter.drawLine(QPointF(area.left(), py), QPointF(area.right(), py));
        painter.setPen(Qt::black);
        painter.drawLine(QPointF(area.left() - 5, py), QPointF(area.left(), py));
        painter.drawText(QRectF(area.left() - 80, py - 9, 72, 18),
                         Qt::AlignRight | Qt::AlignVCenter, QString::number(tick, 'g', 6));
    }
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(area);
}

void DrawAxisLabels(QPainter& painter, const PlotFrame& frame, const QString& x, const QString& y,
                    double left) {
    const QRectF& area = frame.Area();
    painter.setPen(Qt::black);
    painter.drawText(QRectF(area.left(), area.bottom() + 28, area.width(), 20), Qt::AlignHCenter,
                     x);
    // The turn is about the label's centre, so the rectangle is laid around the new origin and its
    // width is the area's height.
    painter.save();
    painter.translate(left, area.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-area.height() / 2, -10, area.height(), 20), Qt::AlignHCenter, y);
    painter.restore();
}

}  // namespace vandro
