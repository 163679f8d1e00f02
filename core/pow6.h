// std::pow(r, 6), bit for bit, at a fraction of its cost where the C library
// is glibc. Its pow is documented to be within 0.54 ulp of the exact value
// ("Worst-case error: 0.54 ULP", sysdeps/ieee754/dbl-64/e_pow.c), so when the
// exact r^6 lies within 0.45 ulp of a double y (not a power of two, whose
// neighbours are unevenly spaced) every other double is more than 0.54 ulp
// away and pow must return y. r^6 is formed in double-double arithmetic
// (Dekker's exact products, about 2^-100 relative error); the rare values
// near a rounding midpoint, and every other C library, take std::pow itself.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

namespace zc {

namespace pow6detail {

// a b = p + e exactly (no overflow or underflow).
inline void twoprod(double a, double b, double& p, double& e) {
  p = a * b;
  const double split = 134217729.0; // 2^27 + 1
  double t = split * a;
  const double ah = t - (t - a), al = a - ah;
  t = split * b;
  const double bh = t - (t - b), bl = b - bh;
  e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// Whether the exact value y + l lies within 0.45 ulp of y, y not a power of
// two: then glibc's pow returns y.
inline bool certain(double y, double l) {
  std::uint64_t bits;
  std::memcpy(&bits, &y, sizeof bits);
  if ((bits & 0xfffffffffffffULL) == 0) return false;
  const std::uint64_t up = bits + 1;
  double next;
  std::memcpy(&next, &up, sizeof next);
  return std::fabs(l) <= 0.45 * (next - y);
}

} // namespace pow6detail

// The same double-double r^6 with the exact products of the fused
// multiply-add, on processors that have it (the same values, faster).
#if defined(__GLIBC__) && defined(__x86_64__) && defined(__GNUC__)
#define ZC_POW6_FMA 1
extern const bool kPow6Fma;
double pow6fma(double r);
#endif

// The portable form: Dekker's exact products.
inline double pow6dekker(double r) {
#if defined(__GLIBC__)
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
#endif
  return std::pow(r, 6);
}

inline double pow6(double r) {
#if defined(ZC_POW6_FMA)
  if (kPow6Fma) return pow6fma(r);
#endif
  return pow6dekker(r);
}

} // namespace zc
