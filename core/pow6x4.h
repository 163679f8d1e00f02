// crpowi(r, 6) on four lanes, bit for bit where the rounding is decided, on
// x86-64 processors with AVX2 and FMA (pow6.h has the scalar forms).
#pragma once

#include "nearest.h"
#include "pow6.h"

#if defined(ZC_POW6_FMA)
#include <immintrin.h>

namespace zc {

// r^6 on four lanes, with the lanes it cannot decide flagged in the
// returned mask. With exact products (the fused residuals), r^3 is exactly
// t1 + e1 + e2 r, and r^6 = t1^2 + 2 t1 c3 + c3^2 with c3 = e1 + e2 r; each
// rounding of c3, of c6 and the dropped c3^2 is below 2^-104 of r^6, so
// y + l6 (exact, as s dominates c6) is within 2^-49 ulp of r^6 for the r
// that pow6.h's bound covers; the rounding test is nearest.h's.
__attribute__((target("avx2,fma"))) inline __m256d pow6x4(__m256d r, int& uncertain) {
  const __m256d p2 = _mm256_mul_pd(r, r), e2 = _mm256_fmsub_pd(r, r, p2);
  const __m256d t1 = _mm256_mul_pd(p2, r), e1 = _mm256_fmsub_pd(p2, r, t1);
  const __m256d c3 = _mm256_fmadd_pd(e2, r, e1);
  const __m256d s = _mm256_mul_pd(t1, t1), e = _mm256_fmsub_pd(t1, t1, s);
  const __m256d c6 = _mm256_fmadd_pd(_mm256_add_pd(t1, t1), c3, e);
  const __m256d y = _mm256_add_pd(s, c6);
  const __m256d l6 = _mm256_sub_pd(c6, _mm256_sub_pd(y, s));
  const simd::d4 yv = y, lv = l6;
  simd::m4 surev;
  nearestsure(yv, lv, surev);
  const __m256d sure = reinterpret_cast<__m256d>(surev);
  const __m256d inrange = _mm256_cmp_pd(r, _mm256_set1_pd(pow6detail::kLeast), _CMP_GE_OQ);
  uncertain = ~_mm256_movemask_pd(_mm256_and_pd(sure, inrange)) & 0xf;
  return y;
}

} // namespace zc

#endif
