#pragma once
// A one-line progress bar for long runs, redrawn in place with a carriage return.

#include <ostream>

namespace vandro {

class ProgressBar {
  public:
    /// A bar for `total` units of work (frames) written to `out`, a terminal.
    ProgressBar(std::ostream& out, int total);

    /// Shows `done` of the total; redraws only when the shown percentage changes.
    void Update(int done);

    /// Ends the bar's line.
    void Finish();

  private:
    std::ostream& out_;
    int total_;
    int shownPercent_ = -1;
};

}  // namespace vandro
