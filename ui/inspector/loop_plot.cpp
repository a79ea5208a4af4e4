#include "ui/inspector/loop_plot.h"

#include <QPainter>
#include <QStaticText>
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
const QColor kSeekColour(0, 160, 80);   // as the followers are drawn, darker
const QColor kDestColour(220, 40, 40);  // as the destination seekers
const QColor kSpeedColour(30, 30, 36);

// The least span of a strip, so that a loop near rest does not fill its strip with the last
// digits of its values: a tenth of a 0 to 255 signal's range, 20 degrees, a unit a frame.
constexpr double kMinSignalSpan = 25.0;
constexpr double kMinAngleSpan = 20.0;
constexpr double kMinSpeedSpan = 1.0;

struct Line {
    PlotSeries series;
    QColor colour;
    const char* label;
    bool dashed = false;
};

struct Strip {
    const char* title;
    std::vector<Line> lines;
    double minSpan;          // the least range shown, in shown units
    double scale = 1.0;      // shown value per stored value: radians are shown in degrees
    bool symmetric = false;  // a range around 0, for errors
};

const std::vector<Strip>& Strips() {
    static const std::vector<Strip> strips{
        {"AvoidProx",
         {{kAvoidProxIn, kInputColour, "input"},
          {kAvoidProxR, kReferenceColour, "reference", true}},
         kMinSignalSpan},
        {"SeekProx",
         {{kSeekProxIn, kInputColour, "input"}, {kSeekProxR, kReferenceColour, "reference", true}},
         kMinSignalSpan},
        {"DestProx",
         {{kDestProxIn, kInputColour, "input"}, {kDestProxR, kReferenceColour, "reference", true}},
         kMinSignalSpan},
        {"AvoidDir", {{kAvoidDirErr, kAvoidColour, "error"}}, kMinSignalSpan, 1.0, true},
        {"SeekDir, DestDir (\u00b0)",
         {{kSeekDirErr, kSeekColour, "seek error"},
          {kDestDirErr, kDestColour, "destination error"}},
         kMinAngleSpan,
         180.0 / std::numbers::pi,
         true},
        {"speed (units/frame)", {{kSpeed, kSpeedColour, "speed"}}, kMinSpeedSpan},
    };
    return strips;
}

// The range of a strip's finite values, never narrower than the strip's least span: a flat
// line lies in the middle.
PlotRange StripRange(const LoopPlot& plot, const Strip& strip) {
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
    const double half = strip.minSpan / 2.0;
    if (low > high) return {-half, half};
    if (strip.symmetric) {
        const double reach = std::max({std::fabs(low), std::fabs(high), half});
        return {-reach, reach};
    }
    if (high - low < strip.minSpan) {
        const double middle = (low + high) / 2.0;
        return {middle - half, middle + half};
    }
    return {low, high};
}

// The vertical pixel of value v in a box: a little room above and below, so that a line at
// the range's end stays clear of the frame.
double PixelOf(double v, const PlotRange& range, const QRectF& box) {
    const QRectF inner = box.adjusted(0.0, 4.0, 0.0, -4.0);
    return inner.bottom() - (v - range.low) / (range.high - range.low) * inner.height();
}

QString AxisText(double v) { return QString::number(v, 'g', 4); }

// Draws `text` with its right end at `right`; the static text keeps its layout for as long as
// the text stays the same, which for a range is most frames.
void DrawAxisText(QPainter& painter, QStaticText& cached, const QString& text, int right, int top) {
    if (cached.text() != text) {
        cached.setText(text);
        cached.prepare(QTransform(), painter.font());
    }
    painter.drawStaticText(right - static_cast<int>(std::ceil(cached.size().width())), top, cached);
}

QRect BoxOf(QRect strip) {
    return QRect(strip.left(), strip.top() + kTitleHeight, strip.width(), kBoxHeight);
}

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

// One line of a strip, as polylines between the values that are not numbers. A point at the
// height of the two before it only lengthens a flat stretch, so it moves that stretch's end
// instead of adding a point: a reference or a loop at rest is one segment, not 300.
void DrawLine(QPainter& painter, const LoopPlot& plot, const Line& line, double scale,
              const PlotRange& range, const QRectF& box) {
    const double step = box.width() / (LoopPlot::kFrames - 1);
    std::vector<QPointF> run;
    const auto draw = [&] {
        if (run.size() > 1) painter.drawPolyline(run.data(), static_cast<int>(run.size()));
        if (run.size() == 1) painter.drawPoint(run.front());
        run.clear();
    };
    for (int k = 0; k < plot.SampleCount(); ++k) {
        const double v = plot.Sample(k)[line.series] * scale;
        if (!std::isfinite(v)) {
            draw();  // a gap where the value is not a number
            continue;
        }
        const QPointF point(box.left() + k * step, PixelOf(v, range, box));
        const std::size_t n = run.size();
        if (n >= 2 && run[n - 1].y() == point.y() && run[n - 2].y() == point.y()) {
            run.back() = point;
        } else {
            run.push_back(point);
        }
    }
    draw();
}

void DrawLines(QPainter& painter, const LoopPlot& plot, const Strip& strip, const PlotRange& range,
               const QRectF& box) {
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    for (const Line& line : strip.lines) {
        // A one-pixel pen takes the painter's fast path for thin lines, which matters with
        // ten lines of 300 points repainted every frame.
        painter.setPen(QPen(line.colour, 1.0, line.dashed ? Qt::DashLine : Qt::SolidLine));
        DrawLine(painter, plot, line, strip.scale, range, box);
    }
    painter.setRenderHint(QPainter::Antialiasing, false);
}

// The parts that never change: the title and legend above the box, and the box.
void DrawStripBackground(QPainter& painter, const Strip& strip, QRect area) {
    DrawTitle(painter, strip, QRect(area.left(), area.top(), area.width(), kTitleHeight));
    painter.setPen(kFrameColour);
    painter.setBrush(kBackground);
    painter.drawRect(BoxOf(area).adjusted(0, 0, -1, -1));
}

// The lines of the samples, and the range they are scaled to at the left.
void DrawStripData(QPainter& painter, const LoopPlot& plot, const Strip& strip, QRect area,
                   AxisTexts& axis) {
    const QRect box = BoxOf(area);
    const PlotRange range = StripRange(plot, strip);
    const QRectF inner = QRectF(box).adjusted(1.0, 1.0, -2.0, -2.0);
    if (strip.symmetric) {
        painter.setPen(QPen(kFrameColour, 1.0, Qt::DotLine));
        const double zero = PixelOf(0.0, range, inner);
        painter.drawLine(QPointF(inner.left(), zero), QPointF(inner.right(), zero));
    }
    DrawLines(painter, plot, strip, range, inner);

    painter.setPen(kTextColour);
    const int right = kAxisWidth - 4;
    DrawAxisText(painter, axis[0], AxisText(range.high), right, box.top());
    DrawAxisText(painter, axis[1], AxisText(range.low), right,
                 box.bottom() + 1 - painter.fontMetrics().height());
}

}  // namespace

LoopPlot::LoopPlot(QWidget* parent) : QWidget(parent), axisTexts_(Strips().size()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LoopPlot::AddSample(const PlotSample& sample) {
    samples_.push_back(sample);
    if (samples_.size() > kFrames) samples_.pop_front();
    update();
}

void LoopPlot::AddOlderSamples(const std::vector<PlotSample>& older) {
    for (auto it = older.rbegin(); it != older.rend() && samples_.size() < kFrames; ++it) {
        samples_.push_front(*it);
    }
    update();
}

void LoopPlot::DropNewest(int count) {
    for (int k = 0; k < count && !samples_.empty(); ++k) samples_.pop_back();
    update();
}

void LoopPlot::DropOldest(int count) {
    for (int k = 0; k < count && !samples_.empty(); ++k) samples_.pop_front();
    update();
}

void LoopPlot::Clear() {
    samples_.clear();
    update();
}

PlotRange LoopPlot::RangeOf(int strip) const {
    return StripRange(*this, Strips()[static_cast<std::size_t>(strip)]);
}

const PlotSample& LoopPlot::Sample(int k) const { return samples_[static_cast<std::size_t>(k)]; }

QSize LoopPlot::sizeHint() const {
    const int strips = static_cast<int>(Strips().size());
    return QSize(kAxisWidth + kDefaultBoxWidth + kRightMargin,
                 strips * kStripHeight + (strips - 1) * kStripGap);
}

std::vector<QRect> LoopPlot::StripAreas() const {
    std::vector<QRect> areas;
    const int stripWidth = width() - kAxisWidth - kRightMargin;
    int top = 0;
    for (std::size_t k = 0; k < Strips().size(); ++k) {
        areas.emplace_back(kAxisWidth, top, stripWidth, kStripHeight);
        top += kStripHeight + kStripGap;
    }
    return areas;
}

void LoopPlot::paintEvent(QPaintEvent* /*event*/) {
    // The titles, legends and boxes are drawn once for each size: laying out their text every
    // frame would cost more than the lines.
    if (background_.size() != size()) {
        background_ = QImage(size(), QImage::Format_RGB32);
        background_.fill(palette().window().color());
        QPainter painter(&background_);
        painter.setFont(font());
        const std::vector<QRect> areas = StripAreas();
        for (std::size_t k = 0; k < areas.size(); ++k) {
            DrawStripBackground(painter, Strips()[k], areas[k]);
        }
    }
    QPainter painter(this);
    painter.drawImage(0, 0, background_);
    const std::vector<QRect> areas = StripAreas();
    for (std::size_t k = 0; k < areas.size(); ++k) {
        DrawStripData(painter, *this, Strips()[k], areas[k], axisTexts_[k]);
    }
}

}  // namespace vandro
