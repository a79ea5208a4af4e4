#pragma once
// An error reporter for tests: keeps the texts instead of showing a message box.

#include <string>
#include <vector>

#include "platform/error_report.h"

namespace vandro::testing {

class RecordingReporter : public ErrorReporter {
public:
    void ShowError(const std::string& text) override { shown.push_back(WithFullStop(text)); }
    std::vector<std::string> shown;
};

}  // namespace vandro::testing
