// Four vectors' lanes stored as four lines, for the four-wide kernels on
// x86-64 processors with AVX2 (GCC or Clang) that write records of x, y, z
// and a fourth value.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

namespace zc {

// Lane l of the vectors a, b, c, d to at[l * stride] .. at[l * stride + 3].
__attribute__((target("avx2"))) inline void store4lines(double* at, int stride, __m256d a,
                                                     __m256d b, __m256d c, __m256d d) {
  const __m256d s0 = _mm256_unpacklo_pd(a, b), s1 = _mm256_unpackhi_pd(a, b);
  const __m256d s2 = _mm256_unpacklo_pd(c, d), s3 = _mm256_unpackhi_pd(c, d);
  _mm256_storeu_pd(at, _mm256_permute2f128_pd(s0, s2, 0x20));
  _mm256_storeu_pd(at + stride, _mm256_permute2f128_pd(s1, s3, 0x20));
  _mm256_storeu_pd(at + 2 * stride, _mm256_permute2f128_pd(s0, s2, 0x31));
  _mm256_storeu_pd(at + 3 * stride, _mm256_permute2f128_pd(s1, s3, 0x31));
}

} // namespace zc

#endif
