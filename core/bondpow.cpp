// The four-wide certified powers (bondpow.h), chosen at start-up, and the
// plain calls everywhere else. Contraction stays off: only the explicit fused
// operations below are fused, each where the proof in bondpow.h uses it.
#include "bondpow.h"

#include <cmath>

#if defined(__GLIBC__) && defined(__x86_64__) && defined(__GNUC__)
#define ZC_BONDPOW_AVX2 1
#include <immintrin.h>

#include <cstdint>

#include "bondpowtab.h"
#endif

namespace zc {

namespace {

// The range the error bound covers.
constexpr double kYMax = 2.0;

void plainblock(int n, const double* s, double ya, double yb, double* a, double* b) {
  for (int p = 0; p < n; ++p) {
    a[p] = std::pow(1.0 + s[p], ya);
    b[p] = std::pow(1.0 + s[p], yb);
  }
}

#if defined(ZC_BONDPOW_AVX2)

using namespace bondpowtab;

#define ZC_AVX2 __attribute__((target("avx2,fma"))) inline

// a + b = s + e exactly, whatever their sizes.
ZC_AVX2 void twosum(__m256d a, __m256d b, __m256d& s, __m256d& e) {
  s = _mm256_add_pd(a, b);
  const __m256d bb = _mm256_sub_pd(s, a);
  e = _mm256_add_pd(_mm256_sub_pd(a, _mm256_sub_pd(s, bb)), _mm256_sub_pd(b, bb));
}

// a + b = s + e exactly, for |a| >= |b|.
ZC_AVX2 void fasttwosum(__m256d a, __m256d b, __m256d& s, __m256d& e) {
  s = _mm256_add_pd(a, b);
  e = _mm256_sub_pd(b, _mm256_sub_pd(s, a));
}

// The table entries of four indices, loaded lane by lane (the gather
// instruction is slower on some processors).
ZC_AVX2 void lanes(__m256i idx, long long& i0, long long& i1, long long& i2, long long& i3) {
  const __m128i lo = _mm256_castsi256_si128(idx), hi = _mm256_extracti128_si256(idx, 1);
  i0 = _mm_cvtsi128_si64(lo);
  i1 = _mm_extract_epi64(lo, 1);
  i2 = _mm_cvtsi128_si64(hi);
  i3 = _mm_extract_epi64(hi, 1);
}

// Two 16-byte entries side by side in each half: a (lanes 0 and 2), b (1, 3).
ZC_AVX2 __m256d pairs(const double* a0, const double* a2) {
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(a0)), _mm_load_pd(a2), 1);
}

// {c, hi, lo} of kLog at four indices.
ZC_AVX2 void logentries(__m256i idx, __m256d& c, __m256d& th, __m256d& tl) {
  long long i0, i1, i2, i3;
  lanes(idx, i0, i1, i2, i3);
  const __m256d a = pairs(kLog[i0], kLog[i2]), b = pairs(kLog[i1], kLog[i3]);
  c = _mm256_unpacklo_pd(a, b);
  th = _mm256_unpackhi_pd(a, b);
  tl = _mm256_unpacklo_pd(pairs(kLog[i0] + 2, kLog[i2] + 2), pairs(kLog[i1] + 2, kLog[i3] + 2));
}

// {hi, lo} of kExp at four indices.
ZC_AVX2 void expentries(__m256i idx, __m256d& eh, __m256d& el) {
  long long i0, i1, i2, i3;
  lanes(idx, i0, i1, i2, i3);
  const __m256d a = pairs(kExp[i0], kExp[i2]), b = pairs(kExp[i1], kExp[i3]);
  eh = _mm256_unpacklo_pd(a, b);
  el = _mm256_unpackhi_pd(a, b);
}

// ln x = hi + lo, for 2^-64 <= x < 2^64 (other lanes give garbage, from
// in-bounds table entries).
ZC_AVX2 void log4(__m256d x, __m256d& hi, __m256d& lo) {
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
ZC_AVX2 void exp4(__m256d hi, __m256d lo, __m256d y, __m256d& h, __m256d& l, __m256d& scale) {
  const __m256d th = _mm256_mul_pd(y, hi);
  const __m256d tl = _mm256_fmadd_pd(y, lo, _mm256_fmsub_pd(y, hi, th));
  const __m256d shift = _mm256_set1_pd(0x1.8p52);
  const __m256d ks = _mm256_fmadd_pd(th, _mm256_set1_pd(kInvStep), shift);
  const __m256d kd = _mm256_sub_pd(ks, shift);
  const __m256d rh = _mm256_fnmadd_pd(kd, _mm256_set1_pd(kStepHi), th);
  const __m256d rl = _mm256_fnmadd_pd(kd, _mm256_set1_pd(kStepLo), tl);
  // k in the low bits of ks; k + 1023 256 > 0, so shifting it right by 8
  // floors it to q + 1023.
  const __m256i k = _mm256_sub_epi64(_mm256_castpd_si256(ks), _mm256_castpd_si256(shift));
  const __m256i j = _mm256_and_si256(k, _mm256_set1_epi64x(255));
  const __m256i qb = _mm256_srli_epi64(_mm256_add_epi64(k, _mm256_set1_epi64x(1023 * 256)), 8);
  scale = _mm256_castsi256_pd(_mm256_slli_epi64(qb, 52));
  __m256d eh, el;
  expentries(j, eh, el);
  const __m256d rr = _mm256_add_pd(rh, rl);
  // exp(r) - 1 - r, Taylor to r^5.
  __m256d p = _mm256_fmadd_pd(rr, _mm256_set1_pd(1.0 / 120.0), _mm256_set1_pd(1.0 / 24.0));
  p = _mm256_fmadd_pd(rr, p, _mm256_set1_pd(1.0 / 6.0));
  p = _mm256_fmadd_pd(rr, p, _mm256_set1_pd(0.5));
  p = _mm256_mul_pd(_mm256_mul_pd(rr, rr), p);
  const __m256d ph = _mm256_mul_pd(eh, rh), pe = _mm256_fmsub_pd(eh, rh, ph);
  __m256d s, se;
  fasttwosum(eh, ph, s, se);
  __m256d low = _mm256_add_pd(se, pe);
  low = _mm256_fmadd_pd(eh, _mm256_add_pd(rl, p), low);
  low = _mm256_add_pd(low, _mm256_fmadd_pd(el, rr, el));
  fasttwosum(s, low, h, l);
}

// Whether |l| <= 0.45 ulp(h) and h is not a power of two.
ZC_AVX2 __m256d certain4(__m256d h, __m256d l) {
  const __m256i bits = _mm256_castpd_si256(h);
  const __m256d next = _mm256_castsi256_pd(_mm256_add_epi64(bits, _mm256_set1_epi64x(1)));
  const __m256d ulp = _mm256_sub_pd(next, h);
  const __m256d absl = _mm256_andnot_pd(_mm256_set1_pd(-0.0), l);
  const __m256d ok = _mm256_cmp_pd(absl, _mm256_mul_pd(_mm256_set1_pd(0.45), ulp), _CMP_LE_OQ);
  const __m256i mant = _mm256_and_si256(bits, _mm256_set1_epi64x(0xfffffffffffffLL));
  return _mm256_andnot_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(mant, _mm256_setzero_si256())), ok);
}

// The lanes with 2^-64 <= x < 2^64 (positive doubles order as their bits).
ZC_AVX2 __m256d inrange4(__m256d x) {
  const __m256i bits = _mm256_castpd_si256(x);
  const __m256i lo = _mm256_set1_epi64x(0x3bf0000000000000LL - 1), hi = _mm256_set1_epi64x(0x43f0000000000000LL);
  return _mm256_castsi256_pd(_mm256_and_si256(_mm256_cmpgt_epi64(bits, lo), _mm256_cmpgt_epi64(hi, bits)));
}

// The lanes whose h is pow's value: x = 1 gives exactly 1 on the way (ln 1 = 0
// to the bit, c_0 = 1), which pow returns for it; other lanes in range need
// the certainty test.
ZC_AVX2 __m256d usable4(__m256d x, __m256d h, __m256d l) {
  const __m256d unit = _mm256_cmp_pd(x, _mm256_set1_pd(1.0), _CMP_EQ_OQ);
  return _mm256_or_pd(unit, _mm256_and_pd(inrange4(x), certain4(h, l)));
}

// The lanes set in each four-bit mask, in order, padded.
alignas(16) constexpr int kLanesOf[16][4] = {
    {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {2, 0, 0, 0}, {0, 2, 0, 0},
    {1, 2, 0, 0}, {0, 1, 2, 0}, {3, 0, 0, 0}, {0, 3, 0, 0}, {1, 3, 0, 0}, {0, 1, 3, 0},
    {2, 3, 0, 0}, {0, 2, 3, 0}, {1, 2, 3, 0}, {0, 1, 2, 3}};

// Appends the lanes of mask u, offset by p, to f at place m, without a
// branch on the processor's guess; returns the new length.
ZC_AVX2 int listlanes(int u, int p, int* f, int m) {
  const __m128i l = _mm_load_si128(reinterpret_cast<const __m128i*>(kLanesOf[u]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(f + m), _mm_add_epi32(l, _mm_set1_epi32(p)));
  return m + __builtin_popcount(u);
}

// The values of a chunk go through the logarithm, then through each
// exponential, one pass over the chunk at a time: short independent
// iterations that the processor overlaps, where one long one per lane would
// wait on its own latencies. The uncertain values are listed as they turn
// up and taken from std::pow at the end.
constexpr int kChunk = 64;

// One exponential pass over a chunk: y times the logarithms (hi, lo) of
// w values (w4 lanes, rounded up to whole fours), into r; the lanes that
// need std::pow go to f. Returns how many.
ZC_AVX2 int exppass(int w, int w4, const double* hi, const double* lo, const double* sure, const double* in,
                    __m256d y, double* r, int* f) {
  int m = 0;
  for (int p = 0; p < w4; p += 4) {
    __m256d h, l, scale;
    exp4(_mm256_load_pd(hi + p), _mm256_load_pd(lo + p), y, h, l, scale);
    const __m256d v = _mm256_mul_pd(h, scale);
    const __m256d ok = _mm256_or_pd(_mm256_load_pd(sure + p), _mm256_and_pd(_mm256_load_pd(in + p), certain4(h, l)));
    int u = ~_mm256_movemask_pd(ok) & 0xf;
    if (p + 4 <= w) {
      _mm256_storeu_pd(r + p, v);
    } else {
      alignas(32) double t[4];
      _mm256_store_pd(t, v);
      for (int q = 0; p + q < w; ++q) r[p + q] = t[q];
      u &= (1 << (w - p)) - 1;
    }
    m = listlanes(u, p, f, m);
  }
  return m;
}

__attribute__((target("avx2,fma"))) int avx2block(int n, const double* s, double ya, double yb,
                                                   double* a, double* b) {
  const __m256d va = _mm256_set1_pd(ya), vb = _mm256_set1_pd(yb), one = _mm256_set1_pd(1.0);
  alignas(32) double hi[kChunk], lo[kChunk], sure[kChunk], in[kChunk], xl[4];
  int fa[kChunk + 4], fb[kChunk + 4];
  int fell = 0;
  for (int c = 0; c < n; c += kChunk) {
    const int w = n - c < kChunk ? n - c : kChunk;
    const int w4 = (w + 3) & ~3;
    const double* sc = s + c;
    for (int p = 0; p < w4; p += 4) {
      __m256d x;
      if (p + 4 <= w) {
        x = _mm256_add_pd(one, _mm256_loadu_pd(sc + p));
      } else {
        for (int q = 0; q < 4; ++q) xl[q] = p + q < w ? 1.0 + sc[p + q] : 1.0;
        x = _mm256_load_pd(xl);
      }
      __m256d h, l;
      log4(x, h, l);
      _mm256_store_pd(hi + p, h);
      _mm256_store_pd(lo + p, l);
      // x = 1 gives exactly 1 on the way (ln 1 = 0 to the bit, c_0 = 1),
      // which pow returns for it; other lanes in range need the test.
      _mm256_store_pd(sure + p, _mm256_cmp_pd(x, one, _CMP_EQ_OQ));
      _mm256_store_pd(in + p, inrange4(x));
    }
    const int na = exppass(w, w4, hi, lo, sure, in, va, a + c, fa);
    const int nb = exppass(w, w4, hi, lo, sure, in, vb, b + c, fb);
    // The library's scalar code then runs without the penalty some
    // processors charge for wide registers left dirty.
    _mm256_zeroupper();
    for (int f = 0; f < na; ++f) a[c + fa[f]] = std::pow(1.0 + sc[fa[f]], ya);
    for (int f = 0; f < nb; ++f) b[c + fb[f]] = std::pow(1.0 + sc[fb[f]], yb);
    fell += na + nb;
  }
  return fell;
}

// powdd over whole blocks of four, the last one padded.
__attribute__((target("avx2,fma"))) void powdd4(int n, const double* x, double y, double* h, double* l,
                                                bool* ok) {
  const __m256d vy = _mm256_set1_pd(y);
  alignas(32) double xl[4], hl[4], ll[4];
  for (int p = 0; p < n; p += 4) {
    const int w = n - p < 4 ? n - p : 4;
    for (int q = 0; q < 4; ++q) xl[q] = q < w ? x[p + q] : 1.0;
    const __m256d xv = _mm256_load_pd(xl);
    __m256d hi, lo, hv, lv, scale;
    log4(xv, hi, lo);
    exp4(hi, lo, vy, hv, lv, scale);
    _mm256_store_pd(hl, _mm256_mul_pd(hv, scale));
    _mm256_store_pd(ll, _mm256_mul_pd(lv, scale));
    const int good = _mm256_movemask_pd(usable4(xv, hv, lv));
    for (int q = 0; q < w; ++q) {
      h[p + q] = hl[q];
      l[p + q] = ll[q];
      ok[p + q] = good >> q & 1;
    }
  }
}

const bool kAvx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");

#endif

bool inreach(double y) { return std::fabs(y) <= kYMax; }

} // namespace

int bondpowblock(int n, const double* s, double ya, double yb, double* a, double* b) {
#if defined(ZC_BONDPOW_AVX2)
  if (kAvx2 && inreach(ya) && inreach(yb)) return avx2block(n, s, ya, yb, a, b);
#endif
  plainblock(n, s, ya, yb, a, b);
  return 2 * n;
}

namespace bondpowdetail {

bool powdd(int n, const double* x, double y, double* h, double* l, bool* ok) {
#if defined(ZC_BONDPOW_AVX2)
  if (!kAvx2 || !inreach(y)) return false;
  powdd4(n, x, y, h, l, ok);
  return true;
#else
  (void)n, (void)x, (void)y, (void)h, (void)l, (void)ok;
  return false;
#endif
}

} // namespace bondpowdetail

} // namespace zc
