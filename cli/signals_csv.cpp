#include "cli/signals_csv.h"

#include "base/number_text.h"
#include "cli/sim_run.h"
#include "model/steering_loops.h"

namespace vandro {

SignalsCsvWriter::SignalsCsvWriter(std::ostream& out) : out_(out) {
    out_ << "frame,person";
    for (const SteeringLoopEntry& loop : kSteeringLoops) {
        out_ << ',' << loop.name << "In," << loop.name << "Err," << loop.name << "Out";
    }
    out_ << ",LeftSum,RightSum,speed,heading,x,y\n";
}

void SignalsCsvWriter::WriteFrame(std::int64_t frame, const PersonTable& table) {
    for (int i = 0; i < kPersonCount; ++i) {
        const PersonRecord& p = table[i];
        const std::optional<StepSignals> stepped = last_.Of(i);
        if (p.Activity != Activity::Active || !stepped) continue;
        out_ << frame << ',' << i;
        for (const SteeringLoopEntry& entry : kSteeringLoops) {
            const SteeringLoop& loop = p.*(entry.loop);
            out_ << ',' << FormatReal(loop.In) << ',' << FormatReal(loop.Err) << ','
                 << FormatReal(loop.Out);
        }
        out_ << ',' << ShortestText(stepped->leftSum) << ',' << ShortestText(stepped->rightSum)
             << ',' << ShortestText(stepped->speed) << ',' << FormatReal(p.Heading) << ','
             << FormatReal(p.PosX) << ',' << FormatReal(p.PosY) << '\n';
    }
    last_.Clear();  // the next frame's rows are of the next step only
}

}  // namespace vandro
