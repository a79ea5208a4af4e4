// The array forms of the vector math, with AVX2 and FMA, for the tests.

#include <cstddef>

#include "model/vector_lanes_avx2.h"
#include "model/vector_math.h"

namespace vandro::vec {
namespace {

using L = Avx2Lanes;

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
        L::Store(result, f(L::Load(block)));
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
        L::Store(result, Atan2<L>(L::Load(yb), L::Load(xb)));
        for (std::size_t l = 0; l < lanes; ++l) out[first + l] = result[l];
    });
}

void CosQuarterArray(const double* x, double* out, std::size_t n) {
    MapArray(x, out, n, 0.0, [](L::D v) { return CosQuarter<L>(v); });
}

void CosOuterArray(const double* x, double* out, std::size_t n) {
    MapArray(x, out, n, 1.0, [](L::D v) { return CosOuter<L>(v); });
}

}  // namespace vandro::vec
