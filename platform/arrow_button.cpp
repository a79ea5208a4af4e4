/*
 * Makes a tool button owned by its Qt parent; auto-repeat keeps emitting clicks while it is held.
 */
#include "platform/arrow_button.h"

#include <QToolButton>

namespace vandro {

QToolButton* MakeArrowButton(Qt::ArrowType direction, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setArrowType(direction);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

}  // namespace vandro
