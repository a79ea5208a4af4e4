/*
 * Turns points of density and speed into a picture of two scatter plots, and supplies the two
 * steps that come before it: reading a span of frames from text and keeping the points within it.
 * The drawing does no filtering of its own, so a caller passes its points through SteadyPoints
 * first if only the steady state is to show. Both plots come from one panel routine that is handed
 * a function giving the y value of a point, so speed and flow share the same scaling, axes and
 * colours. Nothing is kept between calls.
 */
#include "cli/fundamental_diagram.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <charconv>

#include "cli/plot_axes.h"
#include "view/fonts_for_drawing.h"

namespace vandro {
namespace {

// Colours that stay apart from one another, one a series in turn.
constexpr std::array<QRgb, 8> kSeriesColours = {0x0057aa, 0xd62728, 0x2ca02c, 0x9467bd,
                                                0xff7f0e, 0x17becf, 0x8c564b, 0x7f7f7f};

// The colours repeat after the eighth series: k = 8 gives 8 % 8 = 0, the first colour again.
QColor SeriesColour(std::size_t k) { return QColor(kSeriesColours[k % kSeriesColours.size()]); }

// Persons per m² times m/s gives persons per m and s: 2.0 at 0.6 m/s is a flow of 1.2. The
// signature is the one DrawPanel's `value` takes.
double Flow(const DiagramPoint& p) { return p.density * p.speed; }

// One panel: `value` of each point against its density.
void DrawPanel(QPainter& painter, const FundamentalDiagram& diagram, QRectF area,
               double (*value)(const DiagramPoint&), const QString& yLabel) {
    // The ranges 0 to 1 serve only a diagram without points, which still gets axes. The first
    // point replaces them instead of widening them, so a highest density of 0.4 gives 0.4 as the
    // upper end before padding, not 1.
    double xLow = 0, xHigh = 1, yLow = 0, yHigh = 1;
    bool any = false;
    for (const DiagramSeries& series : diagram.series) {
        for (const DiagramPoint& p : series.points) {
            xLow = any ? std::min(xLow, p.density) : p.density;
            xHigh = any ? std::max(xHigh, p.density) : p.density;
            yLow = any ? std::min(yLow, value(p)) : value(p);
            yHigh = any ? std::max(yHigh, value(p)) : value(p);
            any = true;
        }
    }
    // Both axes start at 0: the diagram is read from the origin.
    const PlotFrame frame(area, Padded(std::min(0.0, xLow), xHigh),
                          Padded(std::min(0.0, yLow), yHigh));
    DrawAxes(painter, frame);
    DrawAxisLabels(painter, frame,
                   QString::fromStdString(diagram.densityName) + " (persons per m\u00b2)", yLabel,
                   area.left() - 70);
    if (!any) {
        painter.drawText(area, Qt::AlignCenter, "no frame of a steady state has a value");
    }
    for (std::size_t k = 0; k < diagram.series.size(); ++k) {
        painter.setPen(Qt::NoPen);
        QColor colour = SeriesColour(k);
        // Partly transparent (150 of 255), so that points lying on one another show as a darker
        // patch.
        colour.setAlpha(150);
        painter.setBrush(colour);
        for (const DiagramPoint& p : diagram.series[k].points) {
            painter.drawEllipse(frame.Map(p.density, value(p)), 2.5, 2.5);
        }
    }
}

void DrawLegend(QPainter& painter, const FundamentalDiagram& diagram, QRectF area) {
    // A single series needs no key.
    if (diagram.series.size() < 2) return;
    // The first few series by name: a sweep's many runs would cover the plot.
    constexpr std::size_t kMostNamed = 12;
    double y = area.top() + 6;
    for (std::size_t k = 0; k < diagram.series.size(); ++k) {
        // With 15 series, twelve are named and this row, in the thirteenth's place, reads "and 3
        // more". With exactly twelve the loop ends before k gets here.
        if (k == kMostNamed) {
            painter.setPen(Qt::black);
            painter.drawText(QRectF(area.right() - 156, y, 152, 16),
                             Qt::AlignLeft | Qt::AlignVCenter,
                             QString("and %1 more").arg(diagram.series.size() - kMostNamed));
            break;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(SeriesColour(k));
        painter.drawEllipse(QPointF(area.right() - 150, y + 8), 4, 4);
        painter.setPen(Qt::black);
        painter.drawText(QRectF(area.right() - 140, y, 136, 16), Qt::AlignLeft | Qt::AlignVCenter,
                         QString::fromStdString(diagram.series[k].label));
        y += 17;
    }
}

}  // namespace

std::optional<FrameSpan> ParseFrameSpan(const std::string& text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string::npos) return std::nullopt;
    FrameSpan span;
    const char* begin = text.data();
    const char* end = begin + text.size();
    const auto a = std::from_chars(begin, begin + colon, span.first);
    const auto b = std::from_chars(begin + colon + 1, end, span.last);
    // Each number must fill its side of the colon, so "10x:20", ":20" and "10:20:30" all fail. The
    // test for a leading minus catches "-0:20", which parses as 0 and would pass the range test. A
    // colon was found, so front() has a character to read.
    if (a.ec != std::errc{} || a.ptr != begin + colon || b.ec != std::errc{} || b.ptr != end ||
        span.first < 0 || span.first > span.last || text.front() == '-') {
        return std::nullopt;
    }
    return span;
}

std::vector<DiagramPoint> SteadyPoints(const std::vector<DiagramPoint>& all,
                                       const std::optional<FrameSpan>& span) {
    // Returns before the minmax below, which must not be given an empty range.
    if (all.empty()) return {};
    FrameSpan within = span.value_or(FrameSpan{});
    if (!span) {
        const auto [low, high] = std::ranges::minmax(all, {}, &DiagramPoint::frame);
        // Frames 0 to 300 give 0 + 301 / 2 = 150, so 150 to 300; frames 1 to 4 give 1 + 4 / 2 = 3,
        // so 3 to 4. The half is one of frame numbers, not of the count of points, so gaps in the
        // frames do not shift it.
        within = {low.frame + (high.frame - low.frame + 1) / 2, high.frame};
    }
    std::vector<DiagramPoint> steady;
    for (const DiagramPoint& p : all) {
        if (p.frame >= within.first && p.frame <= within.last) steady.push_back(p);
    }
    return steady;
}

QImage DrawFundamentalDiagram(const FundamentalDiagram& diagram, QSize size) {
    const FontsForDrawing fonts;
    QImage image = BlankPlot(size);
    QPainter painter(&image);
    UsePlotStyle(painter);
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, 6, size.width(), 20), Qt::AlignHCenter,
                     "Fundamental diagram: " + QString::fromStdString(diagram.title));

    // At the default 1100x480 the plots span x from 90 to 526 and from 640 to 1076, each 376 high.
    // The 90 pixels on the left hold the y label, which DrawPanel places 70 left of the plot, and
    // the 40 above hold the title.
    const double half = size.width() / 2.0;
    const QRectF left(90, 40, half - 90 - 24, size.height() - 40 - 64);
    const QRectF right(half + 90, 40, half - 90 - 24, size.height() - 40 - 64);
    DrawPanel(
        painter, diagram, left, [](const DiagramPoint& p) { return p.speed; }, "speed (m/s)");
    DrawPanel(painter, diagram, right, &Flow, "specific flow (persons per m and s)");
    // In the speed panel's top right, which a speed falling with density leaves empty; in the
    // flow panel's the highest flows lie.
    DrawLegend(painter, diagram, left);
    return image;
}

}  // namespace vandro
