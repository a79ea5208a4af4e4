// The avoidance scan four other persons at a time with AVX2 and FMA (see
// avoidance_scan_vector.h). Compiled with -mavx2 -mfma -ffp-contract=off.

#include "model/avoidance_scan_vector.h"
#include "model/vector_lanes_avx2.h"

namespace vandro::steer {

SideSums ScanListAvx2(const ScanList& list, const PersonRecord& p, ScanLanes& lanes) {
    return vector_scan::ScanWith<vec::Avx2Lanes>(list, p, lanes);
}

}  // namespace vandro::steer
