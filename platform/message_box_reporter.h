#pragma once
// The program's error message box.

#include <string>

#include "base/error_report.h"

class QWidget;

namespace vandro {

/// The message box of the program: a stop icon, the application's title, and the text with a
/// full stop added when it has none.
class MessageBoxReporter : public ErrorReporter {
  public:
    explicit MessageBoxReporter(QWidget* parent = nullptr) : parent_(parent) {}
    void SetParent(QWidget* parent) { parent_ = parent; }
    void ShowError(const std::string& text) override;

  private:
    QWidget* parent_;
};

/// The text as the message box shows it: a full stop is added unless it ends in one.
std::string WithFullStop(std::string text);

}  // namespace vandro
