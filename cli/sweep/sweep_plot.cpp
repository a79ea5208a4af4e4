#include "cli/sweep/sweep_plot.h"

#include <QBuffer>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <map>
#include <optional>

#include "base/message_text.h"
#include "view/fonts_for_drawing.h"

namespace vandro {
namespace {

std::optional<double> Number(std::string_view field) {
    double value = 0.0;
    const char* end = field.data() + field.size();
    const auto [last, error] = std::from_chars(field.data(), end, value);
    if (field.empty() || error != std::errc{} || last != end) return std::nullopt;
    return value;
}

struct Range {
    double low;
    double high;
};

// The data's range with a little room at both ends; a single value gets room of its own.
Range Padded(double low, double high) {
    if (low == high) {
        const double room = low == 0.0 ? 1.0 : std::fabs(low) * 0.1;
        return {low - room, high + room};
    }
    const double room = (high - low) * 0.05;
    return {low - room, high + room};
}

// 1, 2, 2.5 or 5 times a power of ten: about six ticks over the range.
double TickStep(Range range) {
    const double rough = (range.high - range.low) / 6.0;
    const double power = std::pow(10.0, std::floor(std::log10(rough)));
    for (const double multiple : {1.0, 2.0, 2.5, 5.0}) {
        if (multiple * power >= rough) return multiple * power;
    }
    return 10.0 * power;
}

std::vector<double> Ticks(Range range) {
    const double step = TickStep(range);
    std::vector<double> ticks;
    // At most a few ticks, also where the values are too large for the step to move them.
    constexpr std::size_t kMostTicks = 12;
    for (double k = std::ceil(range.low / step);
         k * step <= range.high && ticks.size() < kMostTicks; ++k) {
        ticks.push_back(k == 0.0 ? 0.0 : k * step);  // no "-0" label
    }
    return ticks;
}

// World values to pixels of the plot area; y grows upward.
class PlotFrame {
  public:
    PlotFrame(QRectF area, Range x, Range y) : area_(area), x_(x), y_(y) {}
    double X(double x) const {
        return area_.left() + (x - x_.low) / (x_.high - x_.low) * area_.width();
    }
    double Y(double y) const {
        return area_.bottom() - (y - y_.low) / (y_.high - y_.low) * area_.height();
    }
    QPointF Map(double x, double y) const { return {X(x), Y(y)}; }
    const QRectF& Area() const { return area_; }

  private:
    QRectF area_;
    Range x_;
    Range y_;
};

const QColor kMeanColour(0, 90, 170);
const QColor kSpreadColour(120, 160, 210);
const QColor kGridColour(225, 225, 225);
const QColor kNoteColour(170, 40, 0);

void DrawAxes(QPainter& painter, const PlotFrame& frame, Range x, Range y) {
    const QRectF& area = frame.Area();
    for (const double tick : Ticks(x)) {
        const double px = frame.X(tick);
        painter.setPen(kGridColour);
        painter.drawLine(QPointF(px, area.top()), QPointF(px, area.bottom()));
        painter.setPen(Qt::black);
        painter.drawLine(QPointF(px, area.bottom()), QPointF(px, area.bottom() + 5));
        painter.drawText(QRectF(px - 50, area.bottom() + 7, 100, 18), Qt::AlignHCenter,
                         QString::number(tick, 'g', 6));
    }
    for (const double tick : Ticks(y)) {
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

void DrawLabels(QPainter& painter, const MetricPlot& plot, const PlotFrame& frame, QSize size) {
    const QRectF& area = frame.Area();
    const QString field = QString::fromStdString(plot.field);
    const QString metric = QString::fromStdString(plot.metric);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(area.left(), area.bottom() + 28, area.width(), 20), Qt::AlignHCenter,
                     field);
    painter.save();
    painter.translate(18, area.center().y());
    painter.rotate(-90);
    painter.drawText(QRectF(-area.height() / 2, -10, area.height(), 20), Qt::AlignHCenter, metric);
    painter.restore();
    painter.drawText(QRectF(0, 6, size.width(), 20), Qt::AlignHCenter,
                     metric + " against " + field);
    if (plot.leftOut > 0) {
        painter.setPen(kNoteColour);
        painter.drawText(QRectF(area.left(), 44, area.width(), 18), Qt::AlignRight,
                         QString("left out: %1 %2 whose %3 is NaN or infinite")
                             .arg(plot.leftOut)
                             .arg(plot.leftOut == 1 ? "run" : "runs", metric));
    }
    painter.setPen(kMeanColour);
    painter.drawText(QRectF(area.left(), 26, area.width(), 18), Qt::AlignRight,
                     QString("line: mean of %1 seeds; bars: lowest to highest").arg(plot.seeds));
}

void DrawData(QPainter& painter, const MetricPlot& plot, const PlotFrame& frame) {
    constexpr double kCap = 4.0;  // half the width of a bar's ends, pixels
    painter.setPen(QPen(kSpreadColour, 2));
    for (const PlotPoint& p : plot.points) {
        const double px = frame.X(p.x);
        painter.drawLine(QPointF(px, frame.Y(p.low)), QPointF(px, frame.Y(p.high)));
        painter.drawLine(QPointF(px - kCap, frame.Y(p.low)), QPointF(px + kCap, frame.Y(p.low)));
        painter.drawLine(QPointF(px - kCap, frame.Y(p.high)), QPointF(px + kCap, frame.Y(p.high)));
    }
    QPainterPath meanLine;
    for (const PlotPoint& p : plot.points) {
        if (meanLine.elementCount() == 0) {
            meanLine.moveTo(frame.Map(p.x, p.mean));
        } else {
            meanLine.lineTo(frame.Map(p.x, p.mean));
        }
    }
    painter.setPen(QPen(kMeanColour, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(meanLine);
    painter.setBrush(kMeanColour);
    for (const PlotPoint& p : plot.points) painter.drawEllipse(frame.Map(p.x, p.mean), 3.5, 3.5);
}

}  // namespace

void CheckPlotMetric(std::string_view metric) {
    for (const MetricInfo& info : kMetrics) {
        if (info.name == metric) return;
    }
    std::string names;
    for (const MetricInfo& info : kMetrics)
        names += (names.empty() ? "" : ", ") + std::string(info.name);
    throw SweepArgumentError("no measure " + Quoted(metric) + "; the measures: " + names);
}

MetricPlotter::MetricPlotter(std::string_view header, std::string_view metric) {
    CheckPlotMetric(metric);
    const std::vector<std::string_view> columns = SplitFields(header);
    const auto seedColumn = std::ranges::find(columns, "seed") - columns.begin();
    if (seedColumn != 2) {
        throw SummaryError("a plot needs a sweep of one varied field; this one has " +
                           std::to_string(std::max<std::ptrdiff_t>(seedColumn - 1, 0)));
    }
    metricColumn_ = static_cast<std::size_t>(std::find(columns.begin() + 3, columns.end(), metric) -
                                             columns.begin());
    if (metricColumn_ == columns.size()) {
        throw SummaryError("the summary has no column " + std::string(metric));
    }
    field_ = columns[1];
    metric_ = metric;
    columns_ = columns.size();
}

void MetricPlotter::Add(std::uint64_t run, std::string_view row) {
    const std::vector<std::string_view> fields = SplitFields(row);
    const std::optional<double> x = fields.size() == columns_ ? Number(fields[1]) : std::nullopt;
    if (!x) throw SummaryError("run " + std::to_string(run) + " does not fit the header");
    Spread& s = byValue_[*x];
    ++s.runs;
    const std::optional<double> y = Number(fields[metricColumn_]);
    if (!y) return;  // a run without this measure
    if (!std::isfinite(*y)) {
        ++leftOut_;  // no place on the axis
        return;
    }
    s.low = s.count == 0 ? *y : std::min(s.low, *y);
    s.high = s.count == 0 ? *y : std::max(s.high, *y);
    s.sum += *y;
    ++s.count;
}

MetricPlot MetricPlotter::Plot() const {
    MetricPlot plot{field_, metric_, {}, 0, leftOut_};
    for (const auto& [x, s] : byValue_) {
        plot.seeds = std::max(plot.seeds, s.runs);
        if (s.count == 0) continue;
        const double mean = s.sum / static_cast<double>(s.count);
        if (std::isfinite(mean)) {
            plot.points.push_back({x, mean, s.low, s.high});
        } else {
            plot.leftOut += s.count;  // values so large that their sum is beyond a double
        }
    }
    return plot;
}

MetricPlot PlotOfSummary(const SummaryFile& summary, std::string_view metric) {
    MetricPlotter plotter(summary.header, metric);
    for (const SummaryRowText& row : summary.rows) plotter.Add(row.run, row.text);
    return plotter.Plot();
}

QImage DrawMetricPlot(const MetricPlot& plot, QSize size) {
    const FontsForDrawing fonts;
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = painter.font();
    font.setPixelSize(13);
    painter.setFont(font);

    // Room for the tick labels and the axis labels on the left and below, the title, the
    // legend and the note of the runs left out above.
    const double top = plot.leftOut > 0 ? 66 : 48;
    const QRectF area(90, top, size.width() - 90 - 24, size.height() - top - 64);
    double xLow = 0, xHigh = 1, yLow = 0, yHigh = 1;
    if (!plot.points.empty()) {
        xLow = plot.points.front().x;
        xHigh = plot.points.back().x;
        yLow = std::ranges::min(plot.points, {}, &PlotPoint::low).low;
        yHigh = std::ranges::max(plot.points, {}, &PlotPoint::high).high;
    }
    const Range x = Padded(xLow, xHigh);
    const Range y = Padded(yLow, yHigh);
    const PlotFrame frame(area, x, y);
    DrawAxes(painter, frame, x, y);
    DrawLabels(painter, plot, frame, size);
    if (plot.points.empty()) {
        painter.drawText(area, Qt::AlignCenter,
                         "no run has a value of " + QString::fromStdString(plot.metric));
    }
    DrawData(painter, plot, frame);
    return image;
}

std::string PngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

}  // namespace vandro
