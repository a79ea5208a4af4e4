#pragma once
// The small arrow buttons of the spin box and the up-down.

#include <Qt>

class QToolButton;
class QWidget;

namespace vandro {

/// An auto-repeating arrow button that never takes the focus: the box beside it keeps it while
/// the arrows are clicked, as with the keyboard's arrows.
QToolButton* MakeArrowButton(Qt::ArrowType direction, QWidget* parent);

}  // namespace vandro
