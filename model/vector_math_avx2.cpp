#include "model/vector_math_avx2.h"

#include <immintrin.h>

namespace vandro::avx2 {
namespace {

// Runs `body(values, lanes)` over n values in blocks of four: `first` is the index of the
// block's first value, `lanes` how many of its four are real (the last block may be short).
template <typename Body>
void InBlocks(std::size_t n, Body body) {
    for (std::size_t first = 0; first < n; first += 4) body(first, n - first < 4 ? n - first : 4);
}

// out = f(x) lane by lane, the lanes of a short block padded with `pad`.
template <typename F>
void MapArray(const double* x, double* out, std::size_t n, double pad, F f) {
    InBlocks(n, [&](std::size_t first, std::size_t lanes) {
        alignas(32) double block[4] = {pad, pad, pad, pad};
        alignas(32) double result[4];
        for (std::size_t l = 0; l < lanes; ++l) block[l] = x[first + l];
        _mm256_store_pd(result, f(_mm256_load_pd(block)));
        for (std::size_t l = 0; l < lanes; ++l) out[first + l] = result[l];
    });
}

}  // namespace

void Atan2Array(const double* y, const double* x, double* out, std::size_t n) {
    InBlocks(n, [&](std::size_t first, std::size_t lanes) {
        alignas(32) double yb[4] = {0.0, 0.0, 0.0, 0.0};
        alignas(32) double xb[4] = {1.0, 1.0, 1.0, 1.0};
        alignas(32) double result[4];
        for (std::size_t l = 0; l < lanes; ++l) yb[l] = y[first + l], xb[l] = x[first + l];
        _mm256_store_pd(result, Atan2(_mm256_load_pd(yb), _mm256_load_pd(xb)));
        for (std::size_t l = 0; l < lanes; ++l) out[first + l] = result[l];
    });
}

void CosQuarterArray(const double* x, double* out, std::size_t n) {
    MapArray(x, out, n, 0.0, [](__m256d v) { return CosQuarter(v); });
}

void CosOuterArray(const double* x, double* out, std::size_t n) {
    MapArray(x, out, n, 1.0, [](__m256d v) { return CosOuter(v); });
}

}  // namespace vandro::avx2
