#include "platform/up_down.h"

#include <QToolButton>
#include <algorithm>

#include "platform/arrow_button.h"

namespace vandro {

UpDown::UpDown(QWidget* parent)
    : QWidget(parent),
      upButton_(MakeArrowButton(Qt::UpArrow, this)),
      downButton_(MakeArrowButton(Qt::DownArrow, this)) {
    upButton_->setObjectName(QStringLiteral("UpArrow"));
    downButton_->setObjectName(QStringLiteral("DownArrow"));
    // A click takes the focus, so that a spin box left holding a value outside its range is
    // limited before the up-down's handler runs.
    setFocusPolicy(Qt::ClickFocus);
    for (QToolButton* arrow : {upButton_, downButton_}) {
        connect(arrow, &QToolButton::pressed, this, [this] { setFocus(Qt::MouseFocusReason); });
    }
    connect(upButton_, &QToolButton::clicked, this, [this] { Click(+1); });
    connect(downButton_, &QToolButton::clicked, this, [this] { Click(-1); });
}

void UpDown::SetRange(int minimum, int maximum) {
    minimum_ = minimum;
    maximum_ = std::max(minimum, maximum);
    position_ = Limited(position_);
}

int UpDown::Limited(long long position) const {
    return static_cast<int>(std::clamp<long long>(position, minimum_, maximum_));
}

void UpDown::SetPosition(int position) { position_ = Limited(position); }

void UpDown::Click(int delta) {
    const int moved = Limited(static_cast<long long>(position_) + delta);
    if (moved == position_) return;  // at the end of the range: no wrap, no click
    position_ = moved;
    emit clicked();
}

void UpDown::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int upHeight = height() / 2;
    upButton_->setGeometry(0, 0, width(), upHeight);
    downButton_->setGeometry(0, upHeight, width(), height() - upHeight);
}

}  // namespace vandro
