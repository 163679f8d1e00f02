// crpowi(r, 6) (crmath.h: correctly rounded), bit for bit, at a fraction of
// its cost: r^6 formed in double-double arithmetic with exact products
// (Dekker's, or the fused multiply-add's on processors that have it: the
// same values), whose relative error is below 2^-100, decided by the
// rounding test of nearest.h; the rare values near a rounding midpoint take
// crpowi itself. The bound needs every product's residual exact: for
// r >= 2^-160 every product is at least r^6 >= 2^-960, far above the 2^-969
// below which a residual can fall among the subnormals (smaller r, whose r^6
// rounds among them, do give wrong values). No upper limit is needed: where a
// product overflows, y is infinite or NaN, which the rounding test refuses.
// Negative r take crpowi too.
#pragma once

#include "crmath.h"
#include "kernels.h"
#include "nearest.h"

namespace zc {

namespace pow6detail {

using crdetail::twoprod;

// The rounding test of nearest.h: y + l lies within 2^-100 of r^6 relative.
inline bool certain(double y, double l) { return nearestsure(y, l); }

// The least r the bound covers.
inline constexpr double kLeast = 0x1p-160;

} // namespace pow6detail

// The fused multiply-add form, in the AVX2 build (kernels.h).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define ZC_POW6_FMA 1
double pow6fma(double r);
#endif

// The portable form: Dekker's exact products.
inline double pow6dekker(double r) {
  using pow6detail::twoprod;
  if (r >= pow6detail::kLeast) {
    double p2, e2;
    twoprod(r, r, p2, e2);
    double t1, e1;
    twoprod(p2, r, t1, e1);
    const double c3 = e1 + e2 * r;
    const double p3 = t1 + c3, l3 = c3 - (p3 - t1);
    double s, e;
    twoprod(p3, p3, s, e);
    const double c6 = e + 2.0 * p3 * l3;
    const double y = s + c6, l6 = c6 - (y - s);
    if (pow6detail::certain(y, l6)) return y;
  }
  return crpowi(r, 6);
}

inline double pow6(double r) {
#if defined(ZC_POW6_FMA)
  if (kernelbuild() == Build::avx2) return pow6fma(r);
#endif
  return pow6dekker(r);
}

} // namespace zc
