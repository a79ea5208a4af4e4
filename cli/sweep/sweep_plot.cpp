/*
 * Turns the rows of a sweep summary into a picture of one measure against one varied value.
 * MetricPlotter finds its columns in the header once, folds each row into a running spread kept
 * per varied value, and on request turns the spreads into points. DrawMetricPlot paints those
 * points and PngBytes encodes the picture. A whole summary in memory takes the same path through
 * PlotOfSummary, so both ways of feeding rows give the same plot.
 */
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
#include "cli/plot_axes.h"
#include "cli/sweep/sweep_measures.h"
#include "view/fonts_for_drawing.h"

namespace vandro {
namespace {

// The whole field must be a number: an empty field, "12x" and "1e999" (out of a double's range)
// give nothing. "nan" and "inf" do parse, so a caller that needs a finite value has to test for
// it.
std::optional<double> Number(std::string_view field) {
    double value = 0.0;
    const char* end = field.data() + field.size();
    const auto [last, error] = std::from_chars(field.data(), end, value);
    if (field.empty() || error != std::errc{} || last != end) return std::nullopt;
    return value;
}

const QColor kMeanColour(0, 90, 170);
const QColor kSpreadColour(120, 160, 210);
const QColor kNoteColour(170, 40, 0);

void DrawLabels(QPainter& painter, const MetricPlot& plot, const PlotFrame& frame, QSize size) {
    const QRectF& area = frame.Area();
    const QString field = QString::fromStdString(plot.field);
    const QString metric = QString::fromStdString(plot.metric);
    DrawAxisLabels(painter, frame, field, metric, 18);
    painter.drawText(QRectF(0, 6, size.width(), 20), Qt::AlignHCenter,
                     metric + " against " + field);
    // The note takes the strip from y = 44 to 62, just under the legend. DrawMetricPlot starts the
    // plot area lower when leftOut is not 0 to make room for it; the two must change together.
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
    // The bars go first so that the mean line and its points lie on top of them.
    painter.setPen(QPen(kSpreadColour, 2));
    for (const PlotPoint& p : plot.points) {
        const double px = frame.X(p.x);
        painter.drawLine(QPointF(px, frame.Y(p.low)), QPointF(px, frame.Y(p.high)));
        painter.drawLine(QPointF(px - kCap, frame.Y(p.low)), QPointF(px + kCap, frame.Y(p.low)));
        painter.drawLine(QPointF(px - kCap, frame.Y(p.high)), QPointF(px + kCap, frame.Y(p.high)));
    }
    QPainterPath meanLine;
    for (const PlotPoint& p : plot.points) {
        // A QPainterPath that starts with lineTo would draw from (0, 0), so the first point only
        // moves there. With a single point the path has no line, and the dot below is all that
        // shows.
        if (meanLine.elementCount() == 0) {
            meanLine.moveTo(frame.Map(p.x, p.mean));
        } else {
            meanLine.lineTo(frame.Map(p.x, p.mean));
        }
    }
    painter.setPen(QPen(kMeanColour, 2));
    // drawPath also fills with the current brush, which would close the open line into a solid
    // shape.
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
    if (IsMeasureColumnName(metric)) return;
    std::string names;
    for (const MetricInfo& info : kMetrics)
        names += (names.empty() ? "" : ", ") + std::string(info.name);
    throw SweepArgumentError("no measure " + Quoted(metric) + "; the measures: " + names +
                             ", and the columns --measure adds");
}

MetricPlotter::MetricPlotter(std::string_view header, std::string_view metric) {
    CheckPlotMetric(metric);
    const std::vector<std::string_view> columns = SplitFields(header);
    // The columns run "run", the varied fields, "seed", the measures, so the position of "seed"
    // tells how many fields vary: 2 means one field, 3 means two, which the message reports as 3 -
    // 1.
    const auto seedColumn = std::ranges::find(columns, "seed") - columns.begin();
    if (seedColumn != 2) {
        throw SummaryError("a plot needs a sweep of one varied field; this one has " +
                           std::to_string(std::max<std::ptrdiff_t>(seedColumn - 1, 0)));
    }
    // The search starts after "seed", so the run, the varied field and the seed can't be taken for
    // the measure. The check above ensures there are at least three columns to skip.
    metricColumn_ = static_cast<std::size_t>(std::find(columns.begin() + 3, columns.end(), metric) -
                                             columns.begin());
    // A valid name can still be absent here, such as a --measure column this sweep was not asked
    // for.
    if (metricColumn_ == columns.size()) {
        throw SummaryError("the summary has no column " + std::string(metric));
    }
    field_ = columns[1];
    metric_ = metric;
    columns_ = columns.size();
}

void MetricPlotter::Add(std::uint64_t run, std::string_view row) {
    const std::vector<std::string_view> fields = SplitFields(row);
    // The field count is compared before any field is read; it also keeps metricColumn_ within the
    // row below.
    const std::optional<double> x = fields.size() == columns_ ? Number(fields[1]) : std::nullopt;
    if (!x) throw SummaryError("run " + std::to_string(run) + " does not fit the header");
    Spread& s = byValue_[*x];
    // Counted before the measure is looked at, so that runs without one still count among the
    // seeds of the value.
    ++s.runs;
    const std::optional<double> y = Number(fields[metricColumn_]);
    if (!y) return;  // a run without this measure
    if (!std::isfinite(*y)) {
        ++leftOut_;  // no place on the axis
        return;
    }
    // The first value sets both ends, as the initial 0 is no measurement. Values 3 and 5 give low
    // 3, high 5, sum 8 and count 2, so a mean of 4; starting from the 0 would make the low end 0.
    s.low = s.count == 0 ? *y : std::min(s.low, *y);
    s.high = s.count == 0 ? *y : std::max(s.high, *y);
    s.sum += *y;
    ++s.count;
}

MetricPlot MetricPlotter::Plot() const {
    MetricPlot plot{field_, metric_, {}, 0, leftOut_};
    for (const auto& [x, s] : byValue_) {
        plot.seeds = std::max(plot.seeds, s.runs);
        // A value whose runs all lack a plottable measure gets no point, and the mean is not
        // divided by 0.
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
    QImage image = BlankPlot(size);
    QPainter painter(&image);
    UsePlotStyle(painter);

    // Room for the tick labels and the axis labels on the left and below, the title, the
    // legend and the note of the runs left out above.
    const double top = plot.leftOut > 0 ? 66 : 48;
    // At 800 by 500 pixels with no note, the area is 800 - 90 - 24 = 686 wide and 500 - 48 - 64 =
    // 388 high.
    const QRectF area(90, top, size.width() - 90 - 24, size.height() - top - 64);
    double xLow = 0, xHigh = 1, yLow = 0, yHigh = 1;
    // The points are in ascending x, so the first and the last give the x range. The y range comes
    // from the ends of the bars, not from the means, so that whole bars fit. With no points the
    // axes show 0 to 1.
    if (!plot.points.empty()) {
        xLow = plot.points.front().x;
        xHigh = plot.points.back().x;
        yLow = std::ranges::min(plot.points, {}, &PlotPoint::low).low;
        yHigh = std::ranges::max(plot.points, {}, &PlotPoint::high).high;
    }
    const PlotFrame frame(area, Padded(xLow, xHigh), Padded(yLow, yHigh));
    DrawAxes(painter, frame);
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
