/*
 * Writes a run's signals as CSV, the header on construction and the rows frame by frame. Both go
 * through the same column tables in the same order, which keeps each name above its values. A row
 * joins the person's record with the step values last_ has gathered as an observer, so WriteFrame
 * belongs after each step, once.
 */
#include "cli/signals_csv.h"

#include "base/number_text.h"
#include "cli/sim_run.h"
#include "model/steering_loops.h"

namespace vandro {

SignalsCsvWriter::SignalsCsvWriter(std::ostream& out) : out_(out) {
    out_ << "frame,person";
    for (const SteeringLoopEntry& loop : kSteeringLoops) {
        for (const LoopSignalPart& part : kLoopSignalParts) out_ << ',' << loop.name << part.suffix;
    }
    for (const StepValueColumn& column : kStepValueColumns) out_ << ',' << column.name;
    for (const RecordValueColumn& column : kPlaceColumns) out_ << ',' << column.name;
    out_ << '\n';
}

void SignalsCsvWriter::WriteFrame(std::int64_t frame, const PersonTable& table) {
    for (int i = 0; i < table.Count(); ++i) {
        const PersonRecord& p = table[i];
        const std::optional<StepSignals> stepped = last_.Of(i);
        // An Active person the step reported no signals for is left out too, having no step values
        // to fill the row.
        if (p.Activity != Activity::Active || !stepped) continue;
        out_ << frame << ',' << i;
        for (const SteeringLoopEntry& entry : kSteeringLoops) {
            const SteeringLoop& loop = p.*(entry.loop);
            for (const LoopSignalPart& part : kLoopSignalParts) {
                out_ << ',' << FormatReal(loop.*(part.value));
            }
        }
        for (const StepValueColumn& column : kStepValueColumns) {
            out_ << ',' << ShortestText((*stepped).*(column.value));
        }
        for (const RecordValueColumn& column : kPlaceColumns) {
            out_ << ',' << FormatReal(p.*(column.value));
        }
        out_ << '\n';
    }
    last_.Clear();  // the next frame's rows are of the next step only
}

}  // namespace vandro
