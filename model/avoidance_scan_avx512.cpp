// The avoidance scan eight other persons at a time with AVX-512 (see avoidance_scan_vector.h).
// Compiled with -mavx512f -mavx512dq -mavx512vl -mfma -ffp-contract=off.

#include "model/avoidance_scan_vector.h"
#include "model/vector_lanes_avx512.h"

namespace vandro::steer {

SideSums ScanListAvx512(const ScanList& list, const PersonRecord& p, ScanLanes& lanes) {
    return vector_scan::ScanWith<vec::Avx512Lanes>(list, p, lanes);
}

}  // namespace vandro::steer
