// The four-wide double-double pieces the certified blocks share (bondpow.h,
// bondexp.h): exact sums, table loads, exp of a double-double, the certainty
// test (nearest.h) and the list of uncertain lanes. For x86-64 with AVX2 and FMA, chosen
// at run time; contraction stays off, so only the explicit fused operations
// are fused, each where a proof uses it.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#include "bondpowtab.h"
#include "nearest.h"

namespace zc::dd4 {

#define ZC_DD4 __attribute__((target("avx2,fma"))) inline

// a + b = s + e exactly, whatever their sizes.
ZC_DD4 void twosum(__m256d a, __m256d b, __m256d& s, __m256d& e) {
  s = _mm256_add_pd(a, b);
  const __m256d bb = _mm256_sub_pd(s, a);
  e = _mm256_add_pd(_mm256_sub_pd(a, _mm256_sub_pd(s, bb)), _mm256_sub_pd(b, bb));
}

// a + b = s + e exactly, for |a| >= |b|.
ZC_DD4 void fasttwosum(__m256d a, __m256d b, __m256d& s, __m256d& e) {
  s = _mm256_add_pd(a, b);
  e = _mm256_sub_pd(b, _mm256_sub_pd(s, a));
}

// The table entries of four indices, loaded lane by lane (the gather
// instruction is slower on some processors).
ZC_DD4 void lanes(__m256i idx, long long& i0, long long& i1, long long& i2, long long& i3) {
  const __m128i lo = _mm256_castsi256_si128(idx), hi = _mm256_extracti128_si256(idx, 1);
  i0 = _mm_cvtsi128_si64(lo);
  i1 = _mm_extract_epi64(lo, 1);
  i2 = _mm_cvtsi128_si64(hi);
  i3 = _mm_extract_epi64(hi, 1);
}

// Two 16-byte entries side by side in each half: a (lanes 0 and 2), b (1, 3).
ZC_DD4 __m256d pairs(const double* a0, const double* a2) {
  return _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_load_pd(a0)), _mm_load_pd(a2), 1);
}

// {hi, lo} of kExp at four indices.
ZC_DD4 void expentries(__m256i idx, __m256d& eh, __m256d& el) {
  using bondpowtab::kExp;
  long long i0, i1, i2, i3;
  lanes(idx, i0, i1, i2, i3);
  const __m256d a = pairs(kExp[i0], kExp[i2]), b = pairs(kExp[i1], kExp[i3]);
  eh = _mm256_unpacklo_pd(a, b);
  el = _mm256_unpackhi_pd(a, b);
}

// exp(th + tl) = h + l, scaled by 2^q: h and l before the scaling (the
// bound of bondpow.h, for |th| <= 128 ln 2).
ZC_DD4 void expdd4(__m256d th, __m256d tl, __m256d& h, __m256d& l, __m256d& scale) {
  using namespace bondpowtab;
  const __m256d shift = _mm256_set1_pd(0x1.8p52);
  const __m256d ks = _mm256_fmadd_pd(th, _mm256_set1_pd(kInvStep), shift);
  const __m256d kd = _mm256_sub_pd(ks, shift);
  const __m256d rh = _mm256_fnmadd_pd(kd, _mm256_set1_pd(kStepHi), th);
  const __m256d rl = _mm256_fnmadd_pd(kd, _mm256_set1_pd(kStepLo), tl);
  // k in the low bits of ks (those of the shift are zero): j = k mod 256, and
  // k shifted up by 44 with its low 52 bits cleared is q = floor(k / 256) in
  // the exponent field.
  const __m256i kb = _mm256_castpd_si256(ks);
  const __m256i j = _mm256_and_si256(kb, _mm256_set1_epi64x(255));
  const __m256i qe = _mm256_and_si256(_mm256_slli_epi64(kb, 44), _mm256_set1_epi64x(0xfff0000000000000ULL));
  scale = _mm256_castsi256_pd(_mm256_add_epi64(qe, _mm256_set1_epi64x(0x3ff0000000000000LL)));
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

// The rounding test of nearest.h, as a mask of lanes.
ZC_DD4 __m256d certain4(__m256d h, __m256d l) {
  const simd::d4 hv = h, lv = l;
  simd::m4 sure;
  nearestsure(hv, lv, sure);
  return reinterpret_cast<__m256d>(sure);
}

// The lanes set in each four-bit mask, in order, padded.
alignas(16) inline constexpr int kLanesOf[16][4] = {
    {0, 0, 0, 0}, {0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}, {2, 0, 0, 0}, {0, 2, 0, 0},
    {1, 2, 0, 0}, {0, 1, 2, 0}, {3, 0, 0, 0}, {0, 3, 0, 0}, {1, 3, 0, 0}, {0, 1, 3, 0},
    {2, 3, 0, 0}, {0, 2, 3, 0}, {1, 2, 3, 0}, {0, 1, 2, 3}};

// Appends the lanes of mask u, offset by p, to f at place m (f has room for
// four past it), without a branch on the processor's guess; returns the new
// length.
ZC_DD4 int listlanes(int u, int p, int* f, int m) {
  const __m128i l = _mm_load_si128(reinterpret_cast<const __m128i*>(kLanesOf[u]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(f + m), _mm_add_epi32(l, _mm_set1_epi32(p)));
  return m + __builtin_popcount(u);
}

} // namespace zc::dd4

#endif
