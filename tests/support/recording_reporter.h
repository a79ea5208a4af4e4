#pragma once
// An error reporter for tests: keeps the texts it was asked to show, as they were raised.

#include <string>
#include <vector>

#include "base/error_report.h"

namespace vandro::testing {

class RecordingReporter : public ErrorReporter {
  public:
    void ShowError(const std::string& text) override { shown.push_back(text); }
    std::vector<std::string> shown;
};

}  // namespace vandro::testing
