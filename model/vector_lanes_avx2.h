#pragma once
// The lane set of the AVX2 kernel: four doubles (or four floats) a vector, masks as vectors
// whose lanes are all ones or all zeros. Only for files compiled with -mavx2 -mfma.
//
// In an unnamed namespace: each file that includes it gets its own copy, so no inline function
// compiled for one instruction set can stand in for another file's.

#if !defined(__AVX2__) || !defined(__FMA__)
#error "vector_lanes_avx2.h needs -mavx2 -mfma"
#endif

#include <immintrin.h>

#include <cstdint>

namespace vandro::vec {
namespace {

struct Avx2Lanes {
    static constexpr int kWidth = 4;
    using D = __m256d;  ///< four doubles
    using F = __m128;   ///< four floats
    using M = __m256d;  ///< a mask: each lane all ones or all zeros

    static D Splat(double c) { return _mm256_set1_pd(c); }
    static D Load(const double* p) { return _mm256_load_pd(p); }
    static void Store(double* p, D v) { _mm256_store_pd(p, v); }
    static D Add(D a, D b) { return _mm256_add_pd(a, b); }
    static D Sub(D a, D b) { return _mm256_sub_pd(a, b); }
    static D Mul(D a, D b) { return _mm256_mul_pd(a, b); }
    static D Div(D a, D b) { return _mm256_div_pd(a, b); }
    static D Fma(D a, D b, D c) { return _mm256_fmadd_pd(a, b, c); }  ///< a * b + c, one rounding
    static D Sqrt(D a) { return _mm256_sqrt_pd(a); }
    /// min and max give their second operand where one is NaN.
    static D Min(D a, D b) { return _mm256_min_pd(a, b); }
    static D Max(D a, D b) { return _mm256_max_pd(a, b); }
    static D And(D a, D b) { return _mm256_and_pd(a, b); }
    static D AndNot(D a, D b) { return _mm256_andnot_pd(a, b); }  ///< ~a & b
    static D Or(D a, D b) { return _mm256_or_pd(a, b); }
    static D Xor(D a, D b) { return _mm256_xor_pd(a, b); }

    static M Greater(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
    static M LessEqual(D a, D b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
    /// The lanes whose sign bit is set.
    static M SignsOf(D a) { return a; }
    /// b where `mask` is set, else a.
    static D Blend(D a, D b, M mask) { return _mm256_blendv_pd(a, b, mask); }
    /// a where `mask` is set, else +0.
    static D Keep(M mask, D a) { return _mm256_and_pd(mask, a); }
    /// a where `mask` is not set, else +0.
    static D KeepNot(M mask, D a) { return _mm256_andnot_pd(mask, a); }

    static F LoadFloats(const float* p) { return _mm_load_ps(p); }
    static void StoreFloats(float* p, F v) { _mm_store_ps(p, v); }
    static F SplatFloat(float c) { return _mm_set1_ps(c); }
    static F SubFloats(F a, F b) { return _mm_sub_ps(a, b); }
    static F AbsFloats(F a) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), a); }
    /// A bit for each lane, lane 0 lowest: a == b (false where either is NaN).
    static unsigned EqualBits(F a, F b) {
        return static_cast<unsigned>(_mm_movemask_ps(_mm_cmpeq_ps(a, b)));
    }
    /// A bit for each lane: a >= b (false where either is NaN).
    static unsigned GreaterEqualBits(F a, F b) {
        return static_cast<unsigned>(_mm_movemask_ps(_mm_cmpge_ps(a, b)));
    }
    static D Widen(F a) { return _mm256_cvtps_pd(a); }
    static F Narrow(D a) { return _mm256_cvtpd_ps(a); }  ///< rounded to nearest

    // For the search of candidates: as many 32-bit integers as there are lanes, and lane bits.
    using I = __m128i;
    static constexpr unsigned kAll = 0xf;
    static F LoadFloatsUpTo(const float* p, int count) {
        return _mm_maskload_ps(p, FirstLanes(count));
    }
    static I SplatInt(std::int32_t c) { return _mm_set1_epi32(c); }
    /// first, first + 1, ... in lane order.
    static I CountingFrom(std::int32_t first) {
        return _mm_add_epi32(_mm_set1_epi32(first), _mm_setr_epi32(0, 1, 2, 3));
    }
    static unsigned EqualIntBits(I a, I b) {
        return static_cast<unsigned>(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(a, b))));
    }
    static F MulFloats(F a, F b) { return _mm_mul_ps(a, b); }
    static F FmaFloats(F a, F b, F c) { return _mm_fmadd_ps(a, b, c); }  ///< one rounding
    static unsigned LessFloatBits(F a, F b) {
        return static_cast<unsigned>(_mm_movemask_ps(_mm_cmp_ps(a, b, _CMP_LT_OQ)));
    }
    static unsigned GreaterFloatBits(F a, F b) {
        return static_cast<unsigned>(_mm_movemask_ps(_mm_cmp_ps(a, b, _CMP_GT_OQ)));
    }
    /// Writes the lanes of v whose bit is set, in lane order, from `out` on; returns how many.
    /// May write up to all lanes' worth past `out`.
    static int CompressInts(std::int32_t* out, I v, unsigned bits) {
        alignas(16) std::int32_t lanes[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanes), v);
        int taken = 0;
        for (int l = 0; l < 4; ++l) {
            out[taken] = lanes[l];
            taken += static_cast<int>((bits >> l) & 1u);
        }
        return taken;
    }
    /// The same for floats.
    static void CompressFloats(float* out, F v, unsigned bits) {
        alignas(16) float lanes[4];
        _mm_store_ps(lanes, v);
        int taken = 0;
        for (int l = 0; l < 4; ++l) {
            out[taken] = lanes[l];
            taken += static_cast<int>((bits >> l) & 1u);
        }
    }
    // All ones in the first `count` lanes (all four when count is 4 or more).
    static I FirstLanes(int count) {
        return _mm_cmpgt_epi32(_mm_set1_epi32(count), _mm_setr_epi32(0, 1, 2, 3));
    }

    /// The positions (xs, ys) of `count` (at most 64) others of distinct slots put into x and
    /// y in the order of their slots: each one's place is how many slots are below its own,
    /// counted eight at a time.
    static void RankSort(const std::int32_t* slots, const float* xs, const float* ys, int count,
                         float* x, float* y) {
        __m256i blocks[8];
        const int used = (count + 7) / 8;
        for (int b = 0; b < used; ++b) {
            alignas(32) std::int32_t block[8];
            for (int l = 0; l < 8; ++l) block[l] = 8 * b + l < count ? slots[8 * b + l] : INT32_MAX;
            blocks[b] = _mm256_load_si256(reinterpret_cast<const __m256i*>(block));
        }
        for (int k = 0; k < count; ++k) {
            const __m256i slot = _mm256_set1_epi32(slots[k]);
            __m256i below = _mm256_setzero_si256();  // -1 for each lane below the slot
            for (int b = 0; b < used; ++b) {
                below = _mm256_add_epi32(below, _mm256_cmpgt_epi32(slot, blocks[b]));
            }
            const __m128i half =
                _mm_add_epi32(_mm256_castsi256_si128(below), _mm256_extracti128_si256(below, 1));
            const __m128i quarter = _mm_add_epi32(half, _mm_unpackhi_epi64(half, half));
            const __m128i sum = _mm_add_epi32(quarter, _mm_shuffle_epi32(quarter, 1));
            const int place = -_mm_cvtsi128_si32(sum);
            x[place] = xs[k];
            y[place] = ys[k];
        }
    }
};

}  // namespace
}  // namespace vandro::vec
