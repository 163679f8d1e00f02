// crpowi(r, 6) (crmath.h: correctly rounded), bit for bit, at a fraction of
// its cost: r^6 formed in double-double arithmetic with exact products
// (Dekker's, or the fused multiply-add's on processors that have it: the
// same values), whose relative error is below 2^-100. When the exact r^6
// lies within 0.498 ulp of the rounded sum y (not a power of two, whose
// neighbours are unevenly spaced) y is the double nearest to it; the rare
// values near a rounding midpoint take crpowi itself.
#pragma once

#include <cstdint>
#include <cstring>

#include "crmath.h"
#include "kernels.h"

namespace zc {

namespace pow6detail {

using crdetail::twoprod;

// Whether |l| <= 0.498 ulp of y, y not a power of two: then y is the double
// nearest to y + l, and to the exact value, 2^-100 relative from it.
inline bool certain(double y, double l) {
  if (crdetail::slowonly) return false;
  std::uint64_t bits;
  std::memcpy(&bits, &y, sizeof bits);
  if ((bits & 0xfffffffffffffULL) == 0) return false;
  const std::uint64_t up = bits + 1;
  double next;
  std::memcpy(&next, &up, sizeof next);
  return (l < 0 ? -l : l) <= 0.498 * (next - y);
}

} // namespace pow6detail

// The fused multiply-add form, in the AVX2 build (kernels.h).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define ZC_POW6_FMA 1
double pow6fma(double r);
#endif

// The portable form: Dekker's exact products.
inline double pow6dekker(double r) {
  using pow6detail::twoprod;
  // Far from overflow, underflow and subnormal results.
  if (r > 1e-40 && r < 1e40) {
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
