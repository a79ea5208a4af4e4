#pragma once
// General error handling: an error raised in a handler, in the window's creation or in a frame
// is shown to the user and the program carries on. Qt does not carry C++ exceptions through its
// event loop, so every handler is entered through RunGuarded. Header only and free of Qt, so
// the view uses it without the widgets; the message box is message_box_reporter.

#include <exception>
#include <string>

namespace vandro {

/// Shows an error's text to the user.
class ErrorReporter {
  public:
    virtual ~ErrorReporter() = default;
    virtual void ShowError(const std::string& text) = 0;
};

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
