// Correctly rounded exp, log, pow, sin, cos and acos: each returns the
// double nearest to the exact value (ties to even), so that a result depends
// on the source alone, not on the processor, the C library or the compiler.
// Only IEEE +, -, *, /, square root and integer operations are used, with
// contraction off; the products are Dekker's, so no fused multiply-add is
// needed (where the target has one, its exact residual gives the same bits).
//
// Each function forms the value as a double-double h + l with a proven
// bound err on its error, and returns round(h + l) when h + (l - err) and
// h + (l + err) round alike (the rounding is monotonic, so the exact value
// rounds the same). Otherwise, about once in 10^4 calls, the slow path
// (crmp.h) evaluates it again with integers only, to 320 bits and more.
//
// Error bounds (u = 2^-53; every product of two doubles below is exact as
// Dekker's two-product, every sum of two as Knuth's two-sum, where the text
// says exact):
//  - exp(t), -707 <= t <= 709: t = k ln2/128 + r with k kStep1 and k kStep2
//    exact (|k| < 2^17), the reduction's error below 2^-96; |r| <= 2^-8.5.
//    exp(r) - 1 = r + r^2/2 (exact product) + a Taylor tail to r^7 (its
//    truncation 2^-83, its rounding below 2^-78); 2^(j/128) to 2^-106; the
//    sums of the assembly below 2^-100. Relative error below 2^-76.5, bound
//    used 2^-72.
//  - ln x = e ln2 + ln(1/c) + ln(1 + r), m c - 1 = r exact (|r| < 2^-8), the
//    series to r^9 (truncation 2^-83, tail rounding below 2^-75.5, the
//    dropped low part of r in r^3 below 2^-77): absolute error below 2^-74.
//  - pow(x, y) = exp(y ln x): y times the high part exact, |y| 2^-74 + 2^-96
//    from the logarithm and the low part, exp's 2^-76.5: bound used
//    2^-72 (1 + |y|) relative, for |y| <= 2^10.
//  - sin, cos of |x| <= 2^20: x = k pi/2 + r, |k| < 2^21, k kHalfPi1 and
//    k kHalfPi2 exact, error below |k| 2^-115 absolute; r = i/64 + d with
//    |d| <= 2^-7 + 2^-30, sin d and cos d - 1 to d^9 and d^10 (truncations
//    below 2^-100, tail roundings below 2^-74 absolute), the table to 2^-106,
//    the assembly's sums below 2^-100: relative error below 2^-67 of the
//    result, which is at least 2^-7 where the tails are large; bound used
//    2^-65 relative plus |k| 2^-114 absolute.
//  - acos c = pi/2 - asin c for |c| <= 1/2, 2 asin t or pi - 2 asin t with
//    t = sqrt((1 - |c|)/2) (a double-double, 2^-104) otherwise: asin t from
//    a Newton step on the correctly rounded sin and cos, within 2^-52, and
//    one on their double-doubles (2^-65 relative, over cos >= 0.86): below
//    2^-64.7 of asin t; pi/2 to 2^-118. Bound used 2^-64 relative (at most
//    0.04 of it is measured against MPFR).
//  - x^n for an integer n, 1 <= |n| <= 64: repeated exact products, each
//    rounding the double-double by at most 2^-104 relative, at most 2 log2 n
//    + 1 of them, and one quotient; bound used 2^-92 relative.
#pragma once

#include <cstdint>
#include <cstring>

#include "crmathtab.h"
#include "crmp.h"

namespace zc {

namespace crdetail {

// The tests route every call to the slow path with this set.
inline bool slowonly = false;

// a + b = s + e exactly.
inline void twosum(double a, double b, double& s, double& e) {
  s = a + b;
  const double bb = s - a;
  e = (a - (s - bb)) + (b - bb);
}

// a + b = s + e exactly, for |a| >= |b| or a = 0.
inline void fasttwosum(double a, double b, double& s, double& e) {
  s = a + b;
  e = b - (s - a);
}

// a b = p + e exactly (Dekker), for |a|, |b| < 2^995 and no underflow. Where
// the target has a fused multiply-add (aarch64, or x86-64 built for it) its
// exact residual gives the same e, faster.
inline void twoprod(double a, double b, double& p, double& e) {
  p = a * b;
#if defined(__FP_FAST_FMA)
  e = __builtin_fma(a, b, -p);
  return;
#endif
  constexpr double split = 134217729.0; // 2^27 + 1
  double t = split * a;
  const double ah = t - (t - a), al = a - ah;
  t = split * b;
  const double bh = t - (t - b), bl = b - bh;
  e = ((ah * bh - p) + ah * bl + al * bh) + al * bl;
}

// The double nearest h + l if the exact value lies within err of h + l and
// no rounding midpoint does: h + (l - err) and h + (l + err) round alike.
// err must exceed the true bound by more than the rounding of l +- err.
inline bool decided(double h, double l, double err, double& out) {
  const double a = h + (l - err), b = h + (l + err);
  if (a != b) return false;
  out = a;
  return true;
}

inline std::uint64_t bits(double x) { return crmp::bitsof(x); }
using crmp::frombits;

inline double absd(double x) { return frombits(bits(x) & 0x7fffffffffffffffULL); }

// 2^q for -1022 <= q <= 1023.
inline double pow2(int q) { return frombits(std::uint64_t(q + 1023) << 52); }

// The integer nearest x (ties either way), |x| < 2^51, exactly.
inline double nearest(double x) {
  constexpr double shift = 0x1.8p52;
  return (x + shift) - shift;
}



// exp(th + tl) = (h + l) 2^q, |tl| <= 2^-40 |th| + 2^-60, -707 <= th <= 709.
inline void expdd(double th, double tl, double& h, double& l, int& q) {
  using namespace crtab;
  const double kd = nearest(th * kInvStep);
  const long k = long(kd);
  double s1, e1, s2, e2;
  twosum(th, -(kd * kStep1), s1, e1);
  twosum(s1, -(kd * kStep2), s2, e2);
  double rh, rl;
  twosum(s2, ((e1 + e2) - kd * kStep3) + tl, rh, rl);
  // exp(r) - 1 = rh + rh^2/2 + rl (1 + rh) + tail, the tail from rh alone.
  double qh, ql;
  twoprod(rh, rh, qh, ql);
  const double tail =
      qh * rh * (1.0 / 6 + rh * (1.0 / 24 + rh * (1.0 / 120 + rh * (1.0 / 720 + rh * (1.0 / 5040)))));
  double ph, pe;
  fasttwosum(rh, 0.5 * qh, ph, pe);
  const double pl = pe + (rl + (0.5 * ql + (rh * rl + tail)));
  // 2^(j/128) (1 + ph + pl).
  const int j = int(k & 127);
  q = int((k - j) / 128);
  const double th2 = kExp[j][0], tl2 = kExp[j][1];
  double m1, me;
  twoprod(th2, ph, m1, me);
  double s, se;
  fasttwosum(th2, m1, s, se);
  const double low = se + (me + (th2 * pl + (tl2 + tl2 * ph)));
  fasttwosum(s, low, h, l);
}

// ln x = h + l for a positive normal x; absolute error below 2^-74.
inline void lndd(double x, double& h, double& l) {
  using namespace crtab;
  const std::uint64_t u = bits(x);
  const int e = int(u >> 52) - 1023;
  const int i = int((u >> 45) & 127);
  const double m = frombits((u & 0xfffffffffffffULL) | 0x3ff0000000000000ULL);
  const double c = kLog[i][0];
  double p, pe;
  twoprod(m, c, p, pe);
  double rh, rl;
  twosum(p - 1.0, pe, rh, rl); // p - 1 exact: p is within 2^-8 of 1
  double qh, ql;
  twoprod(rh, rh, qh, ql);
  const double tail =
      qh * rh *
      (1.0 / 3 + rh * (-1.0 / 4 + rh * (1.0 / 5 + rh * (-1.0 / 6 + rh * (1.0 / 7 + rh * (-1.0 / 8 + rh * (1.0 / 9)))))));
  const double ed = double(e);
  double a, ea, b, eb, d, ed2;
  twosum(ed * kLn2a, kLog[i][1], a, ea);
  twosum(a, rh, b, eb);
  twosum(b, -0.5 * qh, d, ed2);
  const double low = ((ea + eb) + ed2) + (ed * kLn2b + (kLog[i][2] + (ed * kLn2c + (rl - (0.5 * ql + rh * rl))))) + tail;
  fasttwosum(d, low, h, l);
}

// The slow path of exp(t) for t = th + tl, exact as two doubles.
inline double expslow(double th, double tl) {
  using namespace crmp;
  for (int n = kFirst;; n *= 2) {
    if (n > kLast) n = kLast;
    Num t, t2, a;
    fromdouble(t, th);
    fromdouble(t2, tl);
    add(t, t, t2, n);
    int k;
    expnum(t, n, a, k);
    double out;
    if (roundnum(a, k, n, errbit(a, n), n == kLast, out)) return out;
  }
}

// Finite doubles only; |t| >= 2^-54, -745.2 < t < 709.8.
inline double expexact(double t) { return expslow(t, 0.0); }

// The fast path of exp: false where it does not decide.
inline bool fastexp(double t, double& out) {
  if (!(t >= -707.0 && t <= 709.0)) return false;
  double h, l;
  int q;
  expdd(t, 0.0, h, l, q);
  if (!decided(h, l, 0x1p-72 * h, out)) return false;
  out *= pow2(q);
  return true;
}

inline bool isint(double y) {
  if (absd(y) >= 0x1p52) return true;
  return nearest(y) == y;
}

// x^n = h + l, relative error below 2^-92, for a positive normal x and n >= 1
// with x^n far from overflow and underflow.
inline void powndd(double x, int n, double& h, double& l) {
  double bh = x, bl = 0.0, rh = 1.0, rl = 0.0;
  bool first = true;
  for (int m = n;;) {
    if (m & 1) {
      if (first) {
        rh = bh;
        rl = bl;
        first = false;
      } else {
        double p, e;
        twoprod(rh, bh, p, e);
        e += rh * bl + rl * bh;
        fasttwosum(p, e, rh, rl);
      }
    }
    m >>= 1;
    if (!m) break;
    double p, e;
    twoprod(bh, bh, p, e);
    e += 2.0 * bh * bl;
    fasttwosum(p, e, bh, bl);
  }
  h = rh;
  l = rl;
}

// |x|^n = h + l for 1 <= |n| <= 64 where every product stays normal (|x|^n
// within 2^+-900; false otherwise); relative error below 2^-92.
inline bool powidd(double x, int n, double& h, double& l) {
  const std::uint64_t u = bits(absd(x));
  const int e = int(u >> 52) - 1023;
  const int an = n < 0 ? -n : n;
  if (!((u >> 52) && (e + 1) * an < 900 && (e - 1) * an > -900)) return false;
  powndd(absd(x), an, h, l);
  if (n < 0) {
    // 1 / (h + l): q = 1/h, then the remainder 1 - q h exactly.
    const double q = 1.0 / h;
    double p, pe;
    twoprod(q, h, p, pe);
    const double rem = ((1.0 - p) - pe) - q * l;
    fasttwosum(q, rem / h, h, l);
  }
  return true;
}

inline bool fastpowi(double x, int n, double& out) {
  double h, l;
  return powidd(x, n, h, l) && decided(h, l, 0x1p-92 * h, out);
}

// The exact x^n rounded, for a finite nonzero x and 1 <= |n| <= 64: the
// mantissa's power as a big integer, then for n < 0 a long division.
inline double pownexact(double x, int n) {
  const std::uint64_t u = bits(x);
  const bool neg = (u >> 63) && (n & 1);
  int be = int((u >> 52) & 0x7ff);
  std::uint64_t m = u & 0xfffffffffffffULL;
  int e;
  if (be == 0) {
    e = -1074;
  } else {
    m |= 1ULL << 52;
    e = be - 1075;
  }
  while (!(m & 1)) {
    m >>= 1;
    ++e;
  }
  const int an = n < 0 ? -n : n;
  // P = m^an, at most 53 * 64 bits, little-endian 32-bit limbs.
  constexpr int kL = 110;
  std::uint32_t p[kL] = {1};
  int len = 1;
  const std::uint32_t m0 = std::uint32_t(m), m1 = std::uint32_t(m >> 32);
  for (int i = 0; i < an; ++i) {
    std::uint32_t t[kL + 2] = {};
    std::uint64_t c = 0;
    for (int j = 0; j < len; ++j) {
      const std::uint64_t v = std::uint64_t(p[j]) * m0 + t[j] + c;
      t[j] = std::uint32_t(v);
      c = v >> 32;
    }
    t[len] = std::uint32_t(c);
    c = 0;
    for (int j = 0; j < len; ++j) {
      const std::uint64_t v = std::uint64_t(p[j]) * m1 + t[j + 1] + c;
      t[j + 1] = std::uint32_t(v);
      c = v >> 32;
    }
    t[len + 1] = std::uint32_t(c);
    len += 2;
    while (len > 1 && !t[len - 1]) --len;
    std::memcpy(p, t, sizeof(std::uint32_t) * len);
  }
  auto bitlen = [&]() { return 32 * (len - 1) + (32 - __builtin_clz(p[len - 1])); };
  auto bit = [&](int i) -> int { return i < 0 || i >= 32 * len ? 0 : (p[i / 32] >> (i % 32)) & 1; };
  // value = Q 2^E2 with Q a 56-bit (or wider) integer and a sticky flag.
  std::uint64_t qv = 0;
  int e2;
  bool sticky = false;
  if (n > 0) {
    const int bl = bitlen();
    const int keep = bl < 62 ? bl : 62;
    for (int i = bl - 1; i >= bl - keep; --i) qv = (qv << 1) | std::uint64_t(bit(i));
    for (int i = 0; i < bl - keep && !sticky; ++i) sticky = bit(i) != 0;
    e2 = an * e + (bl - keep);
  } else {
    // 2^(bl + 61) / P has 62 bits; the remainder is the sticky flag.
    const int bl = bitlen();
    std::uint32_t r[kL + 1] = {}; // remainder, little-endian
    int rl = len + 1;
    auto geq = [&]() {
      for (int i = rl - 1; i >= 0; --i) {
        const std::uint32_t pi = i < len ? p[i] : 0;
        if (r[i] != pi) return r[i] > pi;
      }
      return true;
    };
    auto subp = [&]() {
      std::int64_t c = 0;
      for (int i = 0; i < rl; ++i) {
        c += std::int64_t(r[i]) - (i < len ? p[i] : 0);
        r[i] = std::uint32_t(c);
        c = c < 0 ? -1 : 0;
      }
    };
    auto shl1 = [&](int in) {
      std::uint32_t c = std::uint32_t(in);
      for (int i = 0; i < rl; ++i) {
        const std::uint32_t nc = r[i] >> 31;
        r[i] = (r[i] << 1) | c;
        c = nc;
      }
    };
    // Dividend 2^(bl + 61): its bits fed from the top.
    const int total = bl + 62;
    for (int i = total - 1; i >= 0; --i) {
      shl1(i == total - 1 ? 1 : 0);
      qv <<= 1;
      if (geq()) {
        subp();
        qv |= 1;
      }
    }
    for (int i = 0; i < rl && !sticky; ++i) sticky = r[i] != 0;
    e2 = -(bl + 61) - an * e;
  }
  // Round Q 2^e2 (Q below 2^63, top bit set at 61 or 62, or small) to a double.
  int qb = 63 - __builtin_clzll(qv);
  int lsb = qb - 52; // the result's last bit within Q
  if (lsb + e2 < -1074) lsb = -1074 - e2;
  const double sgn = neg ? -1.0 : 1.0;
  if (qb + e2 > 1023) return sgn * __builtin_huge_val();
  if (lsb > 63) return sgn * 0.0;
  std::uint64_t res = lsb > 0 ? (qv >> lsb) : qv;
  if (lsb > 0) {
    const bool rb = (qv >> (lsb - 1)) & 1;
    const bool rest = sticky || (lsb > 1 && (qv & ((1ULL << (lsb - 1)) - 1)));
    if (rb && (rest || (res & 1))) ++res;
  }
  const int p2 = (lsb > 0 ? lsb : 0) + e2;
  // res 2^p2, exact (res <= 2^53); split the scaling where 2^p2 is no double.
  double f = double(res);
  int s = p2;
  while (s > 1000) {
    f *= 0x1p1000;
    s -= 1000;
  }
  while (s < -1000) {
    f *= 0x1p-1000;
    s += 1000;
  }
  if (s >= -1022) return sgn * (f * pow2(s));
  return sgn * ((f * 0x1p-100) * pow2(s + 100));
}

} // namespace crdetail

// e^t.
inline double crexp(double t) {
  using namespace crdetail;
  if (t != t) return t + t;
  const double at = absd(t);
  if (at < 0x1p-54) return 1.0 + t; // rounds to 1: e^t lies within 2^-54 of it
  if (t > 709.8) return __builtin_huge_val();
  if (t < -745.2) return 0.0;
  double out;
  if (!slowonly && fastexp(t, out)) return out;
  return expexact(t);
}

namespace crdetail {

// x^y = (h + l) 2^q for a positive normal x and |y| <= 2^10, with y ln x in
// [-707, 709] (false otherwise); relative error below 2^-72 (1 + |y|);
// lh: the high part of ln x, where it is wanted.
inline bool powdd(double x, double y, double& h, double& l, int& q, double* lnx = nullptr) {
  if (!((bits(x) >> 52) && absd(y) <= 0x1p10)) return false;
  double lh, ll;
  lndd(x, lh, ll);
  if (lnx) *lnx = lh;
  double th, te;
  twoprod(y, lh, th, te);
  const double tl = te + y * ll;
  if (!(th >= -707.0 && th <= 709.0)) return false;
  expdd(th, tl, h, l, q);
  return true;
}

// The fast path of pow for a positive finite x: false where it does not
// decide.
inline bool fastpow(double x, double y, double& out) {
  double h, l;
  int q;
  if (!powdd(x, y, h, l, q)) return false;
  if (!decided(h, l, 0x1p-72 * (1.0 + absd(y)) * h, out)) return false;
  out *= pow2(q);
  return true;
}

// 2^p for an integer p, exactly rounded: 0 from -1075 on down, a tie at
// -1075 going to the even 0.
inline double exp2int(double p) {
  if (p >= 1024.0) return __builtin_huge_val();
  if (p < -1074.0) return 0.0;
  const int k = int(p);
  return k >= -1022 ? pow2(k) : frombits(1ULL << (k + 1074));
}

// x^y for a positive finite x != 1 and a finite y != 0.
inline double powpos(double x, double y) {
  const double ay = absd(y);
  {
    // A power of two, 2^e: 2^(e y) is exact (or a tie) when e y is an
    // integer, and no double or midpoint otherwise.
    const std::uint64_t u = bits(x);
    const std::uint64_t mb = u & 0xfffffffffffffULL;
    int e = 99999;
    if (u >> 52 && !mb) e = int(u >> 52) - 1023;
    if (!(u >> 52) && !(mb & (mb - 1))) e = -1074 + (63 - __builtin_clzll(mb));
    if (e != 99999 && ay >= 0x1p900) return exp2int(double(e) * y);
    if (e != 99999) {
      double p, pe;
      twoprod(double(e), y, p, pe);
      if (pe == 0.0 && isint(p)) return exp2int(p);
    }
  }
  {
    double out;
    if (!slowonly && fastpow(x, y, out)) return out;
  }
  // The slow path: ln x to the precision, times y, and its exponential.
  using namespace crmp;
  const std::uint64_t u = bits(x);
  std::uint64_t mb = u & 0xfffffffffffffULL;
  int e = int(u >> 52) - 1023;
  if (!(u >> 52)) { // subnormal
    const int sh = __builtin_clzll(mb) - 11;
    mb = (mb << sh) & 0xfffffffffffffULL;
    e = -1022 - sh;
  }
  double lmh, lml; // ln of the mantissa, from the fast logarithm
  lndd(frombits(mb | 0x3ff0000000000000ULL), lmh, lml);
  // Past 2^31, y is scaled down by 2^33 and ln x up: a finite result needs
  // |y ln x| < 746 and |ln x| > 2^-54, so |y| < 2^64.
  const bool big = ay >= 0x1p31;
  if (big) {
    const double est = y * (lmh + double(e) * 0.6931471805599453);
    if (absd(est) > 2048.0 || (e == 0 && lmh == 0.0)) return est > 0 ? __builtin_huge_val() : 0.0;
  }
  for (int n = kFirst;; n *= 2) {
    if (n > kLast - 2) n = kLast - 2;
    const int nl = big ? n + 2 : n;
    Num lx, yn, t, a;
    lnnum(x, lmh, lml, nl, lx);
    if (big) {
      mulsmall(lx, lx, 1u << 16, nl);
      mulsmall(lx, lx, 1u << 17, nl);
      fromdouble(yn, y * 0x1p-33);
    } else {
      fromdouble(yn, y);
    }
    mul(t, lx, yn, n);
    if (t.w[kFrac] > 760) return t.neg ? 0.0 : __builtin_huge_val();
    int k;
    expnum(t, n, a, k);
    double out;
    if (roundnum(a, k, n, errbit(a, n), n == kLast - 2, out)) return out;
  }
}

inline bool isodd(double y) {
  if (absd(y) >= 0x1p53 || !isint(y)) return false;
  const double h = 0.5 * y;
  return nearest(h) != h;
}

} // namespace crdetail

// x^n for an integer n.
inline double crpowi(double x, int n) {
  using namespace crdetail;
  if (n == 0) return 1.0;
  if (n == 1) return x;
  if (x != x) return x + x;
  const bool odd = n & 1;
  if (x == 0.0 || absd(x) == __builtin_huge_val()) {
    // The signs of the plain products.
    if (n > 0) return odd ? x : absd(x);
    return odd ? 1.0 / x : 1.0 / absd(x);
  }
  if (n > 64 || n < -64) {
    // No rounding midpoint is possible past 54 (x^n has more bits than that,
    // or is a power of two): the general path.
    if (absd(x) == 1.0) return odd ? x : 1.0;
    const double r = powpos(absd(x), double(n));
    return odd && x < 0 ? -r : r;
  }
  double out;
  if (!slowonly && fastpowi(absd(x), n, out)) return odd && x < 0 ? -out : out;
  return pownexact(x, n);
}

// x^y, with C's pow's values at the special cases; correctly rounded
// elsewhere. x^y can be a rounding midpoint only for y an integer up to 54
// (exact powers), x a power of two (exact too), or y a multiple of 2^-5 with
// x a square at least: there (never in the core) the last Ziv round, at
// 1856 bits, takes a value it cannot tell from a midpoint for one.
inline double crpow(double x, double y) {
  using namespace crdetail;
  if (y == 0.0 || x == 1.0) return 1.0;
  if (x != x || y != y) return x + y;
  if (isint(y) && absd(y) <= 64.0) return crpowi(x, int(y));
  const double ay = absd(y), ax = absd(x);
  const bool odd = isodd(y);
  if (ay == __builtin_huge_val()) {
    if (ax == 1.0) return 1.0;
    return (ax < 1.0) == (y > 0) ? 0.0 : __builtin_huge_val();
  }
  if (x == 0.0 || ax == __builtin_huge_val()) {
    const bool big = x != 0.0;
    const double r = (y > 0) == big ? __builtin_huge_val() : 0.0;
    return odd && x < 0 ? -r : (odd && x == 0.0 ? (y > 0 ? x : 1.0 / x) : r);
  }
  if (x < 0.0) {
    if (!isint(y)) return (x - x) / (x - x);
    const double r = powpos(-x, y);
    return odd ? -r : r;
  }
  return powpos(x, y);
}

// ln x.
inline double crlog(double x) {
  using namespace crdetail;
  if (x != x) return x + x;
  if (x < 0.0) return (x - x) / (x - x);
  if (x == 0.0) return -__builtin_huge_val();
  if (x == __builtin_huge_val() || x == 1.0) return x == 1.0 ? 0.0 : x;
  if (!slowonly && (bits(x) >> 52)) {
    double h, l, out;
    lndd(x, h, l);
    if (decided(h, l, 0x1p-73, out)) return out;
  }
  using namespace crmp;
  const std::uint64_t u = bits(x);
  std::uint64_t mb = u & 0xfffffffffffffULL;
  if (!(u >> 52)) mb = (mb << (__builtin_clzll(mb) - 11)) & 0xfffffffffffffULL;
  double lmh, lml;
  lndd(crdetail::frombits(mb | 0x3ff0000000000000ULL), lmh, lml);
  for (int n = kFirst;; n *= 2) {
    if (n > kLast) n = kLast;
    Num l;
    lnnum(x, lmh, lml, n, l);
    double out;
    if (roundnum(l, 0, n, errbit(l, n), n == kLast, out)) return out;
  }
}

// sin x and cos x.
namespace crdetail {

// sin (which 0) or cos (which 1) of |x| <= 2^20 as h + l, with err.
inline void sincosdd(double x, int which, double& h, double& l, double& err) {
  using namespace crtab;
  const double kd = nearest(x * kTwoOverPi);
  double s1, e1, s2, e2, rh, rl;
  twosum(x, -(kd * kHalfPi1), s1, e1);
  twosum(s1, -(kd * kHalfPi2), s2, e2);
  twosum(s2, (e1 + e2) - kd * kHalfPi3, rh, rl);
  const long k = long(kd);
  unsigned q = unsigned(k & 3);
  // sin(r + q pi/2) or cos, on |r|, with the sign of r for sin's terms.
  const bool rneg = rh < 0;
  if (rneg) {
    rh = -rh;
    rl = -rl;
  }
  const int i = int(nearest(rh * 64.0));
  double dh, dl;
  twosum(rh - double(i) * (1.0 / 64), rl, dh, dl); // the difference is exact
  // sin d = sd_h + sd_l, cos d - 1 = cm_h + cm_l.
  double qh, ql;
  twoprod(dh, dh, qh, ql);
  const double ts = qh * dh * (-1.0 / 6 + qh * (1.0 / 120 + qh * (-1.0 / 5040 + qh * (1.0 / 362880))));
  double sdh, sdl;
  fasttwosum(dh, dl + ts, sdh, sdl);
  const double tc = qh * qh * (1.0 / 24 + qh * (-1.0 / 720 + qh * (1.0 / 40320 + qh * (-1.0 / 3628800))));
  const double cmh = -0.5 * qh;
  const double cml = tc - (0.5 * ql + dh * dl);
  const double sah = kSinCos[i][0], sal = kSinCos[i][1], cah = kSinCos[i][2], cal = kSinCos[i][3];
  // sin(a + d) = S + S cm + C sd; cos(a + d) = C + C cm - S sd.
  const unsigned qq = (q + unsigned(which)) & 3;
  const bool wantcos = qq & 1;
  double b0h, b0l, b1h, b1l, sg;
  if (!wantcos) {
    b0h = sah, b0l = sal, b1h = cah, b1l = cal, sg = 1.0;
  } else {
    b0h = cah, b0l = cal, b1h = sah, b1l = sal, sg = -1.0;
  }
  // sin or cos of |r|; r's sign flips sin(|r|) only.
  double p1, p1e, p2, p2e;
  twoprod(b0h, cmh, p1, p1e);
  twoprod(b1h, sdh, p2, p2e);
  p2 *= sg;
  p2e *= sg;
  double u, ue, v, ve;
  twosum(b0h, p2, u, ue);
  twosum(u, p1, v, ve);
  const double low = ((ue + ve) + (p1e + p2e)) +
                     (b0l + (b0h * cml + b0l * cmh) + sg * (b1h * sdl + b1l * sdh));
  fasttwosum(v, low, h, l);
  bool flip = (qq & 2) != 0;
  if (!wantcos && rneg) flip = !flip;
  if (flip) {
    h = -h;
    l = -l;
  }
  err = 0x1p-65 * absd(h) + absd(kd) * 0x1p-114;
}

// The fast path of sin and cos, |x| >= 2^-27: false where it does not decide.
inline bool fastsincos(double x, int which, double& out) {
  if (!(absd(x) <= 0x1p20)) return false;
  double h, l, err;
  sincosdd(x, which, h, l, err);
  return decided(h, l, err, out);
}

inline double sincosslow(double x, int which) {
  using namespace crmp;
  for (int n = kFirst;; n *= 2) {
    if (n > 20) n = 20;
    Num a;
    sincosnum(x, which, n, a);
    double out;
    if (roundnum(a, 0, n, errbit(a, n), n == 20, out)) return out;
  }
}

inline double sincos(double x, int which) {
  if (x != x || absd(x) == __builtin_huge_val()) return (x - x) / (x - x);
  const double ax = absd(x);
  // sin x rounds to x and cos x to 1 below these (the series' next terms
  // stay under half an ulp).
  if (which == 0 && ax < 0x1p-26) return x;
  if (which == 1 && ax < 0x1p-27) return 1.0;
  double out;
  if (!slowonly && fastsincos(x, which, out)) return out;
  return sincosslow(x, which);
}

} // namespace crdetail

namespace crdetail {

// asin t for |t| <= 1/2 (t = th + tl, |tl| <= 2^-52 |th|) as the double phi
// nearest to it (within 2^-52) and the double-double phi + d within 2^-64 of
// it: Taylor's series to t^25 (within 2^-31), a Newton step on crsin and
// crcos, then one on the double-doubles of sin and cos.
inline void asindd(double th, double tl, double& phi, double& d) {
  const double t2 = th * th;
  double p = 0.0, coef = 1.0;
  double terms[13];
  for (int k = 0; k < 13; ++k) {
    terms[k] = coef / (2 * k + 1);
    coef *= (2.0 * k + 1) / (2.0 * k + 2);
  }
  for (int k = 12; k >= 0; --k) p = terms[k] + t2 * p;
  phi = th * p;
  phi = phi + ((th - sincos(phi, 0)) + tl) / sincos(phi, 1);
  double sh, sl, serr, ch, cl, cerr;
  sincosdd(phi, 0, sh, sl, serr);
  sincosdd(phi, 1, ch, cl, cerr);
  // (t - sin phi) / cos phi, to 2^-53 of itself (the difference is exact
  // in two sums: sin phi is within 2^-52 of t).
  d = (((th - sh) + tl) - sl) / ch;
}

// acos c = h + l for |c| < 1, relative error below 2^-64.
inline void acosdd(double c, double& h, double& l, double& phi) {
  using namespace crtab;
  const double ac = absd(c);
  double d;
  if (ac <= 0.5) {
    asindd(c, 0.0, phi, d);
    // pi/2 - phi - d.
    double s, e;
    twosum(kHalfPi1, -phi, s, e);
    fasttwosum(s, ((e + kHalfPi2) - d) + kHalfPi3, h, l);
    return;
  }
  // 2 asin(sqrt((1 - |c|)/2)), the square root as a double-double.
  const double u = (1.0 - ac) * 0.5;
  const double sh = __builtin_sqrt(u);
  double p, pe;
  twoprod(sh, sh, p, pe);
  const double sl = ((u - p) - pe) / (2.0 * sh);
  asindd(sh, sl, phi, d);
  if (c > 0) {
    fasttwosum(2.0 * phi, 2.0 * d, h, l);
    return;
  }
  // pi - 2 phi - 2 d.
  double s, e;
  twosum(2.0 * kHalfPi1, -2.0 * phi, s, e);
  fasttwosum(s, ((e + 2.0 * kHalfPi2) - 2.0 * d) + 2.0 * kHalfPi3, h, l);
}

inline bool fastacos(double c, double& out) {
  double h, l, phi;
  if (!(absd(c) < 1.0) || c == 0.0) return false;
  acosdd(c, h, l, phi);
  return decided(h, l, 0x1p-64 * h, out);
}

} // namespace crdetail

// arccos c, in [0, pi].
inline double cracos(double c) {
  using namespace crdetail;
  if (c != c) return c + c;
  if (absd(c) > 1.0) return (c - c) / (c - c);
  if (c == 1.0) return 0.0;
  if (c == -1.0) return 0x1.921fb54442d18p1; // pi, rounded
  double out;
  if (!slowonly && fastacos(c, out)) return out;
  // Past 2^-54 of 0, acos c rounds as pi/2 - c does; the slow path covers
  // it as every other.
  double h, l, phi;
  if (c == 0.0 || absd(c) < 0x1p-54) {
    phi = c;
  } else {
    acosdd(c, h, l, phi);
  }
  using namespace crmp;
  for (int n = kFirst;; n *= 2) {
    if (n > kLast) n = kLast;
    Num a;
    acosnum(c, phi, n, a);
    if (roundnum(a, 0, n, errbit(a, n), n == kLast, out)) return out;
  }
}

inline double crsin(double x) { return crdetail::sincos(x, 0); }
inline double crcos(double x) { return crdetail::sincos(x, 1); }

} // namespace zc
