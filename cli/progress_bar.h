#pragma once
// A one-line progress bar for long runs, redrawn in place with a carriage return.

#include <cstdint>
#include <ostream>

namespace vandro {

class ProgressBar {
  public:
    /// A bar for `total` units of work (frames) written to `out`, a terminal.
    ProgressBar(std::ostream& out, std::int64_t total);

    /// Shows `done` of the total; redraws only when the shown percentage changes.
    void Update(std::int64_t done);

    /// Ends the bar's line.
    void Finish();

  private:
    std::ostream& out_;
    std::int64_t total_;
    int shownPercent_ = -1;
};

}  // namespace vandro
