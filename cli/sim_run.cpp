#include "cli/sim_run.h"

#include <array>
#include <charconv>

#include "model/scene_reset.h"

namespace vandro {

RandomGenerator MakeRunGenerator(std::optional<std::uint64_t> seed, bool noNoise) {
    const auto noise =
        noNoise ? RandomGenerator::HeadingNoise::Off : RandomGenerator::HeadingNoise::On;
    return seed ? RandomGenerator(*seed, noise) : RandomGenerator::FromClock(noise);
}

void RunScene(PersonTable& table, const RunSettings& settings, RandomGenerator& random,
              StepObserver* observer, const FrameHook& onFrame) {
    const std::int32_t usedCount = CountUsed(table);
    if (!settings.resume) ResetPersons(table, random);
    if (onFrame) onFrame(0, table);
    for (int frame = 1; frame <= settings.frames; ++frame) {
        SteerStep(table, usedCount, random, observer);
        if (onFrame) onFrame(frame, table);
    }
}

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

void TrajectoryWriter::WriteFrame(int frame, const PersonTable& table) {
    for (int i = 0; i < kPersonCount; ++i) {
        const PersonRecord& p = table[i];
        if (p.Activity != Activity::Active) continue;
        out_ << frame << ',' << i << ',' << FormatReal(p.PosX) << ',' << FormatReal(p.PosY) << ','
             << FormatReal(p.Heading) << '\n';
    }
}

}  // namespace vandro
