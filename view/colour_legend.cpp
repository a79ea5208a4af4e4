#include "view/colour_legend.h"

#include <QFontMetrics>
#include <QPainter>
#include <cmath>
#include <cstring>

namespace vandro {
namespace {

// Pixels of the column.
constexpr int kColumnWidth = 80;
constexpr int kMargin = 4;  // around the legend's text
constexpr int kBarLeft = 8;
constexpr int kBarWidth = 14;
constexpr int kLabelLeft = kBarLeft + kBarWidth + 4;
constexpr int kBottomGap = 8;  // between the legend and the client area's bottom
constexpr int kGap = 4;        // between the words and the bar

const QColor kLegendText(0, 0, 0);

// Rows of the legend besides its bar: two lines of words above, one below, and half a line
// above and below the bar, where the labels of its ends reach beyond it.
int RowsBesideBar(const QFontMetrics& metrics) { return 4 * metrics.height() + 2 * kGap; }

QRect LegendFor(QSize clientSize, int top, int rowsPerLevel, const QFontMetrics& metrics) {
    const int height = RowsBesideBar(metrics) + rowsPerLevel * kColourLevels;
    const int bottom = clientSize.height() - kBottomGap;
    if (bottom - height < top) return QRect();
    return QRect(0, bottom - height, kColumnWidth, height);
}

}  // namespace

LegendLayout LayOutLegend(QSize clientSize, int top, const QFontMetrics& metrics) {
    for (const int from : {top, kBottomGap}) {
        for (const int rowsPerLevel : {8, 4, 2, 1}) {
            const QRect area = LegendFor(clientSize, from, rowsPerLevel, metrics);
            if (area.isNull()) continue;
            const int barTop = area.top() + 2 * metrics.height() + kGap + metrics.height() / 2;
            return {area, QRect(kBarLeft, barTop, kBarWidth, rowsPerLevel * kColourLevels)};
        }
    }
    return {};
}

QString LegendValueText(double value, const ColourSignalInfo& info) {
    const bool degrees = std::strcmp(info.unit, "degrees") == 0;
    QString text = std::fabs(value) >= 100.0 || value == std::round(value)
                       ? QString::number(std::round(value), 'f', 0)
                       : QString::number(value, 'g', 2);
    if (text == QStringLiteral("-0")) text = QStringLiteral("0");
    return degrees ? text + QStringLiteral("\u00b0") : text;
}

QString LegendRangeText(const SignalColouring& colouring) {
    if (InfoOf(colouring.Signal()).map == ColourMapKind::Cyclic) return QStringLiteral("one turn");
    return colouring.Range() == ColourRange::Fixed ? QStringLiteral("fixed")
                                                   : QStringLiteral("run so far");
}

void PaintColourLegend(QPainter& painter, const LegendLayout& layout,
                       const SignalColouring& colouring) {
    if (!colouring.On() || layout.area.isNull()) return;
    const ColourSignalInfo& info = InfoOf(colouring.Signal());
    const ColourSpan span = colouring.Span();
    painter.save();
    // Text in two colours only, black on the window's grey, which a GIF keeps exactly.
    QFont font = painter.font();
    font.setStyleStrategy(QFont::NoAntialias);
    painter.setFont(font);
    painter.fillRect(layout.area, kWindowGrey);
    const QFontMetrics metrics = painter.fontMetrics();
    const int line = metrics.height();
    const int width = kColumnWidth - 2 * kMargin;
    painter.setPen(kLegendText);
    const auto words = [&](int top, const QString& text) {
        painter.drawText(QRect(kMargin, top, width, line), Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(text, Qt::ElideRight, width));
    };
    words(layout.area.top(), QString::fromUtf8(info.title));
    words(layout.area.top() + line, QString::fromUtf8(info.unit));

    const QRect& bar = layout.bar;
    const int rowsPerLevel = bar.height() / kColourLevels;
    const auto& levels = ColourLevels(info.map);
    for (int k = 0; k < kColourLevels; ++k) {
        const MapColour& c = levels[static_cast<std::size_t>(k)];
        const int bottom = bar.bottom() - k * rowsPerLevel;  // level 0 at the foot
        painter.fillRect(QRect(bar.left(), bottom - rowsPerLevel + 1, bar.width(), rowsPerLevel),
                         QColor(c.red, c.green, c.blue));
    }
    painter.drawRect(bar.adjusted(-1, -1, 0, 0));  // the pen's pixels just outside the bar

    const int labelWidth = kColumnWidth - kLabelLeft - 1;
    const auto label = [&](int middle, double value) {
        painter.drawText(QRect(kLabelLeft, middle - line / 2, labelWidth, line),
                         Qt::AlignLeft | Qt::AlignVCenter, LegendValueText(value, info));
    };
    label(bar.top(), span.high);
    label(bar.center().y(), (span.low + span.high) / 2.0);
    label(bar.bottom(), span.low);
    words(bar.bottom() + line / 2 + kGap, LegendRangeText(colouring));
    painter.restore();
}

}  // namespace vandro
