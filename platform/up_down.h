#pragma once
// An up-down: two stacked arrow buttons over an integer position with a range and no wrap.
// Its click handler runs only for a click that moved the position (the up arrow raises it),
// never when the program sets the position.

#include <QWidget>
#include <functional>

class QToolButton;

namespace vandro {

class ErrorReporter;

class UpDown : public QWidget {
    Q_OBJECT

  public:
    /// Range 0 to 0, position 0.
    explicit UpDown(ErrorReporter& reporter, QWidget* parent = nullptr);

    /// Also brings the position into the new range.
    void SetRange(int minimum, int maximum);
    int Minimum() const { return minimum_; }
    int Maximum() const { return maximum_; }

    int Position() const { return position_; }
    /// Limits `position` to the range; runs no handler.
    void SetPosition(int position);

    /// Runs, through RunGuarded, after a click has moved the position.
    void SetOnClick(std::function<void()> handler) { onClick_ = std::move(handler); }

    QToolButton* UpButton() const { return upButton_; }
    QToolButton* DownButton() const { return downButton_; }

    /// The up-down's usual size, 16 by 24 pixels.
    QSize sizeHint() const override { return {16, 24}; }

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    int Limited(long long position) const;
    void Click(int delta);

    ErrorReporter& reporter_;
    QToolButton* upButton_;
    QToolButton* downButton_;
    std::function<void()> onClick_;
    int minimum_ = 0;
    int maximum_ = 0;
    int position_ = 0;
};

}  // namespace vandro
