#include "ui/inspector/loop_plot.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace vandro {
namespace {

// Widget pixels.
constexpr int kAxisWidth = 52;  // the value labels left of the strips
constexpr int kRightMargin = 4;
constexpr int kTitleHeight = 15;  // the strip's title and legend, above its box
constexpr int kBoxHeight = 44;
constexpr int kStripGap = 4;
constexpr int kStripHeight = kTitleHeight + kBoxHeight;
constexpr int kDefaultBoxWidth = 450;  // 1.5 pixels a frame

const QColor kBackground(255, 255, 255);
const QColor kFrameColour(190, 190, 196);
const QColor kTextColour(60, 60, 66);
const QColor kInputColour(0, 110, 235);
const QColor kReferenceColour(120, 120, 128);
const QColor kAvoidColour(120, 60, 170);
const QColor kSeekColour(0, 160, 80);    // as the followers are drawn, darker
const QColor kDestColour(220, 40, 40);   // as the destination seekers
const QColor kSpeedColour(30, 30, 36);

struct Line {
    PlotSeries series;
    QColor colour;
    const char* label;
    bool dashed = false;
};

struct Strip {
    const char* title;
    std::vector<Line> lines;
    double scale = 1.0;  // shown value per stored value: radians are shown in degrees
    bool symmetric = false;  // a range around 0, for errors
};

const std::vector<Strip>& Strips() {
    static const std::vector<Strip> strips{
        {"AvoidProx",
         {{kAvoidProxIn, kInputColour, "input"}, {kAvoidProxR, kReferenceColour, "reference", true}}},
        {"SeekProx",
         {{kSeekProxIn, kInputColour, "input"}, {kSeekProxR, kReferenceColour, "reference", true}}},
        {"DestProx",
         {{kDestProxIn, kInputColour, "input"}, {kDestProxR, kReferenceColour, "reference", true}}},
        {"AvoidDir", {{kAvoidDirErr, kAvoidColour, "error"}}, 1.0, true},
        {"SeekDir, DestDir (\u00b0)",
         {{kSeekDirErr, kSeekColour, "seek error"}, {kDestDirErr, kDestColour, "destination error"}},
         180.0 / std::numbers::pi,
         true},
        {"speed (units/frame)", {{kSpeed, kSpeedColour, "speed"}}},
    };
    return strips;
}

struct Range {
    double low;
    double high;
};

// The range of a strip's finite values, never empty: a flat line lies in the middle.
Range StripRange(const LoopPlot& plot, const Strip& strip) {
    double low = std::numeric_limits<double>::infinity();
    double high = -low;
    for (int k = 0; k < plot.SampleCount(); ++k) {
        for (const Line& line : strip.lines) {
            const double v = plot.Sample(k)[line.series] * strip.scale;
            if (!std::isfinite(v)) continue;
            low = std::min(low, v);
            high = std::max(high, v);
        }
    }
    if (low > high) return {-1.0, 1.0};
    if (strip.symmetric) {
        // At least 1 either way, so that a loop resting at 0 does not magnify noise.
        const double reach = std::max({std::fabs(low), std::fabs(high), 1.0});
        return {-reach, reach};
    }
    if (high - low < 1e-9 * std::max(1.0, std::fabs(high))) {
        const double pad = std::max(1.0, std::fabs(high) * 0.1);
        return {low - pad, high + pad};
    }
    return {low, high};
}

// The vertical pixel of value v in a box: a little room above and below, so that a line at
// the range's end stays clear of the frame.
double PixelOf(double v, const Range& range, const QRectF& box) {
    const QRectF inner = box.adjusted(0.0, 4.0, 0.0, -4.0);
    return inner.bottom() - (v - range.low) / (range.high - range.low) * inner.height();
}

QString AxisText(double v) { return QString::number(v, 'g', 4); }

void DrawTitle(QPainter& painter, const Strip& strip, QRect line) {
    const QFontMetrics metrics = painter.fontMetrics();
    const int baseline = line.top() + metrics.ascent();
    const int middle = line.top() + metrics.ascent() / 2 + 1;
    int x = line.left();
    painter.setPen(kTextColour);
    painter.drawText(x, baseline, QString::fromUtf8(strip.title));
    x += metrics.horizontalAdvance(QString::fromUtf8(strip.title)) + 14;
    for (const Line& entry : strip.lines) {
        painter.setPen(QPen(entry.colour, 2.0, entry.dashed ? Qt::DashLine : Qt::SolidLine));
        painter.drawLine(x, middle, x + 16, middle);
        painter.setPen(kTextColour);
        const QString label = QString::fromUtf8(entry.label);
        painter.drawText(x + 20, baseline, label);
        x += 20 + metrics.horizontalAdvance(label) + 14;
    }
}

void DrawLines(QPainter& painter, const LoopPlot& plot, const Strip& strip, const Range& range,
               const QRectF& box) {
    const double step = box.width() / (LoopPlot::kFrames - 1);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    for (const Line& line : strip.lines) {
        QPainterPath path;
        bool drawing = false;
        for (int k = 0; k < plot.SampleCount(); ++k) {
            const double v = plot.Sample(k)[line.series] * strip.scale;
            if (!std::isfinite(v)) {
                drawing = false;  // a gap where the value is not a number
                continue;
            }
            const QPointF point(box.left() + k * step, PixelOf(v, range, box));
            if (drawing) {
                path.lineTo(point);
            } else {
                path.moveTo(point);
                drawing = true;
            }
        }
        painter.setPen(QPen(line.colour, 1.4, line.dashed ? Qt::DashLine : Qt::SolidLine));
        painter.drawPath(path);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

void DrawStrip(QPainter& painter, const LoopPlot& plot, const Strip& strip, QRect area) {
    DrawTitle(painter, strip, QRect(area.left(), area.top(), area.width(), kTitleHeight));
    const QRect box(area.left(), area.top() + kTitleHeight, area.width(), kBoxHeight);
    painter.setPen(kFrameColour);
    painter.setBrush(kBackground);
    painter.drawRect(box.adjusted(0, 0, -1, -1));

    const Range range = StripRange(plot, strip);
    const QRectF inner = QRectF(box).adjusted(1.0, 1.0, -2.0, -2.0);
    if (strip.symmetric) {
        painter.setPen(QPen(kFrameColour, 1.0, Qt::DotLine));
        const double zero = PixelOf(0.0, range, inner);
        painter.drawLine(QPointF(inner.left(), zero), QPointF(inner.right(), zero));
    }
    DrawLines(painter, plot, strip, range, inner);

    painter.setPen(kTextColour);
    const QRect axis(0, box.top(), kAxisWidth - 4, box.height());
    painter.drawText(axis, Qt::AlignRight | Qt::AlignTop, AxisText(range.high));
    painter.drawText(axis, Qt::AlignRight | Qt::AlignBottom, AxisText(range.low));
}

}  // namespace

LoopPlot::LoopPlot(QWidget* parent) : QWidget(parent), samples_(kFrames) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LoopPlot::AddSample(const PlotSample& sample) {
    if (count_ < kFrames) {
        samples_[static_cast<std::size_t>((first_ + count_) % kFrames)] = sample;
        ++count_;
    } else {
        samples_[static_cast<std::size_t>(first_)] = sample;
        first_ = (first_ + 1) % kFrames;
    }
    update();
}

void LoopPlot::Clear() {
    first_ = 0;
    count_ = 0;
    update();
}

const PlotSample& LoopPlot::Sample(int k) const {
    return samples_[static_cast<std::size_t>((first_ + k) % kFrames)];
}

QSize LoopPlot::sizeHint() const {
    const int strips = static_cast<int>(Strips().size());
    return QSize(kAxisWidth + kDefaultBoxWidth + kRightMargin,
                 strips * kStripHeight + (strips - 1) * kStripGap);
}

void LoopPlot::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    const int stripWidth = width() - kAxisWidth - kRightMargin;
    int top = 0;
    for (const Strip& strip : Strips()) {
        DrawStrip(painter, *this, strip, QRect(kAxisWidth, top, stripWidth, kStripHeight));
        top += kStripHeight + kStripGap;
    }
}

}  // namespace vandro
