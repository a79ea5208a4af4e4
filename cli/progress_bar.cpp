/*
 * Draws progress lines that overwrite themselves: Update writes a carriage return and the line
 * anew, and Finish adds a newline if anything was shown. The frames' bar skips calls that leave
 * its percentage as it was, while the runs' bar redraws at each call and leaves the pace to its
 * caller. Finish also resets what was shown, so a second call writes nothing.
 */
#include "cli/progress_bar.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace vandro {
namespace {

constexpr int kBarWidth = 40;  // characters between the brackets

// Rounds down, so 199 of 200 is still 99. A total of zero counts as complete, which also avoids
// dividing by it.
int Percent(std::int64_t done, std::int64_t total) {
    return total > 0 ? static_cast<int>(100 * done / total) : 100;
}

// Needs a percentage from 0 to 100, or one of the two lengths turns negative. 33 percent fills 13
// of the 40 places.
std::string Bar(int percent) {
    const int filled = percent * kBarWidth / 100;
    return "[" + std::string(static_cast<std::size_t>(filled), '#') +
           std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') + "]";
}

}  // namespace

ProgressBar::ProgressBar(std::ostream& out, std::int64_t total) : out_(out), total_(total) {}

void ProgressBar::Update(std::int64_t done) {
    const int percent = Percent(done, total_);
    if (percent == shownPercent_) return;
    shownPercent_ = percent;
    out_ << '\r' << Bar(percent) << ' ' << percent << "% (" << done << '/' << total_ << " frames)"
         << std::flush;
}

void ProgressBar::Finish() {
    if (shownPercent_ >= 0) out_ << '\n' << std::flush;
    shownPercent_ = -1;
}

RunsProgressBar::RunsProgressBar(std::ostream& out, std::int64_t total)
    : out_(out), total_(total) {}

void RunsProgressBar::Update(std::int64_t done, double elapsedSeconds) {
    std::string line = Bar(Percent(done, total_)) + ' ' + std::to_string(done) + '/' +
                       std::to_string(total_) + " runs";
    // There is no rate before a run has ended. 12 of 64 runs in 4 s make 3.0 runs/s, and the other
    // 52 take 17.3 s, shown as 0:18.
    if (done > 0 && elapsedSeconds > 0.0) {
        const double rate = static_cast<double>(done) / elapsedSeconds;
        char rateText[32];
        std::snprintf(rateText, sizeof rateText, "%.1f", rate);
        line += std::string(", ") + rateText + " runs/s, " +
                ClockText(static_cast<double>(total_ - done) / rate) + " left";
    }
    // Blanks over the end of a longer line shown before.
    const std::size_t length = line.size();
    if (length < shownLength_) line += std::string(shownLength_ - length, ' ');
    shownLength_ = length;
    shown_ = true;
    out_ << '\r' << line << std::flush;
}

void RunsProgressBar::Finish() {
    if (shown_) out_ << '\n' << std::flush;
    shown_ = false;
    shownLength_ = 0;
}

std::string ClockText(double seconds) {
    // A bound far beyond any job keeps the conversion defined for absurd estimates.
    constexpr double kLongest = 1e9;
    const double bounded = seconds > 0.0 ? std::min(seconds, kLongest) : 0.0;
    // Rounded before it is split, so 59.2 s reads 1:00 and not 0:60.
    const auto whole = static_cast<long long>(std::ceil(bounded));
    char text[48];
    if (whole >= 3600) {
        std::snprintf(text, sizeof text, "%lld:%02lld:%02lld", whole / 3600, whole / 60 % 60,
                      whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld:%02lld", whole / 60, whole % 60);
    }
    return text;
}

}  // namespace vandro
