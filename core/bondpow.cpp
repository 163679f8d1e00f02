// The four-wide powers (bondpow.h), chosen at start-up, and the portable
// correctly rounded ones everywhere else. Contraction stays off: only the
// explicit fused operations below are fused, each where the proof in
// bondpow.h uses it.
#include "bondpow.h"

#include <cmath>

#include "crmath.h"
#include "kernels.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define ZC_BONDPOW_AVX2 1
#include <immintrin.h>

#include <cstdint>
#include <limits>

#include "bondpowtab.h"
#include "ddexp4.h"
#endif

namespace zc {

namespace {

// Whether yb = ya - 1 + d with |d| <= 2^-50, and d; ya - 1 = s + e exactly.
bool nearratio(double ya, double yb, double& d) {
  const double s = ya - 1.0, bb = s - ya;
  const double e = (ya - (s - bb)) + (-1.0 - bb);
  d = (yb - s) - e;
  return std::fabs(d) <= 0x1p-50;
}

// The portable form. Where yb = ya - 1 + d (as -delta - 1.0 is to -delta),
// x^yb comes from the double-double of x^ya, (h + l) / x (1 + d ln x): the
// quotient's exact remainder, d ln x below 2^-44 and its square dropped,
// relative error below 2^-72 (1 + |ya|) + 2^-88; decided as crpow's fast
// path decides, the rest from crpow. 2^-64 <= x < 2^64 keeps x^yb normal.
void plainblock(int n, const double* s, double ya, double yb, double* a, double* b) {
  using namespace crdetail;
  double d = 0.0;
  const bool ratio = !slowonly && std::fabs(ya) <= 2.0 && nearratio(ya, yb, d);
  for (int p = 0; p < n; ++p) {
    const double x = 1.0 + s[p];
    double h, l, lnx, out;
    int q;
    if (!ratio || !(x >= 0x1p-64 && x < 0x1p64) || x == 1.0 || !powdd(x, ya, h, l, q, &lnx)) {
      a[p] = crpow(x, ya);
      b[p] = crpow(x, yb);
      continue;
    }
    a[p] = decided(h, l, 0x1p-72 * (1.0 + std::fabs(ya)) * h, out) ? out * pow2(q) : crpow(x, ya);
    const double qd = h / x;
    double m, me;
    twoprod(qd, x, m, me);
    const double ql = (((h - m) - me) + l) / x;
    double hb, lb;
    fasttwosum(qd, ql + qd * (d * lnx), hb, lb);
    b[p] = decided(hb, lb, 0x1p-72 * (2.0 + std::fabs(ya)) * hb, out) ? out * pow2(q) : crpow(x, yb);
  }
}

#if defined(ZC_BONDPOW_AVX2)

using namespace bondpowtab;
using namespace dd4;

// {c, hi, lo} of kLog at four indices.
ZC_DD4 void logentries(__m256i idx, __m256d& c, __m256d& th, __m256d& tl) {
  long long i0, i1, i2, i3;
  lanes(idx, i0, i1, i2, i3);
  const __m256d a = pairs(kLog[i0], kLog[i2]), b = pairs(kLog[i1], kLog[i3]);
  c = _mm256_unpacklo_pd(a, b);
  th = _mm256_unpackhi_pd(a, b);
  tl = _mm256_unpacklo_pd(pairs(kLog[i0] + 2, kLog[i2] + 2), pairs(kLog[i1] + 2, kLog[i3] + 2));
}

// ln x = hi + lo, for 2^-64 <= x < 2^64 (other lanes give garbage, from
// in-bounds table entries).
ZC_DD4 void log4(__m256d x, __m256d& hi, __m256d& lo) {
  const __m256i bits = _mm256_castpd_si256(x);
  const __m256i idx = _mm256_and_si256(_mm256_srli_epi64(bits, 44), _mm256_set1_epi64x(255));
  const __m256d m = _mm256_castsi256_pd(_mm256_or_si256(
      _mm256_and_si256(bits, _mm256_set1_epi64x(0xfffffffffffffLL)), _mm256_set1_epi64x(0x3ff0000000000000LL)));
  // The biased exponent as the low bits of 2^52's mantissa.
  const __m256d eb = _mm256_castsi256_pd(
      _mm256_or_si256(_mm256_srli_epi64(bits, 52), _mm256_set1_epi64x(0x4330000000000000LL)));
  const __m256d e = _mm256_sub_pd(eb, _mm256_set1_pd(0x1p52 + 1023.0));
  __m256d c, th, tl;
  logentries(idx, c, th, tl);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d r = _mm256_fmsub_pd(m, c, one);
  const __m256d hi0 = _mm256_add_pd(_mm256_mul_pd(e, _mm256_set1_pd(kLn2Hi)), th);
  __m256d s1, e1, s2, e2;
  twosum(hi0, r, s1, e1);
  const __m256d r2h = _mm256_mul_pd(r, r), r2l = _mm256_fmsub_pd(r, r, r2h);
  const __m256d mhalf = _mm256_set1_pd(-0.5);
  twosum(s1, _mm256_mul_pd(mhalf, r2h), s2, e2);
  // ln(1 + r) - r + r^2/2 = r^3 q(r), Taylor to r^7.
  __m256d q = _mm256_fmadd_pd(r, _mm256_set1_pd(1.0 / 7.0), _mm256_set1_pd(-1.0 / 6.0));
  q = _mm256_fmadd_pd(r, q, _mm256_set1_pd(1.0 / 5.0));
  q = _mm256_fmadd_pd(r, q, _mm256_set1_pd(-1.0 / 4.0));
  q = _mm256_fmadd_pd(r, q, _mm256_set1_pd(1.0 / 3.0));
  const __m256d r3 = _mm256_mul_pd(r2h, r);
  __m256d low = _mm256_add_pd(e1, e2);
  low = _mm256_fmadd_pd(mhalf, r2l, low);
  low = _mm256_fmadd_pd(r3, q, low);
  low = _mm256_add_pd(low, _mm256_fmadd_pd(e, _mm256_set1_pd(kLn2Lo), tl));
  hi = s2;
  lo = low;
}

// exp(y (hi + lo)) = h + l, scaled by 2^q: h and l before the scaling.
ZC_DD4 void exp4(__m256d hi, __m256d lo, __m256d y, __m256d& h, __m256d& l, __m256d& scale) {
  const __m256d th = _mm256_mul_pd(y, hi);
  const __m256d tl = _mm256_fmadd_pd(y, lo, _mm256_fmsub_pd(y, hi, th));
  expdd4(th, tl, h, l, scale);
}

// The lanes with 2^-64 <= x < 2^64 (positive doubles order as their bits).
ZC_DD4 __m256d inrange4(__m256d x) {
  const __m256i bits = _mm256_castpd_si256(x);
  const __m256i lo = _mm256_set1_epi64x(0x3bf0000000000000LL - 1), hi = _mm256_set1_epi64x(0x43f0000000000000LL);
  return _mm256_castsi256_pd(_mm256_and_si256(_mm256_cmpgt_epi64(bits, lo), _mm256_cmpgt_epi64(hi, bits)));
}

// x^yb from x^ya = h + l where yb = ya - 1 + d, |d| <= 2^-50:
// (h + l) / x (1 + d ln x), lnx the high part of ln x.
ZC_DD4 void ratio4(__m256d x, __m256d h, __m256d l, __m256d lnx, __m256d d, __m256d& hb, __m256d& lb) {
  const __m256d q = _mm256_div_pd(h, x);
  const __m256d r = _mm256_fnmadd_pd(q, x, h);
  const __m256d ql = _mm256_div_pd(_mm256_add_pd(r, l), x);
  fasttwosum(q, _mm256_fmadd_pd(q, _mm256_mul_pd(d, lnx), ql), hb, lb);
}

// The values of a chunk go through the logarithm, then through each
// exponential, one pass over the chunk at a time: short independent
// iterations that the processor overlaps, where one long one per lane would
// wait on its own latencies.
constexpr int kChunk = 256;

struct Chunk {
  // x and ln x = hi + lo, lo a NaN where x is out of range, so that every
  // value formed from it fails the certainty test.
  alignas(32) double x[kChunk], hi[kChunk], lo[kChunk];
  alignas(32) double ha[kChunk], la[kChunk], hb[kChunk], lb[kChunk];
  unsigned char ua[kChunk / 4], ub[kChunk / 4]; // the uncertain lanes of each four
  int fa[kChunk + 4], fb[kChunk + 4];           // and their list
  int na, nb;
};

// The uncertain lanes of four at p, padding lanes (those of tail's clear
// bits in the last four) left out.
ZC_DD4 unsigned char uncertain4(int p, int w4, int tail, __m256d h, __m256d l) {
  const int sure = _mm256_movemask_pd(certain4(h, l));
  return static_cast<unsigned char>(~sure & (p + 4 < w4 ? 0xf : tail));
}

// x^y over the chunk from its logarithms: h + l scaled, and the uncertain
// lanes of each four in u.
ZC_DD4 void exppass(Chunk& k, int w4, int tail, double y, double* hs, double* ls, unsigned char* u) {
  const __m256d vy = _mm256_set1_pd(y);
  for (int p = 0; p < w4; p += 4) {
    __m256d h, l, scale;
    exp4(_mm256_load_pd(k.hi + p), _mm256_load_pd(k.lo + p), vy, h, l, scale);
    u[p / 4] = uncertain4(p, w4, tail, h, l);
    _mm256_store_pd(hs + p, _mm256_mul_pd(h, scale));
    _mm256_store_pd(ls + p, _mm256_mul_pd(l, scale));
  }
}

// Both powers of the first w values of k.x (w4 lanes, whole fours); the
// ratio of the two exponents' powers when yb = ya - 1 + d, |d| <= 2^-50.
ZC_DD4 void chunkpowers(Chunk& k, int w, int w4, double ya, double yb, bool ratio, double d) {
  const __m256d nan = _mm256_set1_pd(std::numeric_limits<double>::quiet_NaN());
  for (int p = 0; p < w4; p += 4) {
    const __m256d x = _mm256_load_pd(k.x + p);
    __m256d h, l;
    log4(x, h, l);
    _mm256_store_pd(k.hi + p, h);
    _mm256_store_pd(k.lo + p, _mm256_blendv_pd(nan, l, inrange4(x)));
  }
  const int tail = (1 << (w - (w4 - 4))) - 1;
  exppass(k, w4, tail, ya, k.ha, k.la, k.ua);
  if (ratio) {
    const __m256d vd = _mm256_set1_pd(d);
    for (int p = 0; p < w4; p += 4) {
      __m256d h, l;
      ratio4(_mm256_load_pd(k.x + p), _mm256_load_pd(k.ha + p), _mm256_load_pd(k.la + p),
             _mm256_load_pd(k.hi + p), vd, h, l);
      k.ub[p / 4] = uncertain4(p, w4, tail, h, l);
      _mm256_store_pd(k.hb + p, h);
      _mm256_store_pd(k.lb + p, l);
    }
  } else {
    exppass(k, w4, tail, yb, k.hb, k.lb, k.ub);
  }
  k.na = k.nb = 0;
  for (int p = 0; p < w4; p += 4) {
    k.na = listlanes(k.ua[p / 4], p, k.fa, k.na);
    k.nb = listlanes(k.ub[p / 4], p, k.fb, k.nb);
  }
}

// The block chunk by chunk; the uncertain values are taken from crpow at
// the end of each.
__attribute__((target("avx2,fma"))) int avx2block(int n, const double* s, double ya, double yb,
                                                   double* a, double* b) {
  double d;
  const bool ratio = nearratio(ya, yb, d);
  Chunk k;
  int fell = 0;
  for (int c = 0; c < n; c += kChunk) {
    const int w = n - c < kChunk ? n - c : kChunk;
    const int w4 = (w + 3) & ~3;
    const double* sc = s + c;
    const __m256d one = _mm256_set1_pd(1.0);
    int p = 0;
    for (; p + 4 <= w; p += 4) _mm256_store_pd(k.x + p, _mm256_add_pd(one, _mm256_loadu_pd(sc + p)));
    // Padded with 1.
    for (; p < w4; ++p) k.x[p] = p < w ? 1.0 + sc[p] : 1.0;
    chunkpowers(k, w, w4, ya, yb, ratio, d);
    for (p = 0; p + 4 <= w; p += 4) {
      _mm256_storeu_pd(a + c + p, _mm256_load_pd(k.ha + p));
      _mm256_storeu_pd(b + c + p, _mm256_load_pd(k.hb + p));
    }
    for (; p < w; ++p) {
      a[c + p] = k.ha[p];
      b[c + p] = k.hb[p];
    }
    // The scalar code then runs without the penalty some processors charge
    // for wide registers left dirty.
    _mm256_zeroupper();
    for (int f = 0; f < k.na; ++f) a[c + k.fa[f]] = crpow(k.x[k.fa[f]], ya);
    for (int f = 0; f < k.nb; ++f) b[c + k.fb[f]] = crpow(k.x[k.fb[f]], yb);
    fell += k.na + k.nb;
  }
  return fell;
}

// powdd: the same chunks, their double-doubles and certainty copied out.
__attribute__((target("avx2,fma"))) void powdd4(int n, const double* x, double ya, double yb, double* h,
                                                double* l, bool* ok) {
  double d;
  const bool ratio = nearratio(ya, yb, d);
  Chunk k;
  for (int c = 0; c < n; c += kChunk) {
    const int w = n - c < kChunk ? n - c : kChunk;
    const int w4 = (w + 3) & ~3;
    for (int p = 0; p < w4; ++p) k.x[p] = p < w ? x[c + p] : 1.0;
    chunkpowers(k, w, w4, ya, yb, ratio, d);
    for (int p = 0; p < w; ++p) {
      h[2 * (c + p)] = k.ha[p];
      l[2 * (c + p)] = k.la[p];
      h[2 * (c + p) + 1] = k.hb[p];
      l[2 * (c + p) + 1] = k.lb[p];
      ok[2 * (c + p)] = ok[2 * (c + p) + 1] = true;
    }
    for (int f = 0; f < k.na; ++f) ok[2 * (c + k.fa[f])] = false;
    for (int f = 0; f < k.nb; ++f) ok[2 * (c + k.fb[f]) + 1] = false;
  }
}

// Whether y lies in the range the error bound covers.
bool inreach(double y) { return std::fabs(y) <= 2.0; }

#endif

} // namespace

int bondpowblock(int n, const double* s, double ya, double yb, double* a, double* b) {
#if defined(ZC_BONDPOW_AVX2)
  if (kernelbuild() == Build::avx2 && inreach(ya) && inreach(yb)) return avx2block(n, s, ya, yb, a, b);
#endif
  plainblock(n, s, ya, yb, a, b);
  return 2 * n;
}

namespace bondpowdetail {

void plain(int n, const double* s, double ya, double yb, double* a, double* b) { plainblock(n, s, ya, yb, a, b); }

bool powdd(int n, const double* x, double ya, double yb, double* h, double* l, bool* ok) {
#if defined(ZC_BONDPOW_AVX2)
  if (kernelbuild() != Build::avx2 || !inreach(ya) || !inreach(yb)) return false;
  powdd4(n, x, ya, yb, h, l, ok);
  return true;
#else
  (void)n, (void)x, (void)ya, (void)yb, (void)h, (void)l, (void)ok;
  return false;
#endif
}

} // namespace bondpowdetail

} // namespace zc
