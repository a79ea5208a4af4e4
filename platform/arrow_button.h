#pragma once
// The small arrow buttons of the spin box and the up-down.

#include <Qt>

class QToolButton;
class QWidget;

namespace vandro {

/// An auto-repeating arrow button that takes no focus of its own: the control it belongs to
/// takes the focus when it is pressed.
QToolButton* MakeArrowButton(Qt::ArrowType direction, QWidget* parent);

}  // namespace vandro
