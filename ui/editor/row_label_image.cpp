#include "ui/editor/row_label_image.h"

#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QToolTip>
#include <algorithm>

namespace vandro {
namespace {

// 10 points at 96 dots per inch: the panel is laid out in pixels, so is its font.
constexpr int kLabelPixelSize = 13;
constexpr int kLabelLeft = 1;
constexpr int kLabelTop = 2;

}  // namespace

RowLabelImage::RowLabelImage(QWidget* parent) : QWidget(parent) {}

QFont RowLabelImage::LabelFont() {
    QFont font;
    font.setFamilies({QStringLiteral("Courier New"), QStringLiteral("Liberation Mono")});
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(kLabelPixelSize);
    return font;
}

void RowLabelImage::DrawLabels(std::span<const std::string_view> labels, int rowPitch) {
    if (image_.isNull()) {
        image_ = QImage(size(), QImage::Format_RGB32);
        image_.fill(Qt::white);
    }
    QPainter painter(&image_);
    painter.setFont(LabelFont());
    painter.setPen(Qt::black);
    // Opaque text, as a canvas's text output: each label paints its own white cell.
    painter.setBackgroundMode(Qt::OpaqueMode);
    painter.setBackground(Qt::white);
    const int ascent = QFontMetrics(painter.font()).ascent();
    int row = 0;
    for (std::string_view label : labels) {
        const QString text = QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size()));
        painter.drawText(kLabelLeft, row * rowPitch + kLabelTop + ascent, text);
        ++row;
    }
    update();
}

void RowLabelImage::SetRowToolTips(QStringList tips, int rowPitch) {
    rowToolTips_ = std::move(tips);
    toolTipPitch_ = std::max(rowPitch, 1);
}

QString RowLabelImage::ToolTipAt(QPoint pixel) const {
    if (!rect().contains(pixel)) return {};
    const int row = pixel.y() / toolTipPitch_;
    return row < rowToolTips_.size() ? rowToolTips_[row] : QString();
}

bool RowLabelImage::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QWidget::event(event);
    const auto& help = static_cast<QHelpEvent&>(*event);
    const QString tip = ToolTipAt(help.pos());
    if (tip.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // The tip stays while the mouse is inside its row and goes when it leaves it.
    const int row = help.pos().y() / toolTipPitch_;
    QToolTip::showText(help.globalPos(), tip, this,
                       QRect(0, row * toolTipPitch_, width(), toolTipPitch_));
    return true;
}

void RowLabelImage::paintEvent(QPaintEvent* /*event*/) {
    if (image_.isNull()) return;
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}

}  // namespace vandro
