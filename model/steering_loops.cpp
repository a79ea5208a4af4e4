#include "model/steering_loops.h"

#include <cmath>

#include "model/steer_step.h"

namespace vandro {
namespace {

// The d at which peak * k / (k + d * d) equals `level`; none where the signal never takes it.
// The test is written so that NaN fails it too.
std::optional<double> DistanceOfLevel(double peak, double k, double level) {
    if (!(level > 0.0 && level < peak)) return std::nullopt;
    return std::sqrt(k * (peak / level - 1.0));
}

}  // namespace

std::optional<double> DestinationRestDistance(float reference) {
    const std::optional<double> d = DistanceOfLevel(kProximityPeak, kNearCloseness, reference);
    if (d && *d >= kDestinationCutOff) return std::nullopt;
    return d;
}

std::optional<double> DestinationSettlingDistance(float reference) {
    if (!(reference > 0.0f && reference <= kProximityPeak)) return std::nullopt;
    if (const std::optional<double> rest = DestinationRestDistance(reference)) return rest;
    return reference == kProximityPeak ? 0.0 : kDestinationCutOff;
}

std::optional<double> SeekRestDistance(float reference) {
    return DistanceOfLevel(kSeekSignalScale * kProximityPeak, kSeekCloseness, reference);
}

}  // namespace vandro
