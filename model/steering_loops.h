#pragma once
// The six steering loops of a person by name, in the order the loop inspector and the signals
// CSV show them; the columns of a run's signals, shared by the signals CSV and the Python
// module's signal rows; and the rest distances: where the two closeness loops that bring a
// person to a stop have zero error, and where a destination seeker in fact stops.

#include <array>
#include <optional>

#include "model/person_table.h"
#include "model/steer_step.h"

namespace vandro {

struct SteeringLoopEntry {
    const char* name;                  ///< the record's name of the loop: "AvoidProx"
    SteeringLoop PersonRecord::*loop;  ///< the loop's five values in the record
    bool angular;                      ///< input, reference and error are angles in radians
};

/// Avoid proximity and direction, seek proximity and direction, destination proximity and
/// direction: each closeness loop changes the speed, each direction loop the heading.
inline constexpr std::array<SteeringLoopEntry, 6> kSteeringLoops{{
    {"AvoidProx", &PersonRecord::AvoidProx, false},
    {"AvoidDir", &PersonRecord::AvoidDir, false},
    {"SeekProx", &PersonRecord::SeekProx, false},
    {"SeekDir", &PersonRecord::SeekDir, true},
    {"DestProx", &PersonRecord::DestProx, false},
    {"DestDir", &PersonRecord::DestDir, true},
}};

/// The values of each loop that a person's signals give, by the suffix of their column after the
/// loop's name ("AvoidProxIn"): the three the step rewrites.
struct LoopSignalPart {
    const char* suffix;
    float SteeringLoop::*value;
};
inline constexpr std::array<LoopSignalPart, 3> kLoopSignalParts{{
    {"In", &SteeringLoop::In},
    {"Err", &SteeringLoop::Err},
    {"Out", &SteeringLoop::Out},
}};

/// The columns of a person's signals after its loops, in their order: first the values the step
/// computes in double and does not store, then the heading and the place the record holds.
struct StepValueColumn {
    const char* name;
    double StepSignals::*value;
};
inline constexpr std::array<StepValueColumn, 3> kStepValueColumns{{
    {"LeftSum", &StepSignals::leftSum},
    {"RightSum", &StepSignals::rightSum},
    {"speed", &StepSignals::speed},
}};
struct RecordValueColumn {
    const char* name;
    float PersonRecord::*value;
};
inline constexpr std::array<RecordValueColumn, 3> kPlaceColumns{{
    {"heading", &PersonRecord::Heading},
    {"x", &PersonRecord::PosX},
    {"y", &PersonRecord::PosY},
}};

/// World units from the destination at which the destination closeness loop's error is zero,
/// ProximitySignal(200, d) = `reference`: d = sqrt(200 * (255 / R - 1)). None for R <= 0 or
/// R >= 255 (the signal never equals it), nor where d reaches the 255-unit cut-off, beyond
/// which the input is 0 (R below about 0.78): the error then changes sign without passing 0.
std::optional<double> DestinationRestDistance(float reference);

/// World units from the destination at which a destination seeker with this reference comes to
/// a stop: DestinationRestDistance where there is one; 0 for R = 255, where the signal equals
/// the reference only on the destination itself; and the 255-unit cut-off where the rest
/// distance lies beyond it, since the seeker then halts at the cut-off's edge. None for R <= 0
/// (the loop never draws the person toward its destination) or R > 255 (it never stops it).
/// The sweep counts arrivals by it; the overlay's ring is the rest distance, which has no
/// radius-0 or cut-off ring.
std::optional<double> DestinationSettlingDistance(float reference);

/// World units from the sought person at which the seek closeness loop's error is zero,
/// 100 * ProximitySignal(10, d) = `reference`: d = sqrt(10 * (25500 / R - 1)). None for R <= 0
/// or R >= 25500.
std::optional<double> SeekRestDistance(float reference);

}  // namespace vandro
