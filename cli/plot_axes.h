#pragma once
// The frame of a plot drawn with QPainter: value ranges with room at their ends, ticks at round
// steps, the mapping of values onto the plot's area and its axes with their grid. The sweep's
// plot and the fundamental diagram draw in it.

#include <QImage>
#include <QPainter>
#include <QRectF>
#include <vector>

namespace vandro {

struct ValueRange {
    double low;
    double high;
};

/// The data's range with a little room at both ends; a single value gets room of its own.
ValueRange Padded(double low, double high);

/// 1, 2, 2.5 or 5 times a power of ten, about six to the range; at most twelve ticks.
std::vector<double> Ticks(ValueRange range);

/// Values to pixels of the plot area; y grows upward.
class PlotFrame {
  public:
    PlotFrame(QRectF area, ValueRange x, ValueRange y) : area_(area), x_(x), y_(y) {}
    double X(double x) const {
        return area_.left() + (x - x_.low) / (x_.high - x_.low) * area_.width();
    }
    double Y(double y) const {
        return area_.bottom() - (y - y_.low) / (y_.high - y_.low) * area_.height();
    }
    QPointF Map(double x, double y) const { return {X(x), Y(y)}; }
    const QRectF& Area() const { return area_; }
    ValueRange XRange() const { return x_; }
    ValueRange YRange() const { return y_; }

  private:
    QRectF area_;
    ValueRange x_;
    ValueRange y_;
};

/// A white picture of `size` pixels to draw a plot on.
QImage BlankPlot(QSize size);

/// Sets the painter up as every plot draws: smoothed, in 13-pixel text.
void UsePlotStyle(QPainter& painter);

/// The grid, the ticks with their labels and the frame around the area.
void DrawAxes(QPainter& painter, const PlotFrame& frame);

/// The label below the x axis and, turned, left of the y axis; `left` is the pixel column the
/// turned label is centred on.
void DrawAxisLabels(QPainter& painter, const PlotFrame& frame, const QString& x, const QString& y,
                    double left);

}  // namespace vandro
