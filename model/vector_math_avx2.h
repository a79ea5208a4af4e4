#pragma once
// atan2 and cos on four doubles at once, for the avoidance scan's AVX2 kernel.
//
// The cosines are faithful over the ranges the scan gives them: within 1 ulp of the exact value,
// so within 1 ulp of the C library's result (faithful too). `Atan2` is only within
// `kAtan2Error`: the scan uses the bearing only rounded to single precision after subtracting
// the heading, and checks that no value within the bound rounds otherwise. The weights made
// with the cosines only enter sums that the step checks against a bound (see
// avoidance_scan_avx2.cpp and fast_steer_step.cpp).
//
// The array forms can be called from any file, for tests, on processors with AVX2 and FMA; the
// vector forms exist only in files compiled with -mavx2 -mfma (and -ffp-contract=off, so that
// every rounding is the one written).

#include <cstddef>

namespace vandro::avx2 {

/// How far `Atan2` may lie from the exact value, radians: the fit's 2^-44.4, the rounding of
/// q (2^-54.3 at most) and of the result (2^-52 below pi) and k <= 4 times the error of pi/4
/// in double (2^-54.9) add up to less than this.
inline constexpr double kAtan2Error = 0x1p-44;

/// out[i] = atan2(y[i], x[i]) by `Atan2`, for n values (any n).
void Atan2Array(const double* y, const double* x, double* out, std::size_t n);

/// out[i] = cos(x[i] / 4) by `CosQuarter` (|x[i]| <= pi), or cos(x[i]) by `CosOuter` (x[i] in
/// [cos(pi/4), 1]).
void CosQuarterArray(const double* x, double* out, std::size_t n);
void CosOuterArray(const double* x, double* out, std::size_t n);

}  // namespace vandro::avx2

#if defined(__AVX2__) && defined(__FMA__)
#include <immintrin.h>

namespace vandro::avx2 {

// Shorthands for the operations on four doubles, so that the formulas below read as formulas.
inline __m256d Splat(double c) { return _mm256_set1_pd(c); }
inline __m256d Add(__m256d a, __m256d b) { return _mm256_add_pd(a, b); }
inline __m256d Sub(__m256d a, __m256d b) { return _mm256_sub_pd(a, b); }
inline __m256d Mul(__m256d a, __m256d b) { return _mm256_mul_pd(a, b); }
inline __m256d Div(__m256d a, __m256d b) { return _mm256_div_pd(a, b); }
inline __m256d Fma(__m256d a, __m256d b, __m256d c) { return _mm256_fmadd_pd(a, b, c); }
inline __m256d And(__m256d a, __m256d b) { return _mm256_and_pd(a, b); }
inline __m256d AndNot(__m256d a, __m256d b) { return _mm256_andnot_pd(a, b); }  // ~a & b
inline __m256d Or(__m256d a, __m256d b) { return _mm256_or_pd(a, b); }
inline __m256d Xor(__m256d a, __m256d b) { return _mm256_xor_pd(a, b); }
inline __m256d Greater(__m256d a, __m256d b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
/// b where `mask` has its sign bit set, else a.
inline __m256d Blend(__m256d a, __m256d b, __m256d mask) { return _mm256_blendv_pd(a, b, mask); }

/// a * b + c, rounded once; b and c constants.
inline __m256d MulAdd(__m256d a, double b, double c) { return Fma(a, Splat(b), Splat(c)); }

/// a * b + c, rounded once; c a constant.
inline __m256d MulAdd(__m256d a, __m256d b, double c) { return Fma(a, b, Splat(c)); }

/// cos(x / 4) for |x| <= pi (radians): the inner cosine of the scan's weight, cos(rel / 4).
/// 1 + y (-1/32 + y g(y)) in y = x^2, the Taylor series' first two terms exact and g a
/// Chebyshev fit of the rest on [0, pi^2] (error below 2^-67.4, scaled by y^2 <= 97), by
/// Estrin's scheme for a short chain. Faithful (within 1 ulp of the exact value, so within 1 ulp
/// of the C library's cos(x / 4.0), which is faithful too): below 1 the ulp is 2^-53, and the
/// error is at most 0.5 (last rounding) + 0.29 (rounding of y, zero when x is a single-precision
/// value, as in the scan) + 0.16 (rounding of the bracket, below 1/32, times y) + 0.02 (the fit
/// and the inner terms) < 1 of them.
inline __m256d CosQuarter(__m256d x) {
    const __m256d y = Mul(x, x);
    const __m256d y2 = Mul(y, y);
    const __m256d g01 = MulAdd(y, -0x1.6c16c16c16967p-22, 0x1.5555555555555p-13);
    const __m256d g23 = MulAdd(y, -0x1.27e4fa17da09ep-42, 0x1.a01a019f4eb01p-32);
    const __m256d g45 = MulAdd(y, -0x1.907da367a37cbp-65, 0x1.1eeb68e93b64cp-53);
    const __m256d g = Fma(Fma(g45, y2, g23), y2, g01);
    return MulAdd(y, MulAdd(g, y, -0x1p-5), 1.0);
}

/// cos(x) for x in [cos(pi/4), 1] (radians): the outer cosine of the scan's weight, cos(c).
/// cos(x0) + t (b0 + t (b1 + t q(t))) in t = x - x0 about the middle x0 of the range,
/// |t| <= 0.1465, the bracket a Chebyshev fit of (cos(x0 + t) - cos(x0)) / t (error below
/// 2^-55.3, scaled by |t|), q by Estrin's scheme for a short chain. t is exact (x lies within a
/// factor of 2 of x0), and cos(x0) is carried as a double-double and added last. Faithful: the
/// results lie in [0.54, 0.77], where the ulp is 2^-53, and the error is at most 0.5 (last
/// rounding) + 0.07 (rounding of t times the bracket, below 0.12) + 0.09 (rounding of the
/// bracket, below 0.81, times |t|) + 0.03 (the fit and the inner terms) < 1 of them.
inline __m256d CosOuter(__m256d x) {
    const __m256d t = Sub(x, Splat(0x1.b504f333f9de6p-1));  // x0 = 0.8536
    const __m256d t2 = Mul(t, t);
    const __m256d t4 = Mul(t2, t2);
    const __m256d q01 = MulAdd(t, 0x1.c0b924666aed4p-6, 0x1.013c64b58d8efp-3);
    const __m256d q23 = MulAdd(t, -0x1.dea35532ce65fp-11, -0x1.9b93d45596badp-8);
    const __m256d q45 = MulAdd(t, 0x1.115c621a75fccp-16, 0x1.3995320d1137dp-13);
    const __m256d q46 = Fma(t2, Splat(-0x1.169e37a7fb4a7p-19), q45);
    const __m256d q = Fma(q46, t4, Fma(q23, t2, q01));
    const __m256d bracket = MulAdd(MulAdd(q, t, -0x1.508adb4cfc60cp-2), t, -0x1.81da97105456ep-1);
    // cos(x0) = hi + lo; the small part t * bracket + lo first, then the one rounding near the
    // result.
    const __m256d small = MulAdd(t, bracket, 0x1.84362ca0e99cep-55);
    return Add(Splat(0x1.508adb4cfc624p-1), small);
}

/// atan2(y, x) in radians, in [-pi, pi], for finite x and y of which at least one is non-zero,
/// within `kAtan2Error` of the exact value. Exact, as the C library's, on the axes: +-0 for
/// y = +-0 and x > 0, +-pi for y = +-0 and x < 0, +-pi/2 for x = +-0. NaN where x or y is NaN,
/// and for two zeros or two infinities; one infinity gives the C library's result.
/// That is all the scan needs of it (it only uses the bearing rounded to single precision,
/// after checking that no value within the bound rounds otherwise), and a bound far above an
/// ulp saves the costly last bits: a polynomial of 8 terms in place of the 11 that 1 ulp needs,
/// and no double-double steps.
inline __m256d Atan2(__m256d y, __m256d x) {
    const __m256d signMask = Splat(-0.0);
    const __m256d ax = AndNot(signMask, x);
    const __m256d ay = AndNot(signMask, y);
    const __m256d swapped = Greater(ay, ax);  // steeper than 45 degrees
    const __m256d xNegative = And(x, signMask);
    // min and max give their second operand where one is NaN: so num is NaN for a NaN x, den
    // for a NaN y, and so is the result.
    const __m256d num = _mm256_min_pd(ay, ax);
    const __m256d den = _mm256_max_pd(ax, ay);
    // Above tan(pi/8) use atan(n/d) = pi/4 + atan((n - d) / (n + d)).
    const __m256d far = Greater(num, Mul(Splat(0x1.a827999fcef32p-2), den));
    const __m256d n = Blend(num, Sub(num, den), far);
    const __m256d d = Blend(den, Add(num, den), far);
    const __m256d q = Div(n, d);  // |q| <= tan(pi/8)

    // atan(q) = q + q s R(s), s = q^2, R a Chebyshev fit on [0, tan(pi/8)^2] whose error in
    // q s R stays below 2^-44.4, evaluated by Estrin's scheme for a short chain.
    const __m256d s = Mul(q, q);
    const __m256d s2 = Mul(s, s);
    const __m256d s4 = Mul(s2, s2);
    const __m256d r01 = MulAdd(s, 0x1.999999885ec7fp-3, -0x1.5555555552617p-2);
    const __m256d r23 = MulAdd(s, 0x1.c71963926d8dep-4, -0x1.249240dabc69ep-3);
    const __m256d r45 = MulAdd(s, 0x1.377e1bae7bed4p-4, -0x1.7415b658a5a9fp-4);
    const __m256d r67 = MulAdd(s, 0x1.0dfb68d0231a4p-5, -0x1.edc1cc88dd692p-5);
    const __m256d r = Fma(Fma(r67, s2, r45), s4, Fma(r23, s2, r01));
    const __m256d t = Fma(Mul(q, s), r, q);

    // The result is k pi/4 + t or k pi/4 - t: k counts the reduction (1 when far), then the
    // swap of x and y (pi/2 - t) and a negative x (pi - t); each of these two flips the sign of
    // t. Blends look only at each lane's sign bit.
    __m256d k = And(far, Splat(1.0));
    k = Blend(k, Sub(Splat(2.0), k), swapped);
    k = Blend(k, Sub(Splat(4.0), k), xNegative);
    const __m256d flip = Xor(And(swapped, signMask), xNegative);
    const __m256d magnitude = Fma(k, Splat(0x1.921fb54442d18p-1), Xor(t, flip));
    // The magnitude is in [0, pi]; the sign is y's.
    return Or(magnitude, And(y, signMask));
}

}  // namespace vandro::avx2
#endif
