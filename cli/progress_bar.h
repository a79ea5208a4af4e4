#pragma once
// One-line progress bars for long jobs, redrawn in place with a carriage return: frames of a
// run, and runs of a sweep with their rate and the time left.

#include <cstdint>
#include <ostream>
#include <string>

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

/// The bar of a sweep: "[####    ] 12/64 runs, 3.4 runs/s, 0:15 left".
class RunsProgressBar {
  public:
    /// A bar for `total` runs written to `out`, a terminal.
    RunsProgressBar(std::ostream& out, std::int64_t total);

    /// Shows `done` of the runs, `elapsedSeconds` after the first one started.
    void Update(std::int64_t done, double elapsedSeconds);

    /// Ends the bar's line.
    void Finish();

  private:
    std::ostream& out_;
    std::int64_t total_;
    std::size_t shownLength_ = 0;
    bool shown_ = false;
};

/// A time span as "m:ss", or "h:mm:ss" from an hour on; whole seconds, rounded up.
std::string ClockText(double seconds);

}  // namespace vandro
