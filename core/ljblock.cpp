// The scalar form and, on x86-64 processors with AVX2 and FMA under glibc,
// a four-wide form chosen at start-up. Both do the same IEEE operations on
// each pair in the same order (contraction stays off; the only fused
// operations are the exact product residuals of pow6fma), so their results
// agree to the bit.
#include "ljblock.h"

#include <cmath>

#include "lj.h"
#include "pow6.h"

#if defined(ZC_POW6_FMA)
#include <immintrin.h>

#include <cstdint>
#endif

namespace zc {

namespace {

inline void ljpair(double r2, double a6, double b12, double a, double b, double& en, double& g) {
  const double r = std::sqrt(r2);
  const double q = ljqfast(r);
  en = ljenergy(q, a, b);
  const double inv = 1.0 / r;
  g = inv * (inv * (q * a6 - (q * q) * b12));
}

void scalarblock(int n, const double* r2, double a, double b, double* en, double* g) {
  const double a6 = 6.0 * a, b12 = 12.0 * b;
  for (int p = 0; p < n; ++p) ljpair(r2[p], a6, b12, a, b, en[p], g[p]);
}

#if defined(ZC_POW6_FMA)

// pow6fma on four lanes; lanes it cannot certify (pow6.h) are flagged in
// the returned mask and left for std::pow.
__attribute__((target("avx2,fma"))) inline __m256d pow6x4(__m256d r, int& uncertain) {
  const __m256d p2 = _mm256_mul_pd(r, r), e2 = _mm256_fmsub_pd(r, r, p2);
  const __m256d t1 = _mm256_mul_pd(p2, r), e1 = _mm256_fmsub_pd(p2, r, t1);
  const __m256d c3 = _mm256_add_pd(e1, _mm256_mul_pd(e2, r));
  const __m256d p3 = _mm256_add_pd(t1, c3);
  const __m256d l3 = _mm256_sub_pd(c3, _mm256_sub_pd(p3, t1));
  const __m256d s = _mm256_mul_pd(p3, p3), e = _mm256_fmsub_pd(p3, p3, s);
  const __m256d c6 = _mm256_add_pd(e, _mm256_mul_pd(_mm256_mul_pd(_mm256_set1_pd(2.0), p3), l3));
  const __m256d y = _mm256_add_pd(s, c6);
  const __m256d l6 = _mm256_sub_pd(c6, _mm256_sub_pd(y, s));
  // The ulp of y, as the distance to the next double up.
  const __m256i bits = _mm256_castpd_si256(y);
  const __m256d next = _mm256_castsi256_pd(_mm256_add_epi64(bits, _mm256_set1_epi64x(1)));
  const __m256d ulp = _mm256_sub_pd(next, y);
  const __m256d absl = _mm256_andnot_pd(_mm256_set1_pd(-0.0), l6);
  __m256d ok = _mm256_cmp_pd(absl, _mm256_mul_pd(_mm256_set1_pd(0.45), ulp), _CMP_LE_OQ);
  ok = _mm256_and_pd(ok, _mm256_cmp_pd(r, _mm256_set1_pd(1e-40), _CMP_GT_OQ));
  ok = _mm256_and_pd(ok, _mm256_cmp_pd(r, _mm256_set1_pd(1e40), _CMP_LT_OQ));
  const __m256i mant = _mm256_and_si256(bits, _mm256_set1_epi64x(0xfffffffffffffLL));
  const __m256i pow2 = _mm256_cmpeq_epi64(mant, _mm256_setzero_si256());
  ok = _mm256_andnot_pd(_mm256_castsi256_pd(pow2), ok);
  uncertain = ~_mm256_movemask_pd(ok) & 0xf;
  return y;
}

__attribute__((target("avx2,fma"))) void avx2block(int n, const double* r2, double a, double b,
                                                     double* en, double* g) {
  const double a6 = 6.0 * a, b12 = 12.0 * b;
  const __m256d va = _mm256_set1_pd(a), vb = _mm256_set1_pd(b);
  const __m256d va6 = _mm256_set1_pd(a6), vb12 = _mm256_set1_pd(b12);
  const __m256d one = _mm256_set1_pd(1.0);
  int p = 0;
  for (; p + 4 <= n; p += 4) {
    const __m256d r = _mm256_sqrt_pd(_mm256_loadu_pd(r2 + p));
    int uncertain;
    __m256d y = pow6x4(r, uncertain);
    if (uncertain) {
      alignas(32) double yl[4], rl[4];
      _mm256_store_pd(yl, y);
      _mm256_store_pd(rl, r);
      for (int l = 0; l < 4; ++l)
        if (uncertain >> l & 1) yl[l] = std::pow(rl[l], 6);
      y = _mm256_load_pd(yl);
    }
    const __m256d q = _mm256_div_pd(one, y);
    // q (q b) - q a
    _mm256_storeu_pd(en + p, _mm256_sub_pd(_mm256_mul_pd(q, _mm256_mul_pd(q, vb)), _mm256_mul_pd(q, va)));
    const __m256d rd = _mm256_sub_pd(_mm256_mul_pd(q, va6), _mm256_mul_pd(_mm256_mul_pd(q, q), vb12));
    const __m256d inv = _mm256_div_pd(one, r);
    _mm256_storeu_pd(g + p, _mm256_mul_pd(inv, _mm256_mul_pd(inv, rd)));
  }
  for (; p < n; ++p) ljpair(r2[p], a6, b12, a, b, en[p], g[p]);
}

const bool kAvx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");

#endif

} // namespace

void ljcarbonblock(int n, const double* r2, double a, double b, double* en, double* g) {
#if defined(ZC_POW6_FMA)
  if (kAvx2) return avx2block(n, r2, a, b, en, g);
#endif
  scalarblock(n, r2, a, b, en, g);
}

} // namespace zc
