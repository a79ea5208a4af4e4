#pragma once
// General error handling: an error raised in a handler, in the window's creation or in a frame
// is shown to the user and the program carries on. Qt does not carry C++ exceptions through its
// event loop, so every handler is entered through RunGuarded.

#include <exception>
#include <string>

class QWidget;

namespace vandro {

/// Shows an error's text to the user.
class ErrorReporter {
public:
    virtual ~ErrorReporter() = default;
    virtual void ShowError(const std::string& text) = 0;
};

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

/// Runs a handler; an exception it raises is shown through `reporter`, and the handler's
/// remaining steps do not run. Returns false when the handler raised an error.
template <class Handler>
bool RunGuarded(ErrorReporter& reporter, Handler&& handler) noexcept {
    try {
        handler();
        return true;
    } catch (const std::exception& e) {
        reporter.ShowError(e.what());
    } catch (...) {
        reporter.ShowError("Unknown error");
    }
    return false;
}

}  // namespace vandro
