// The avoidance scan four other persons at a time with AVX2 and FMA (see
// avoidance_scan_vector.h), and the ranged scan's search for candidates as wide
// (neighbour_scan_vector.h). Compiled with -mavx2 -mfma -ffp-contract=off.

#include "model/avoidance_scan_vector.h"
#include "model/neighbour_scan_vector.h"
#include "model/vector_lanes_avx2.h"

namespace vandro::steer {

SideSums ScanListAvx2(const ScanList& list, const PersonRecord& p, ScanLanes& lanes) {
    return vector_scan::ScanWith<vec::Avx2Lanes>(list, p, lanes);
}

void ScanTileAvx2(const ScanList& list, int tile, const PersonRecord& p, ScanLanes& lanes,
                  TileSums& sums) {
    vector_scan::ScanOneTile<vec::Avx2Lanes>(list, tile, p, lanes, sums);
}

int FilterRunAvx2(const EntryRun& run, float px, float py, std::int32_t self, float in, float out,
                  std::int32_t* entry, float* x, float* y, bool& unsure) {
    return neighbour_scan::FilterRun<vec::Avx2Lanes>(run, px, py, self, in, out, entry, x, y,
                                                     unsure);
}

void SortFoundAvx2(const Found& found, int count, float* x, float* y) {
    vec::Avx2Lanes::RankSort(found.slot.data(), found.x.data(), found.y.data(), count, x, y);
}

}  // namespace vandro::steer
