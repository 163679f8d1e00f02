// The slow path of the correctly rounded functions (crmath.h): exp, ln, sin
// and cos in fixed-point arithmetic of a few hundred to two thousand bits,
// with integers only, so that the few arguments the fast paths cannot decide
// get the same bits everywhere. Each evaluation carries a bound on its error;
// the result is rounded only when that bound cannot reach a rounding midpoint,
// and the precision doubles otherwise (Ziv's strategy).
//
// A number is sign and magnitude, kFrac 32-bit limbs of fraction below one
// limb of integer part, least significant first; a precision of n limbs uses
// the top n of the fraction and ignores the rest (kept zero). Products and
// quotients truncate, so each operation's error is below a few units of the
// last limb kept, 2^-32n; the functions keep four guard limbs (128 bits) over
// the precision they promise.
#pragma once

#include <cstdint>
#include <cstring>

namespace zc::crmp {

inline constexpr int kFrac = 72;    // fraction limbs held
inline constexpr int kFirst = 10;   // first precision, limbs (320 bits)
inline constexpr int kLast = 60;    // precision past which no Ziv round goes
inline constexpr int kGuard = 4;    // limbs the functions spend on their own error

struct Num {
  bool neg = false;
  std::uint32_t w[kFrac + 1] = {}; // w[kFrac] the integer part
};

inline int lo(int n) { return kFrac - n; }

inline bool iszero(const Num& a, int n) {
  for (int i = lo(n); i <= kFrac; ++i)
    if (a.w[i]) return false;
  return true;
}

// |a| <=> |b|.
inline int cmpmag(const Num& a, const Num& b, int n) {
  for (int i = kFrac; i >= lo(n); --i)
    if (a.w[i] != b.w[i]) return a.w[i] < b.w[i] ? -1 : 1;
  return 0;
}

inline void addmag(Num& r, const Num& a, const Num& b, int n) {
  std::uint64_t c = 0;
  for (int i = lo(n); i <= kFrac; ++i) {
    c += std::uint64_t(a.w[i]) + b.w[i];
    r.w[i] = std::uint32_t(c);
    c >>= 32;
  }
}

// |a| - |b|, for |a| >= |b|.
inline void submag(Num& r, const Num& a, const Num& b, int n) {
  std::int64_t c = 0;
  for (int i = lo(n); i <= kFrac; ++i) {
    c += std::int64_t(a.w[i]) - b.w[i];
    r.w[i] = std::uint32_t(c);
    c = c < 0 ? -1 : 0;
  }
}

// r = a + b (sb = false) or a - b (sb = true); r may alias either.
inline void add(Num& r, const Num& a, const Num& b, int n, bool sb = false) {
  const bool bneg = b.neg != sb;
  if (a.neg == bneg) {
    addmag(r, a, b, n);
    r.neg = a.neg;
  } else if (cmpmag(a, b, n) >= 0) {
    const bool s = a.neg;
    submag(r, a, b, n);
    r.neg = s;
  } else {
    submag(r, b, a, n);
    r.neg = bneg;
  }
}

inline void sub(Num& r, const Num& a, const Num& b, int n) { add(r, a, b, n, true); }

// r = a b, truncated (the integer part must stay below 2^32).
inline void mul(Num& r, const Num& a, const Num& b, int n) {
  std::uint32_t t[2 * (kFrac + 1)] = {};
  const int m = n + 1, base = lo(n);
  for (int i = 0; i < m; ++i) {
    std::uint64_t c = 0;
    const std::uint64_t ai = a.w[base + i];
    if (!ai) continue;
    for (int j = 0; j < m; ++j) {
      c += ai * b.w[base + j] + t[i + j];
      t[i + j] = std::uint32_t(c);
      c >>= 32;
    }
    t[i + m] = std::uint32_t(c);
  }
  const bool s = a.neg != b.neg;
  // t carries 2n fraction limbs: keep the top n and the integer limb.
  for (int k = 0; k < m; ++k) r.w[base + k] = t[n + k];
  r.neg = s;
}

inline void mulsmall(Num& r, const Num& a, std::uint32_t m, int n) {
  std::uint64_t c = 0;
  for (int i = lo(n); i <= kFrac; ++i) {
    c += std::uint64_t(a.w[i]) * m;
    r.w[i] = std::uint32_t(c);
    c >>= 32;
  }
  r.neg = a.neg;
}

inline void divsmall(Num& r, const Num& a, std::uint32_t d, int n) {
  std::uint64_t rem = 0;
  for (int i = kFrac; i >= lo(n); --i) {
    const std::uint64_t cur = (rem << 32) | a.w[i];
    r.w[i] = std::uint32_t(cur / d);
    rem = cur % d;
  }
  r.neg = a.neg;
}

// r = a / 2^s, truncated.
inline void shr(Num& r, const Num& a, int s, int n) {
  const int q = s / 32, b = s % 32;
  for (int i = lo(n); i <= kFrac; ++i) {
    const int j = i + q;
    std::uint64_t v = 0;
    if (j <= kFrac) v = a.w[j];
    if (j + 1 <= kFrac) v |= std::uint64_t(a.w[j + 1]) << 32;
    r.w[i] = std::uint32_t(v >> b);
  }
  r.neg = a.neg;
}

inline void setint(Num& r, std::uint32_t v, bool neg = false) {
  std::memset(r.w, 0, sizeof r.w);
  r.w[kFrac] = v;
  r.neg = neg;
}

inline std::uint64_t bitsof(double x) {
  std::uint64_t u;
  std::memcpy(&u, &x, sizeof u);
  return u;
}

inline double frombits(std::uint64_t u) {
  double x;
  std::memcpy(&x, &u, sizeof x);
  return x;
}

// r = x, for |x| < 2^32; bits below the held fraction are dropped.
inline void fromdouble(Num& r, double x) {
  std::memset(r.w, 0, sizeof r.w);
  const std::uint64_t u = bitsof(x);
  r.neg = (u >> 63) != 0;
  const int be = int((u >> 52) & 0x7ff);
  if (be == 0 && (u & 0xfffffffffffffULL) == 0) return;
  std::uint64_t m = u & 0xfffffffffffffULL;
  int e; // x = m 2^e
  if (be == 0) {
    e = -1074;
  } else {
    m |= 1ULL << 52;
    e = be - 1075;
  }
  // Bit i of m lands at bit e + i + 32 kFrac of the limb array.
  for (int i = 0; i < 53; ++i) {
    if (!((m >> i) & 1)) continue;
    const int pos = e + i + 32 * kFrac;
    if (pos < 0) continue;
    r.w[pos / 32] |= 1u << (pos % 32);
  }
}

// The constants, computed once at the largest precision.
struct Consts {
  Num ln2, halfpi, twooverpi;
};

inline void atanrecip(Num& r, std::uint32_t m, int n) {
  // atan(1/m) = sum (-1)^i / ((2i+1) m^(2i+1))
  Num p, t;
  setint(p, 1);
  divsmall(p, p, m, n);
  setint(r, 0);
  const std::uint32_t m2 = m * m;
  for (std::uint32_t i = 0; !iszero(p, n); ++i) {
    divsmall(t, p, 2 * i + 1, n);
    add(r, r, t, n, (i & 1) != 0);
    divsmall(p, p, m2, n);
  }
}

inline Consts makeconsts() {
  constexpr int n = kFrac;
  Consts c;
  // ln2 = 2 atanh(1/3) = 2 sum 1/((2i+1) 3^(2i+1))
  Num p, t;
  setint(p, 1);
  divsmall(p, p, 3, n);
  setint(c.ln2, 0);
  for (std::uint32_t i = 0; !iszero(p, n); ++i) {
    divsmall(t, p, 2 * i + 1, n);
    add(c.ln2, c.ln2, t, n);
    divsmall(p, p, 9, n);
  }
  mulsmall(c.ln2, c.ln2, 2, n);
  // pi/2 = 8 atan(1/5) - 2 atan(1/239) (Machin)
  Num a, b;
  atanrecip(a, 5, n);
  atanrecip(b, 239, n);
  mulsmall(a, a, 8, n);
  mulsmall(b, b, 2, n);
  sub(c.halfpi, a, b, n);
  // 2/pi = 1 / (pi/2) by Newton's y <- y (2 - y pi/2), from the double value.
  Num y, two;
  fromdouble(y, 0.6366197723675814);
  setint(two, 2);
  for (int i = 0; i < 12; ++i) {
    mul(t, y, c.halfpi, n);
    sub(t, two, t, n);
    mul(y, y, t, n);
  }
  c.twooverpi = y;
  return c;
}

inline const Consts& consts() {
  static const Consts c = makeconsts();
  return c;
}

// The most significant set bit of |a|, counted from bit 0 of w[0]; -1 for 0.
inline int topbit(const Num& a, int n) {
  for (int i = kFrac; i >= lo(n); --i)
    if (a.w[i]) return 32 * i + 31 - __builtin_clz(a.w[i]);
  return -1;
}

inline int bitat(const Num& a, int pos) {
  if (pos < 0 || pos > 32 * kFrac + 31) return 0;
  return (a.w[pos / 32] >> (pos % 32)) & 1;
}

// Whether bits [from, to] of a are all equal to v (true when from > to).
inline bool allbits(const Num& a, int from, int to, int v) {
  for (int p = from; p <= to; ++p)
    if (bitat(a, p) != v) return false;
  return true;
}

// The double nearest to a 2^k when a's error is at most 2^errpos units of
// bit 0 (errpos a bit position of a): false when that error could reach a
// rounding midpoint, unless force, which rounds a as it stands (ties to
// even). Handles overflow and subnormal results.
inline bool roundnum(const Num& a, int k, int n, int errpos, bool force, double& out) {
  const int top = topbit(a, n);
  const double sgn = a.neg ? -1.0 : 1.0;
  if (top < 0) {
    out = sgn * 0.0;
    return force;
  }
  // Bit p of a weighs 2^(p - 32 kFrac + k).
  const int scale = k - 32 * kFrac;
  const int e = top + scale; // a 2^k in [2^e, 2^(e+1))
  if (e > 1023) {
    out = sgn * __builtin_huge_val();
    return true;
  }
  // The bit that becomes the result's last: 53 bits, or down to 2^-1074.
  int b = top - 52;
  if (b + scale < -1074) b = -1074 - scale;
  const int rb = bitat(a, b - 1);
  if (!force) {
    if (errpos >= b - 1) return false;
    if (allbits(a, errpos, b - 2, rb ? 0 : 1)) return false;
  }
  std::uint64_t q = 0;
  for (int p = top; p >= b; --p) q = (q << 1) | std::uint64_t(bitat(a, p));
  bool up = rb != 0;
  if (up && force && allbits(a, lo(n) * 32, b - 2, 0)) up = (q & 1) != 0; // a tie
  if (up) ++q;
  // q 2^(b + scale), exact: q <= 2^53 and the power of two is a double.
  const int p2 = b + scale;
  double f;
  if (p2 >= -1022) {
    f = frombits(std::uint64_t(p2 + 1023) << 52);
  } else {
    f = frombits(1ULL << (p2 + 1074));
  }
  out = sgn * (double(q) * f);
  return true;
}

// The bit position of a bound of 2^-32(n - kGuard) relative to a's size.
inline int errbit(const Num& a, int n) {
  const int top = topbit(a, n);
  const int rel = top - 32 * (n - kGuard);
  const int abs = lo(n) * 32 + 3 * 32; // a few units of the last limbs
  return rel > abs ? rel : abs;
}

// exp(t) for |t| < 760, as a 2^k with a in [1/2, 2).
inline void expnum(const Num& t, int n, Num& a, int& k) {
  const Consts& c = consts();
  // k nearest t / ln2, from t's top limbs.
  const double td = double(t.w[kFrac]) + double(t.w[kFrac - 1]) * 0x1p-32;
  const double kd = (t.neg ? -td : td) * 1.4426950408889634;
  k = int(kd + (kd >= 0 ? 0.5 : -0.5));
  Num r, kl;
  mulsmall(kl, c.ln2, std::uint32_t(k >= 0 ? k : -k), n);
  kl.neg = k < 0;
  sub(r, t, kl, n); // |r| < 0.35
  // exp(r) = exp(r / 2^s)^(2^s): the series on a smaller argument.
  constexpr int s = 12;
  shr(r, r, s, n);
  Num term, sum;
  setint(sum, 1);
  term = r;
  for (std::uint32_t i = 2; !iszero(term, n); ++i) {
    add(sum, sum, term, n);
    mul(term, term, r, n);
    divsmall(term, term, i, n);
  }
  for (int i = 0; i < s; ++i) mul(sum, sum, sum, n);
  a = sum;
}

// ln x for a positive double, from ln m = lmh + lml within 2^-70 for its
// mantissa m in [1, 2): Newton's l <- l + m exp(-l) - 1 on ln m, each step
// doubling the bits, then e ln2 added.
inline void lnnum(double x, double lmh, double lml, int n, Num& l) {
  const std::uint64_t u = bitsof(x);
  const int be = int((u >> 52) & 0x7ff);
  std::uint64_t mb = u & 0xfffffffffffffULL;
  int e;
  if (be == 0) {
    const int sh = __builtin_clzll(mb) - 11;
    mb = (mb << sh) & 0xfffffffffffffULL;
    e = -1022 - sh;
  } else {
    e = be - 1023;
  }
  const double m = frombits(mb | 0x3ff0000000000000ULL);
  const Consts& c = consts();
  Num lm, t2;
  fromdouble(lm, lmh);
  fromdouble(t2, lml);
  add(lm, lm, t2, n);
  Num mm, one;
  fromdouble(mm, m);
  setint(one, 1);
  for (int bits = 70; bits < 32 * n + 64; bits *= 2) {
    Num neg = lm, ex, t;
    neg.neg = !neg.neg;
    int k;
    expnum(neg, n, ex, k);
    // m exp(-l) = m ex 2^k; k is 0 or -1, as ln m is in [0, ln 2).
    mul(t, mm, ex, n);
    if (k > 0) mulsmall(t, t, 1u << k, n);
    if (k < 0) shr(t, t, -k, n);
    sub(t, t, one, n);
    add(lm, lm, t, n);
  }
  Num el;
  mulsmall(el, c.ln2, std::uint32_t(e >= 0 ? e : -e), n);
  el.neg = e < 0;
  add(l, lm, el, n);
}

// sin r and cos r, |r| <= pi/4, by their series.
inline void sincosseries(const Num& r, int n, Num& s, Num& co) {
  Num r2, term;
  mul(r2, r, r, n);
  r2.neg = false;
  s = r;
  term = r;
  for (std::uint32_t i = 2; !iszero(term, n); i += 2) {
    mul(term, term, r2, n);
    divsmall(term, term, i * (i + 1), n);
    term.neg = !term.neg;
    add(s, s, term, n);
  }
  setint(co, 1);
  setint(term, 1);
  for (std::uint32_t i = 1; !iszero(term, n); i += 2) {
    mul(term, term, r2, n);
    divsmall(term, term, i * (i + 1), n);
    term.neg = !term.neg;
    add(co, co, term, n);
  }
}

// sin (which = 0) or cos (which = 1) of x, |x| >= 2^-27, as a (k = 0).
inline void sincosnum(double x, int which, int n, Num& out) {
  const Consts& c = consts();
  const double ax = x < 0 ? -x : x;
  const std::uint64_t u = bitsof(ax);
  Num r;
  unsigned q = 0;
  if (ax <= 0.78) {
    fromdouble(r, ax);
  } else {
    // x 2/pi = m 2^e G 2^-32L, G = 2/pi to L limbs: its integer part mod 4
    // is the quadrant, its fraction times pi/2 the reduced argument.
    const std::uint64_t m = (u & 0xfffffffffffffULL) | (1ULL << 52);
    const int e = int((u >> 52) & 0x7ff) - 1075;
    // The product limbs: M (two limbs) times the fraction of 2/pi.
    std::uint32_t prod[kFrac + 3] = {};
    const std::uint32_t m0 = std::uint32_t(m), m1 = std::uint32_t(m >> 32);
    for (int i = 0; i < kFrac; ++i) {
      std::uint64_t cc = 0;
      const std::uint64_t g = c.twooverpi.w[i];
      cc = g * m0 + prod[i];
      prod[i] = std::uint32_t(cc);
      cc >>= 32;
      cc += g * m1 + prod[i + 1];
      prod[i + 1] = std::uint32_t(cc);
      cc >>= 32;
      for (int j = i + 2; cc && j < kFrac + 3; ++j) {
        cc += prod[j];
        prod[j] = std::uint32_t(cc);
        cc >>= 32;
      }
    }
    // Value = prod 2^(e - 32 kFrac): the binary point sits at bit 32 kFrac - e.
    const int point = 32 * kFrac - e;
    auto bit = [&](int p) -> unsigned {
      if (p < 0 || p >= 32 * (kFrac + 3)) return 0;
      return (prod[p / 32] >> (p % 32)) & 1;
    };
    q = (bit(point + 1) << 1) | bit(point);
    Num f;
    std::memset(f.w, 0, sizeof f.w);
    for (int i = 1; i <= 32 * n; ++i) {
      const int pos = 32 * kFrac - i;
      if (bit(point - i)) f.w[pos / 32] |= 1u << (pos % 32);
    }
    if (bit(point - 1)) { // f >= 1/2: take f - 1, one quadrant on
      Num one;
      setint(one, 1);
      sub(f, f, one, n);
      q = (q + 1) & 3;
    }
    mul(r, f, c.halfpi, n);
  }
  Num s, co;
  sincosseries(r, n, s, co);
  // sin(r + q pi/2) and cos(r + q pi/2); sin is odd, cos even.
  const unsigned qq = (q + unsigned(which)) & 3; // the cosine is the sine a quarter turn on
  out = (qq & 1) ? co : s;
  if (qq & 2) out.neg = !out.neg;
  if (which == 0 && x < 0) out.neg = !out.neg;
}

// acos c for |c| < 1, from phi0 within 2^-50 of asin(t), where t = c for
// |c| <= 1/2 and t = sqrt((1 - |c|)/2) otherwise: Newton's
// phi <- phi + (t - sin phi) / cos phi, each step doubling the bits, then
// pi/2 - phi, 2 phi or pi - 2 phi.
inline void acosnum(double c, double phi0, int n, Num& out) {
  const Consts& k = consts();
  const double ac = c < 0 ? -c : c;
  Num t;
  if (ac <= 0.5) {
    fromdouble(t, c);
  } else if (ac == 1.0) {
    setint(t, 0);
  } else {
    // sqrt(u) = u z, z = 1/sqrt(u) by Newton's z <- z (3 - u z^2) / 2; u is
    // exact, (1 - |c|)/2.
    const double u = (1.0 - ac) * 0.5;
    Num un, z, w, three;
    setint(three, 3);
    // z can be large (u down to 2^-54): keep the products in range by
    // working with y = z sqrt(2^-2E) where u = 2^2E v, v in [1/4, 1).
    int e2 = 0;
    double v = u;
    while (v < 0.25) {
      v *= 4.0;
      ++e2;
    }
    fromdouble(un, v);
    fromdouble(z, 1.0 / __builtin_sqrt(v));
    for (int bits = 50; bits < 32 * n + 64; bits *= 2) {
      mul(w, z, z, n);
      mul(w, w, un, n);
      sub(w, three, w, n);
      mul(z, z, w, n);
      shr(z, z, 1, n);
    }
    mul(t, un, z, n); // sqrt(v)
    shr(t, t, e2, n); // sqrt(u) = sqrt(v) 2^-E
  }
  Num phi, sn, cs, y, two, d;
  fromdouble(phi, phi0);
  setint(two, 2);
  for (int bits = 50; bits < 32 * n + 64; bits *= 2) {
    sincosseries(phi, n, sn, cs);
    // 1 / cos phi by Newton's y <- y (2 - cos y), cos phi in [0.86, 1].
    double cd = double(cs.w[kFrac]) + double(cs.w[kFrac - 1]) * 0x1p-32 + double(cs.w[kFrac - 2]) * 0x1p-64;
    fromdouble(y, 1.0 / cd);
    for (int b2 = 40; b2 < 32 * n + 64; b2 *= 2) {
      mul(d, cs, y, n);
      sub(d, two, d, n);
      mul(y, y, d, n);
    }
    sub(d, t, sn, n);
    mul(d, d, y, n);
    add(phi, phi, d, n);
  }
  if (ac <= 0.5) {
    sub(out, k.halfpi, phi, n);
  } else if (c > 0) {
    mulsmall(out, phi, 2, n);
  } else {
    Num pi;
    mulsmall(pi, k.halfpi, 2, n);
    mulsmall(phi, phi, 2, n);
    sub(out, pi, phi, n);
  }
}

} // namespace zc::crmp
