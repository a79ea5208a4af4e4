#include "cli/progress_bar.h"

#include <string>

namespace vandro {
namespace {

constexpr int kBarWidth = 40;  // characters between the brackets

}  // namespace

ProgressBar::ProgressBar(std::ostream& out, std::int64_t total) : out_(out), total_(total) {}

void ProgressBar::Update(std::int64_t done) {
    const int percent = total_ > 0 ? static_cast<int>(100 * done / total_) : 100;
    if (percent == shownPercent_) return;
    shownPercent_ = percent;
    const int filled = percent * kBarWidth / 100;
    out_ << "\r[" << std::string(static_cast<std::size_t>(filled), '#')
         << std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') << "] " << percent
         << "% (" << done << '/' << total_ << " frames)" << std::flush;
}

void ProgressBar::Finish() {
    if (shownPercent_ >= 0) out_ << '\n' << std::flush;
    shownPercent_ = -1;
}

}  // namespace vandro
