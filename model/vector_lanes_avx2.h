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

    /// {left[k], right[k]} of the even lanes k, and of the odd ones, in lane order.
    static D PairsOfEven(D left, D right) { return _mm256_unpacklo_pd(left, right); }
    static D PairsOfOdd(D left, D right) { return _mm256_unpackhi_pd(left, right); }
};

}  // namespace
}  // namespace vandro::vec
