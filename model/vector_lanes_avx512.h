#pragma once
// The lane set of the AVX-512 kernel: eight doubles (or eight floats) a vector, masks in the
// mask registers. Only for files compiled with -mavx512f -mavx512dq -mavx512vl -mfma.
//
// In an unnamed namespace: each file that includes it gets its own copy, so no inline function
// compiled for one instruction set can stand in for another file's.

#if !defined(__AVX512F__) || !defined(__AVX512DQ__) || !defined(__AVX512VL__) || !defined(__FMA__)
#error "vector_lanes_avx512.h needs -mavx512f -mavx512dq -mavx512vl -mfma"
#endif

#include <immintrin.h>

#include <cstdint>

namespace vandro::vec {
namespace {

struct Avx512Lanes {
    static constexpr int kWidth = 8;
    using D = __m512d;  ///< eight doubles
    using F = __m256;   ///< eight floats
    using M = __mmask8;

    static D Splat(double c) { return _mm512_set1_pd(c); }
    static D Load(const double* p) { return _mm512_load_pd(p); }
    static void Store(double* p, D v) { _mm512_store_pd(p, v); }
    static D Add(D a, D b) { return _mm512_add_pd(a, b); }
    static D Sub(D a, D b) { return _mm512_sub_pd(a, b); }
    static D Mul(D a, D b) { return _mm512_mul_pd(a, b); }
    static D Div(D a, D b) { return _mm512_div_pd(a, b); }
    static D Fma(D a, D b, D c) { return _mm512_fmadd_pd(a, b, c); }  ///< a * b + c, one rounding
    static D Sqrt(D a) { return _mm512_sqrt_pd(a); }
    /// min and max give their second operand where one is NaN, as AVX2's do.
    static D Min(D a, D b) { return _mm512_min_pd(a, b); }
    static D Max(D a, D b) { return _mm512_max_pd(a, b); }
    static D And(D a, D b) { return _mm512_and_pd(a, b); }
    static D AndNot(D a, D b) { return _mm512_andnot_pd(a, b); }  ///< ~a & b
    static D Or(D a, D b) { return _mm512_or_pd(a, b); }
    static D Xor(D a, D b) { return _mm512_xor_pd(a, b); }

    static M Greater(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_GT_OQ); }
    static M LessEqual(D a, D b) { return _mm512_cmp_pd_mask(a, b, _CMP_LE_OQ); }
    /// The lanes whose sign bit is set.
    static M SignsOf(D a) { return _mm512_movepi64_mask(_mm512_castpd_si512(a)); }
    /// b where `mask` is set, else a.
    static D Blend(D a, D b, M mask) { return _mm512_mask_blend_pd(mask, a, b); }
    /// a where `mask` is set, else +0.
    static D Keep(M mask, D a) { return _mm512_maskz_mov_pd(mask, a); }
    /// a where `mask` is not set, else +0.
    static D KeepNot(M mask, D a) { return _mm512_maskz_mov_pd(static_cast<M>(~mask), a); }

    static F LoadFloats(const float* p) { return _mm256_load_ps(p); }
    static void StoreFloats(float* p, F v) { _mm256_store_ps(p, v); }
    static F SplatFloat(float c) { return _mm256_set1_ps(c); }
    static F SubFloats(F a, F b) { return _mm256_sub_ps(a, b); }
    static F AbsFloats(F a) { return _mm256_andnot_ps(_mm256_set1_ps(-0.0f), a); }
    /// A bit for each lane, lane 0 lowest: a == b (false where either is NaN).
    static unsigned EqualBits(F a, F b) { return _mm256_cmp_ps_mask(a, b, _CMP_EQ_OQ); }
    /// A bit for each lane: a >= b (false where either is NaN).
    static unsigned GreaterEqualBits(F a, F b) { return _mm256_cmp_ps_mask(a, b, _CMP_GE_OS); }
    static D Widen(F a) { return _mm512_cvtps_pd(a); }
    static F Narrow(D a) { return _mm512_cvtpd_ps(a); }  ///< rounded to nearest

    // For the search of candidates: as many 32-bit integers as there are lanes, and lane bits.
    using I = __m256i;
    static constexpr unsigned kAll = 0xff;
    static F LoadFloatsUpTo(const float* p, int count) {
        return _mm256_maskz_loadu_ps(FirstLanes(count), p);
    }
    static I SplatInt(std::int32_t c) { return _mm256_set1_epi32(c); }
    /// first, first + 1, ... in lane order.
    static I CountingFrom(std::int32_t first) {
        return _mm256_add_epi32(_mm256_set1_epi32(first),
                                _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    }
    static unsigned EqualIntBits(I a, I b) { return _mm256_cmpeq_epi32_mask(a, b); }
    static F MulFloats(F a, F b) { return _mm256_mul_ps(a, b); }
    static F FmaFloats(F a, F b, F c) { return _mm256_fmadd_ps(a, b, c); }  ///< one rounding
    static unsigned LessFloatBits(F a, F b) { return _mm256_cmp_ps_mask(a, b, _CMP_LT_OQ); }
    static unsigned GreaterFloatBits(F a, F b) { return _mm256_cmp_ps_mask(a, b, _CMP_GT_OQ); }
    /// Writes the lanes of v whose bit is set, in lane order, from `out` on; returns how many.
    /// May write up to all lanes' worth past `out`.
    static int CompressInts(std::int32_t* out, I v, unsigned bits) {
        const auto mask = static_cast<__mmask8>(bits);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_maskz_compress_epi32(mask, v));
        return __builtin_popcount(bits & kAll);
    }
    /// The same for floats.
    static void CompressFloats(float* out, F v, unsigned bits) {
        _mm256_storeu_ps(out, _mm256_maskz_compress_ps(static_cast<__mmask8>(bits), v));
    }
    static __mmask8 FirstLanes(int count) {
        return count >= 8 ? __mmask8{0xff} : static_cast<__mmask8>((1u << count) - 1);
    }

    /// The positions (xs, ys) of `count` (at most 64) others of distinct slots put into x and
    /// y in the order of their slots: each one's place is how many slots are below its own,
    /// counted sixteen at a time.
    static void RankSort(const std::int32_t* slots, const float* xs, const float* ys, int count,
                         float* x, float* y) {
        const __m512i padding = _mm512_set1_epi32(INT32_MAX);  // above every slot
        __m512i blocks[4];
        const int used = (count + 15) / 16;
        for (int b = 0; b < used; ++b) {
            const int left = count - 16 * b;
            const auto lanes = static_cast<__mmask16>(left >= 16 ? 0xffff : (1u << left) - 1);
            blocks[b] = _mm512_mask_loadu_epi32(padding, lanes, slots + 16 * b);
        }
        for (int k = 0; k < count; ++k) {
            const __m512i slot = _mm512_set1_epi32(slots[k]);
            int below = 0;
            for (int b = 0; b < used; ++b) {
                below += __builtin_popcount(
                    static_cast<unsigned>(_mm512_cmplt_epi32_mask(blocks[b], slot)));
            }
            x[below] = xs[k];
            y[below] = ys[k];
        }
    }
};

/// The search of candidates sixteen entries at a time: its squared distances are taken in
/// single precision, so a vector holds twice as many as the scan's doubles.
struct Avx512FilterLanes {
    static constexpr int kWidth = 16;
    static constexpr unsigned kAll = 0xffff;
    using F = __m512;
    using I = __m512i;
    static __mmask16 FirstLanes(int count) {
        return count >= 16 ? __mmask16{0xffff} : static_cast<__mmask16>((1u << count) - 1);
    }
    static F LoadFloatsUpTo(const float* p, int count) {
        return _mm512_maskz_loadu_ps(FirstLanes(count), p);
    }
    static F SplatFloat(float c) { return _mm512_set1_ps(c); }
    static F SubFloats(F a, F b) { return _mm512_sub_ps(a, b); }
    static F MulFloats(F a, F b) { return _mm512_mul_ps(a, b); }
    static F FmaFloats(F a, F b, F c) { return _mm512_fmadd_ps(a, b, c); }  ///< one rounding
    static unsigned LessFloatBits(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_LT_OQ); }
    static unsigned GreaterFloatBits(F a, F b) { return _mm512_cmp_ps_mask(a, b, _CMP_GT_OQ); }
    static I SplatInt(std::int32_t c) { return _mm512_set1_epi32(c); }
    /// first, first + 1, ... in lane order.
    static I CountingFrom(std::int32_t first) {
        return _mm512_add_epi32(
            _mm512_set1_epi32(first),
            _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
    }
    static unsigned EqualIntBits(I a, I b) { return _mm512_cmpeq_epi32_mask(a, b); }
    /// Writes the lanes of v whose bit is set, in lane order, from `out` on; returns how many.
    /// May write up to all lanes' worth past `out`.
    static int CompressInts(std::int32_t* out, I v, unsigned bits) {
        const auto mask = static_cast<__mmask16>(bits);
        _mm512_storeu_si512(out, _mm512_maskz_compress_epi32(mask, v));
        return __builtin_popcount(bits & kAll);
    }
    static void CompressFloats(float* out, F v, unsigned bits) {
        _mm512_storeu_ps(out, _mm512_maskz_compress_ps(static_cast<__mmask16>(bits), v));
    }
};

}  // namespace
}  // namespace vandro::vec
