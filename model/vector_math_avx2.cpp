#include "model/vector_math_avx2.h"

#include <immintrin.h>

namespace vandro::avx2 {
namespace {

// Runs `body` over n values in blocks of four, the last block padded with `pad`.
template <typename Body>
void InBlocks(std::size_t n, Body body) {
    for (std::size_t i = 0; i < n; i += 4) body(i, n - i < 4 ? n - i : 4);
}

}  // namespace

void Atan2Array(const double* y, const double* x, double* out, std::size_t n) {
    InBlocks(n, [&](std::size_t i, std::size_t lanes) {
        alignas(32) double yb[4] = {0.0, 0.0, 0.0, 0.0};
        alignas(32) double xb[4] = {1.0, 1.0, 1.0, 1.0};
        alignas(32) double result[4];
        for (std::size_t l = 0; l < lanes; ++l) yb[l] = y[i + l], xb[l] = x[i + l];
        _mm256_store_pd(result, Atan2(_mm256_load_pd(yb), _mm256_load_pd(xb)));
        for (std::size_t l = 0; l < lanes; ++l) out[i + l] = result[l];
    });
}

void CosUpToOneArray(const double* x, double* out, bool* borderline, std::size_t n) {
    InBlocks(n, [&](std::size_t i, std::size_t lanes) {
        alignas(32) double xb[4] = {0.0, 0.0, 0.0, 0.0};
        alignas(32) double value[4];
        alignas(32) double flagged[4];
        for (std::size_t l = 0; l < lanes; ++l) xb[l] = x[i + l];
        const CosResult r = CosUpToOne(_mm256_load_pd(xb));
        _mm256_store_pd(value, r.value);
        _mm256_store_pd(flagged, r.borderline);
        for (std::size_t l = 0; l < lanes; ++l) {
            out[i + l] = value[l];
            borderline[i + l] = flagged[l] != 0.0;  // all ones reads as NaN, unequal to 0
        }
    });
}

}  // namespace vandro::avx2
