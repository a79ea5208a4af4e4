#include "cli/sim_run.h"

#include <array>
#include <charconv>

#include "base/number_text.h"

namespace vandro {

std::string FormatReal(float value) {
    // 9 significant digits always identify a single-precision value; the general format
    // drops trailing zeros, so whole numbers stay short ("-450").
    std::array<char, 32> text{};
    const auto result =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::general, 9);
    return std::string(text.data(), result.ptr);
}

void WriteExitRecords(std::ostream& out, const std::vector<ExitRecord>& exited,
                      const SceneUnits& units) {
    out << "person,exit,frame,start_frame,travel_frames,travel_s,source\n";
    for (const ExitRecord& e : exited) {
        out << e.person << ',' << e.exit << ',' << e.frame << ',' << e.startFrame << ','
            << e.TravelFrames()
            << ','
            // Frames over frames a second, not frames times seconds a frame: 23 frames at 0.1 s
            // are 2.3 s, where the product gives 2.3000000000000003.
            << ShortestText(static_cast<double>(e.TravelFrames()) / units.FramesPerSecond()) << ','
            << e.source << '\n';
    }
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
