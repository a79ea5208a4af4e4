#pragma once
// An integer spin box: a single-line edit with two small arrow buttons at its right end.
//
// Ctrl+Z, Ctrl+Shift+Z and Ctrl+Y do not undo the box's own text: they are left to the
// window's shortcuts (the editor's undo of the table).
//
// It tells every change of its text with `changed`, whether the user typed it, stepped it with
// the arrows or the keyboard's up and down keys, or the program set it. Its parts are its own:
// the edit ("Text") and the arrows ("UpArrow", "DownArrow") are reached only by their object
// names, as tests do.

#include <QWidget>
#include <cstdint>

class QKeyEvent;
class QLineEdit;
class QToolButton;

namespace vandro {

class SpinEdit : public QWidget {
    Q_OBJECT

  public:
    /// A box showing "0" with the range 0 to 0 (no limits) and a step of 1.
    explicit SpinEdit(QWidget* parent = nullptr);

    /// A box whose minimum equals its maximum has no limits.
    void SetRange(int minimum, int maximum);
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }

    /// How far one arrow click moves the value.
    void SetStep(int step) { step_ = step; }
    int Step() const { return step_; }

    /// Limits `value` to the range and shows it as decimal text; `changed` follows when the
    /// text changes, and not when it already read the same.
    void SetValue(int value);

    /// The integer the text reads, even outside the range while the user is still typing; the
    /// minimum when the text is not an integer text (so the arrows start from there).
    int Value() const;
    bool HasIntegerText() const;
    QString Text() const;

    /// `value` limited to the range; to the 32-bit range for a box without limits.
    int Limited(std::int64_t value) const;

    /// What the up and down arrows do: the value moved by the step, within the range.
    void StepUp();
    void StepDown();

    /// The editor's usual size, 65 by 22 pixels.
    QSize sizeHint() const override;

  signals:
    /// The text changed, and reads as it now does.
    void changed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    bool FilterKey(const QKeyEvent& key);
    bool IsTypeable(const QString& typed) const;
    void Leave();
    void StepBy(std::int64_t delta);

    QLineEdit* editor_;
    QToolButton* upButton_;
    QToolButton* downButton_;
    int minimum_ = 0;
    int maximum_ = 0;
    int step_ = 1;
    bool settingText_ = false;  ///< the program is writing the text: `changed` comes after it
};

}  // namespace vandro
