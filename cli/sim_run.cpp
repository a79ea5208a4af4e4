#include "cli/sim_run.h"

#include <array>
#include <charconv>

namespace vandro {

std::string FormatReal(float value) {
    // 9 significant digits always identify a single-precision value; the general format
    // drops trailing zeros, so whole numbers stay short ("-450").
    std::array<char, 32> text{};
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general, 9);
    return std::string(text.data(), result.ptr);
}

TrajectoryWriter::TrajectoryWriter(std::ostream& out) : out_(out) {
    out_ << "frame,person,x,y,heading\n";
}

void TrajectoryWriter::WriteFrame(std::int64_t frame, const PersonTable& table) {
    for (int i = 0; i < table.Count(); ++i) {
        const PersonRecord& p = table[i];
        if (p.Activity != Activity::Active) continue;
        out_ << frame << ',' << i << ',' << FormatReal(p.PosX) << ',' << FormatReal(p.PosY) << ','
             << FormatReal(p.Heading) << '\n';
    }
}

}  // namespace vandro
