#pragma once
// Makers of the editor panel's controls at their places, each named by its role, so that the
// panel and the copy set-up build theirs alike.

#include <QPoint>
#include <QRect>
#include <QSize>

class QCheckBox;
class QLabel;
class QPushButton;
class QWidget;

namespace vandro {

class SpinEdit;

/// Panel pixels: row r of the editor lies at top 56 + 24 * r.
inline constexpr int kEditorRowsTop = 56;
inline constexpr int kEditorRowPitch = 24;
constexpr int EditorRowTop(int row) { return kEditorRowsTop + kEditorRowPitch * row; }

/// Spin boxes are 65 by 22 pixels.
inline constexpr QSize kSpinEditSize(65, 22);

/// A spin box at `place` with its range (a minimum equal to the maximum means no limits).
SpinEdit* MakeSpinEdit(const char* name, QWidget* parent, QPoint place, int minimum, int maximum,
                       int step);
QPushButton* MakeButton(const char* name, const char* caption, QRect place, QWidget* parent);
/// A check box; its object name is the caller's, since twenty share one caption.
QCheckBox* MakeCheckBox(const char* caption, QRect place, QWidget* parent);
/// A label sized to its text.
QLabel* MakeLabel(const char* name, const char* text, QPoint place, QWidget* parent);

}  // namespace vandro
