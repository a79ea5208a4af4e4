// The avoidance scan eight other persons at a time with AVX-512 (see
// avoidance_scan_vector.h), and the ranged scan's search for candidates sixteen at a time
// (neighbour_scan_vector.h). Compiled with -mavx512f -mavx512dq -mavx512vl -mfma -ffp-contract=off.

#include "model/avoidance_scan_vector.h"
#include "model/neighbour_scan_vector.h"
#include "model/vector_lanes_avx512.h"

namespace vandro::steer {

SideSums ScanListAvx512(const ScanList& list, const PersonRecord& p, ScanLanes& lanes) {
    return vector_scan::ScanWith<vec::Avx512Lanes>(list, p, lanes);
}

void ScanTileAvx512(const ScanList& list, int tile, const PersonRecord& p, ScanLanes& lanes,
                    TileSums& sums) {
    vector_scan::ScanOneTile<vec::Avx512Lanes>(list, tile, p, lanes, sums);
}

int FilterRunAvx512(const EntryRun& run, float px, float py, std::int32_t self, float in, float out,
                    std::int32_t* entry, float* x, float* y, bool& unsure) {
    return neighbour_scan::FilterRun<vec::Avx512FilterLanes>(run, px, py, self, in, out, entry, x,
                                                             y, unsure);
}

void SortFoundAvx512(const Found& found, int count, float* x, float* y) {
    vec::Avx512Lanes::RankSort(found.slot.data(), found.x.data(), found.y.data(), count, x, y);
}

}  // namespace vandro::steer
