#pragma once
// atan2 and cos on several doubles at once, for the avoidance scan's vector kernels.
//
// The functions are written once, over a set of vector lanes `L` (model/vector_lanes_avx2.h: four
// doubles with AVX2 and FMA; model/vector_lanes_avx512.h: eight with AVX-512). `L::D` holds
// `L::kWidth` doubles and `L::M` a mask of as many lanes; L's functions are the basic operations
// on them, each rounding as IEEE 754 rounds it, lane by lane. So every lane gives the same bits
// whatever the width: the kernels of both widths compute the same weights.
//
// The cosines are faithful over the ranges the scan gives them: within 1 ulp of the exact value,
// so within 1 ulp of the C library's result (faithful too). `Atan2` is only within
// `kAtan2Error`: the scan uses the bearing only rounded to single precision after subtracting
// the heading, and checks that no value within the bound rounds otherwise. The weights made
// with the cosines only enter sums that the step checks against a bound (see
// avoidance_scan_vector.h and fast_steer_step.cpp).
//
// The array forms can be called from any file, for tests, on processors with AVX2 and FMA; the
// lane sets exist only in files compiled for their instructions (and with -ffp-contract=off, so
// that every rounding is the one written).

#include <cstddef>

namespace vandro::vec {

/// How far `Atan2` may lie from the exact value, radians: the fit's 2^-44.4, the rounding of
/// q (2^-54.3 at most) and of the result (2^-52 below pi) and k <= 4 times the error of pi/4
/// in double (2^-54.9) add up to less than this.
inline constexpr double kAtan2Error = 0x1p-44;

/// out[i] = atan2(y[i], x[i]) by `Atan2` with AVX2 and FMA, for n values (any n).
void Atan2Array(const double* y, const double* x, double* out, std::size_t n);

/// out[i] = cos(x[i] / 4) by `CosQuarter` (|x[i]| <= pi), or cos(x[i]) by `CosOuter` (x[i] in
/// [cos(pi/4), 1]), with AVX2 and FMA.
void CosQuarterArray(const double* x, double* out, std::size_t n);
void CosOuterArray(const double* x, double* out, std::size_t n);

/// a * b + c, rounded once; b and c constants.
template <class L>
typename L::D MulAdd(typename L::D a, double b, double c) {
    return L::Fma(a, L::Splat(b), L::Splat(c));
}

/// a * b + c, rounded once; c a constant.
template <class L>
typename L::D MulAdd(typename L::D a, typename L::D b, double c) {
    return L::Fma(a, b, L::Splat(c));
}

/// cos(x / 4) for |x| <= pi (radians): the inner cosine of the scan's weight, cos(rel / 4).
/// 1 + y (-1/32 + y g(y)) in y = x^2, the Taylor series' first two terms exact and g a
/// Chebyshev fit of the rest on [0, pi^2] (error below 2^-67.4, scaled by y^2 <= 97), by
/// Estrin's scheme for a short chain. Faithful (within 1 ulp of the exact value, so within 1 ulp
/// of the C library's cos(x / 4.0), which is faithful too): below 1 the ulp is 2^-53, and the
/// error is at most 0.5 (last rounding) + 0.29 (rounding of y, zero when x is a single-precision
/// value, as in the scan) + 0.16 (rounding of the bracket, below 1/32, times y) + 0.02 (the fit
/// and the inner terms) < 1 of them.
template <class L>
typename L::D CosQuarter(typename L::D x) {
    using D = typename L::D;
    const D y = L::Mul(x, x);
    const D y2 = L::Mul(y, y);
    const D g01 = MulAdd<L>(y, -0x1.6c16c16c16967p-22, 0x1.5555555555555p-13);
    const D g23 = MulAdd<L>(y, -0x1.27e4fa17da09ep-42, 0x1.a01a019f4eb01p-32);
    const D g45 = MulAdd<L>(y, -0x1.907da367a37cbp-65, 0x1.1eeb68e93b64cp-53);
    const D g = L::Fma(L::Fma(g45, y2, g23), y2, g01);
    return MulAdd<L>(y, MulAdd<L>(g, y, -0x1p-5), 1.0);
}

/// cos(x) for x in [cos(pi/4), 1] (radians): the outer cosine of the scan's weight, cos(c).
/// cos(x0) + t (b0 + t (b1 + t q(t))) in t = x - x0 about the middle x0 of the range,
/// |t| <= 0.1465, the bracket a Chebyshev fit of (cos(x0 + t) - cos(x0)) / t (error below
/// 2^-55.3, scaled by |t|), q by Estrin's scheme for a short chain. t is exact (x lies within a
/// factor of 2 of x0), and cos(x0) is carried as a double-double and added last. Faithful: the
/// results lie in [0.54, 0.77], where the ulp is 2^-53, and the error is at most 0.5 (last
/// rounding) + 0.07 (rounding of t times the bracket, below 0.12) + 0.09 (rounding of the
/// bracket, below 0.81, times |t|) + 0.03 (the fit and the inner terms) < 1 of them.
template <class L>
typename L::D CosOuter(typename L::D x) {
    using D = typename L::D;
    const D t = L::Sub(x, L::Splat(0x1.b504f333f9de6p-1));  // x0 = 0.8536
    const D t2 = L::Mul(t, t);
    const D t4 = L::Mul(t2, t2);
    const D q01 = MulAdd<L>(t, 0x1.c0b924666aed4p-6, 0x1.013c64b58d8efp-3);
    const D q23 = MulAdd<L>(t, -0x1.dea35532ce65fp-11, -0x1.9b93d45596badp-8);
    const D q45 = MulAdd<L>(t, 0x1.115c621a75fccp-16, 0x1.3995320d1137dp-13);
    const D q46 = L::Fma(t2, L::Splat(-0x1.169e37a7fb4a7p-19), q45);
    const D q = L::Fma(q46, t4, L::Fma(q23, t2, q01));
    const D bracket = MulAdd<L>(MulAdd<L>(q, t, -0x1.508adb4cfc60cp-2), t, -0x1.81da97105456ep-1);
    // cos(x0) = hi + lo; the small part t * bracket + lo first, then the one rounding near the
    // result.
    const D small = MulAdd<L>(t, bracket, 0x1.84362ca0e99cep-55);
    return L::Add(L::Splat(0x1.508adb4cfc624p-1), small);
}

/// atan2(y, x) in radians, in [-pi, pi], for finite x and y of which at least one is non-zero,
/// within `kAtan2Error` of the exact value. Exact, as the C library's, on the axes: +-0 for
/// y = +-0 and x > 0, +-pi for y = +-0 and x < 0, +-pi/2 for x = +-0. NaN where x or y is NaN,
/// and for two zeros or two infinities; one infinity gives the C library's result.
/// That is all the scan needs of it (it only uses the bearing rounded to single precision,
/// after checking that no value within the bound rounds otherwise), and a bound far above an
/// ulp saves the costly last bits: a polynomial of 8 terms in place of the 11 that 1 ulp needs,
/// and no double-double steps.
template <class L>
typename L::D Atan2(typename L::D y, typename L::D x) {
    using D = typename L::D;
    using M = typename L::M;
    const D signMask = L::Splat(-0.0);
    const D ax = L::AndNot(signMask, x);
    const D ay = L::AndNot(signMask, y);
    const M swapped = L::Greater(ay, ax);  // steeper than 45 degrees
    const D xNegative = L::And(x, signMask);
    // min and max give their second operand where one is NaN: so num is NaN for a NaN x, den
    // for a NaN y, and so is the result.
    const D num = L::Min(ay, ax);
    const D den = L::Max(ax, ay);
    // Above tan(pi/8) use atan(n/d) = pi/4 + atan((n - d) / (n + d)).
    const M far = L::Greater(num, L::Mul(L::Splat(0x1.a827999fcef32p-2), den));
    const D n = L::Blend(num, L::Sub(num, den), far);
    const D d = L::Blend(den, L::Add(num, den), far);
    const D q = L::Div(n, d);  // |q| <= tan(pi/8)

    // atan(q) = q + q s R(s), s = q^2, R a Chebyshev fit on [0, tan(pi/8)^2] whose error in
    // q s R stays below 2^-44.4, evaluated by Estrin's scheme for a short chain.
    const D s = L::Mul(q, q);
    const D s2 = L::Mul(s, s);
    const D s4 = L::Mul(s2, s2);
    const D r01 = MulAdd<L>(s, 0x1.999999885ec7fp-3, -0x1.5555555552617p-2);
    const D r23 = MulAdd<L>(s, 0x1.c71963926d8dep-4, -0x1.249240dabc69ep-3);
    const D r45 = MulAdd<L>(s, 0x1.377e1bae7bed4p-4, -0x1.7415b658a5a9fp-4);
    const D r67 = MulAdd<L>(s, 0x1.0dfb68d0231a4p-5, -0x1.edc1cc88dd692p-5);
    const D r = L::Fma(L::Fma(r67, s2, r45), s4, L::Fma(r23, s2, r01));
    const D t = L::Fma(L::Mul(q, s), r, q);

    // The result is k pi/4 + t or k pi/4 - t: k counts the reduction (1 when far), then the
    // swap of x and y (pi/2 - t) and a negative x (pi - t); each of these two flips the sign of
    // t.
    D k = L::Keep(far, L::Splat(1.0));
    k = L::Blend(k, L::Sub(L::Splat(2.0), k), swapped);
    k = L::Blend(k, L::Sub(L::Splat(4.0), k), L::SignsOf(xNegative));
    const D flip = L::Xor(L::Keep(swapped, signMask), xNegative);
    const D magnitude = L::Fma(k, L::Splat(0x1.921fb54442d18p-1), L::Xor(t, flip));
    // The magnitude is in [0, pi]; the sign is y's.
    return L::Or(magnitude, L::And(y, signMask));
}

}  // namespace vandro::vec
