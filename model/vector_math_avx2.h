#pragma once
// atan2 and cos on four doubles at once, for the avoidance scan's AVX2 kernel. Include only from
// files compiled with -mavx2 -mfma -ffp-contract=off.
//
// The scan needs each weight bit for bit as the C library gives it, and the C library's cos is
// not correctly rounded (it misses in about one case in a thousand, always within a few
// thousandths of an ulp of a halfway point between two doubles). So `CosUpToOne` carries its
// result as a double-double accurate to about 2^-13 ulp and flags every lane whose exact value
// lies too near a halfway point to be sure; elsewhere the rounded result is the correctly
// rounded cosine, which is also what the C library returns there. Flagged lanes are recomputed
// with the C library's cos by the caller. `Atan2` is faithful (within 1 ulp of the exact value,
// in practice about 0.5); its only use is rounded to single precision after subtracting the
// heading, where the scan checks that the rounding cannot depend on the last bits.
//
// The array forms at the end can be called from any file, for tests; the vector forms only from
// files compiled with -mavx2 -mfma, and only on processors with both.

#include <cstddef>

namespace vandro::avx2 {

/// out[i] = atan2(y[i], x[i]) by `Atan2`, for n values (any n).
void Atan2Array(const double* y, const double* x, double* out, std::size_t n);

/// out[i] = cos(x[i]) by `CosUpToOne`, and whether the lane was flagged as borderline.
void CosUpToOneArray(const double* x, double* out, bool* borderline, std::size_t n);

}  // namespace vandro::avx2

#if defined(__AVX2__) && defined(__FMA__)
#include <immintrin.h>

namespace vandro::avx2 {

/// A double-double: hi + lo, with |lo| at most about an ulp of hi.
struct Double2 {
    __m256d hi;
    __m256d lo;
};

/// c + y * p, all three double-doubles, for |c| above |y * p| (the terms of an alternating
/// series that falls off).
inline Double2 MulAddDouble2(Double2 y, Double2 p, Double2 c) {
    const __m256d product = _mm256_mul_pd(y.hi, p.hi);
    __m256d productLo = _mm256_fmsub_pd(y.hi, p.hi, product);  // exact error of the product
    productLo = _mm256_fmadd_pd(y.hi, p.lo, productLo);
    productLo = _mm256_fmadd_pd(y.lo, p.hi, productLo);
    const __m256d sum = _mm256_add_pd(c.hi, product);
    const __m256d sumLo =
        _mm256_sub_pd(product, _mm256_sub_pd(sum, c.hi));  // exact: |c| > |product|
    return {sum, _mm256_add_pd(_mm256_add_pd(sumLo, productLo), c.lo)};
}

struct CosResult {
    __m256d value;       ///< cos(x) rounded to double
    __m256d borderline;  ///< all-ones in the lanes whose rounding could differ from the C library
};

/// cos(x) for x in [0, 1] (radians). The Taylor series to x^20 leaves out less than 2^-70; the
/// terms from x^8 on are summed in double, the first four as double-doubles.
inline CosResult CosUpToOne(__m256d x) {
    // 1/(2k)! for k = 4 to 10 in double; 1/24 and 1/720 as double-doubles.
    const Double2 y{_mm256_mul_pd(x, x), _mm256_fmsub_pd(x, x, _mm256_mul_pd(x, x))};
    __m256d tail = _mm256_set1_pd(0x1.e542ba4020225p-62);                        // 1/20!
    tail = _mm256_fmadd_pd(tail, y.hi, _mm256_set1_pd(-0x1.6827863b97d97p-53));  // 1/18!
    tail = _mm256_fmadd_pd(tail, y.hi, _mm256_set1_pd(0x1.ae7f3e733b81fp-45));   // 1/16!
    tail = _mm256_fmadd_pd(tail, y.hi, _mm256_set1_pd(-0x1.93974a8c07c9dp-37));  // 1/14!
    tail = _mm256_fmadd_pd(tail, y.hi, _mm256_set1_pd(0x1.1eed8eff8d898p-29));   // 1/12!
    tail = _mm256_fmadd_pd(tail, y.hi, _mm256_set1_pd(-0x1.27e4fb7789f5cp-22));  // 1/10!
    tail = _mm256_fmadd_pd(tail, y.hi, _mm256_set1_pd(0x1.a01a01a01a01ap-16));   // 1/8!
    const __m256d zero = _mm256_setzero_pd();
    Double2 sum{tail, zero};
    sum = MulAddDouble2(
        y, sum, {_mm256_set1_pd(-0x1.6c16c16c16c17p-10), _mm256_set1_pd(0x1.f49f49f49f49fp-65)});
    sum = MulAddDouble2(
        y, sum, {_mm256_set1_pd(0x1.5555555555555p-5), _mm256_set1_pd(0x1.5555555555555p-59)});
    sum = MulAddDouble2(y, sum, {_mm256_set1_pd(-0.5), zero});
    sum = MulAddDouble2(y, sum, {_mm256_set1_pd(1.0), zero});

    const __m256d value = _mm256_add_pd(sum.hi, sum.lo);
    const __m256d residual = _mm256_sub_pd(sum.lo, _mm256_sub_pd(value, sum.hi));  // exact
    // Results lie in [0.54, 1], where a halfway point is 2^-54 from a double (below 1 too).
    // A lane is sure when the exact value is farther than 2^-60 (1/128 ulp) from one: that
    // covers this function's error and the C library's misses with room to spare.
    const __m256d absResidual = _mm256_andnot_pd(_mm256_set1_pd(-0.0), residual);
    const __m256d sureBelow = _mm256_set1_pd(0x1p-54 - 0x1p-60);
    return {value, _mm256_cmp_pd(absResidual, sureBelow, _CMP_NLT_UQ)};
}

/// atan2(y, x) in radians, in [-pi, pi], for finite x and y of which at least one is non-zero;
/// signed zeros give the C library's results (+-0, +-pi, +-pi/2).
inline __m256d Atan2(__m256d y, __m256d x) {
    const __m256d signMask = _mm256_set1_pd(-0.0);
    const __m256d ax = _mm256_andnot_pd(signMask, x);
    const __m256d ay = _mm256_andnot_pd(signMask, y);
    const __m256d swapped = _mm256_cmp_pd(ay, ax, _CMP_GT_OQ);  // steeper than 45 degrees
    const __m256d xNegative = _mm256_and_pd(x, signMask);
    const __m256d num = _mm256_min_pd(ax, ay);
    const __m256d den = _mm256_max_pd(ax, ay);
    // Above tan(pi/8) use atan(n/d) = pi/4 + atan((n - d) / (n + d)); both sums are exact, as
    // n and d are single-precision values within a factor of 2.5 of each other.
    const __m256d far =
        _mm256_cmp_pd(num, _mm256_mul_pd(_mm256_set1_pd(0x1.a827999fcef32p-2), den), _CMP_GT_OQ);
    const __m256d n = _mm256_blendv_pd(num, _mm256_sub_pd(num, den), far);
    const __m256d d = _mm256_blendv_pd(den, _mm256_add_pd(num, den), far);
    // q + qLo = n / d to about 2^-104; |q| <= tan(pi/8).
    const __m256d inverse = _mm256_div_pd(_mm256_set1_pd(1.0), d);
    const __m256d q = _mm256_mul_pd(n, inverse);
    const __m256d qLo = _mm256_mul_pd(_mm256_fnmadd_pd(q, d, n), inverse);
    // atan(q) = q + q s R(s), s = q^2, R fitted to 2^-52.5 on [0, 0.1733].
    const __m256d s = _mm256_mul_pd(q, q);
    __m256d r = _mm256_set1_pd(-0x1.37c28971abac4p-6);
    r = _mm256_fmadd_pd(r, s, _mm256_set1_pd(0x1.40630d5e97858p-5));
    r = _mm256_fmadd_pd(r, s, _mm256_set1_pd(-0x1.a040a7d7fe6e7p-5));
    r = _mm256_fmadd_pd(r, s, _mm256_set1_pd(0x1.dfd533c643a64p-5));
    r = _mm256_fmadd_pd(r, s, _mm256_set1_pd(-0x1.10f97aae3e346p-4));
    r = _mm256_fmadd_pd(r, s, _mm256_set1_pd(0x1.3b1250f8b478ep-4));
    r = _mm256_fmadd_pd(r, s, _mm256_set1_pd(-0x1.745d0a60b4dcdp-4));
    r = _mm256_fmadd_pd(r, s, _mm256_set1_pd(0x1.c71c71804b4fdp-4));
    r = _mm256_fmadd_pd(r, s, _mm256_set1_pd(-0x1.249249242e36dp-3));
    r = _mm256_fmadd_pd(r, s, _mm256_set1_pd(0x1.99999999992bp-3));
    r = _mm256_fmadd_pd(r, s, _mm256_set1_pd(-0x1.5555555555555p-2));
    // The small terms: q s R(s) and qLo / (1 + s), the latter to 3% (qLo is 2^-53 of q).
    const __m256d small =
        _mm256_add_pd(_mm256_mul_pd(q, _mm256_mul_pd(s, r)), _mm256_fnmadd_pd(qLo, s, qLo));

    // The result is k pi/4 + t or k pi/4 - t with t = atan(q): k counts the reduction (1 when
    // far), then the swap of x and y (pi/2 - t) and a negative x (pi - t); each of these two
    // flips the sign of t. Blends look only at each lane's sign bit.
    __m256d k = _mm256_and_pd(far, _mm256_set1_pd(1.0));
    k = _mm256_blendv_pd(k, _mm256_sub_pd(_mm256_set1_pd(2.0), k), swapped);
    k = _mm256_blendv_pd(k, _mm256_sub_pd(_mm256_set1_pd(4.0), k), xNegative);
    const __m256d flip = _mm256_xor_pd(_mm256_and_pd(swapped, signMask), xNegative);
    // k pi/4 as a double-double (3 pi/4 is not exact in double).
    const __m256d quarterPiHi = _mm256_set1_pd(0x1.921fb54442d18p-1);
    const __m256d quarterPiLo = _mm256_set1_pd(0x1.1a62633145c07p-55);
    const __m256d kHi = _mm256_mul_pd(k, quarterPiHi);
    const __m256d kLo = _mm256_fmadd_pd(k, quarterPiLo, _mm256_fmsub_pd(k, quarterPiHi, kHi));
    // kHi + q exactly as sum + sumLo: kHi is 0 or at least pi/4 > |q|.
    const __m256d signedQ = _mm256_xor_pd(q, flip);
    const __m256d sum = _mm256_add_pd(kHi, signedQ);
    const __m256d sumLo = _mm256_sub_pd(signedQ, _mm256_sub_pd(sum, kHi));
    const __m256d lo = _mm256_add_pd(_mm256_add_pd(sumLo, kLo), _mm256_xor_pd(small, flip));
    // The magnitude is in [0, pi]; the sign is y's.
    return _mm256_or_pd(_mm256_add_pd(sum, lo), _mm256_and_pd(y, signMask));
}

}  // namespace vandro::avx2
#endif
