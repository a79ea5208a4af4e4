#pragma once
// An up-down: two stacked arrow buttons over an integer position with a range and no wrap.
// It tells with `clicked` only of a click that moved the position (the up arrow raises it),
// never of a position the program sets. Its arrows ("UpArrow", "DownArrow") are its own,
// reached only by their object names, as tests do.

#include <QWidget>

class QToolButton;

namespace vandro {

class UpDown : public QWidget {
    Q_OBJECT

  public:
    /// Range 0 to 0, position 0.
    explicit UpDown(QWidget* parent = nullptr);

    /// Also brings the position into the new range.
    void SetRange(int minimum, int maximum);
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }

    int Position() const { return position_; }
    /// Limits `position` to the range; tells nothing.
    void SetPosition(int position);

    /// The up-down's usual size, 16 by 24 pixels.
    QSize sizeHint() const override { return {16, 24}; }

  signals:
    /// A click has moved the position.
    void clicked();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    int Limited(long long position) const;
    void Click(int delta);

    QToolButton* upButton_;
    QToolButton* downButton_;
    int minimum_ = 0;
    int maximum_ = 0;
    int position_ = 0;
};

}  // namespace vandro
