#pragma once
// The parts of the spin box and the up-down, which keep them to themselves: found by the object
// names they give them, as a user finds them by sight.

#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

#include "tests/support/find_control.h"

namespace vandro::testing {

/// The edit of a spin box.
inline QLineEdit* TextOf(const QWidget& spinEdit) { return Find<QLineEdit>(spinEdit, "Text"); }
/// The arrows of a spin box or an up-down.
inline QToolButton* UpArrowOf(const QWidget& control) {
    return Find<QToolButton>(control, "UpArrow");
}
inline QToolButton* DownArrowOf(const QWidget& control) {
    return Find<QToolButton>(control, "DownArrow");
}

}  // namespace vandro::testing
