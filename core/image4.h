// The minimum image of four displacements at once, for the four-wide kernels
// on x86-64 processors with AVX2 (GCC or Clang): lane by lane the same
// operations as mimage (mimage.h).
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#define ZC_IMAGE4 1
#include <immintrin.h>

namespace zc {

// Each test corrects at most once; d = -L/2 and d = +L/2 stay.
__attribute__((target("avx2"))) inline __m256d image4(__m256d d, double L, bool periodic) {
  if (!periodic) return d;
  const __m256d vl = _mm256_set1_pd(L), h = _mm256_set1_pd(L / 2), mh = _mm256_set1_pd(-L / 2);
  d = _mm256_blendv_pd(d, _mm256_add_pd(d, vl), _mm256_cmp_pd(d, mh, _CMP_LT_OQ));
  return _mm256_blendv_pd(d, _mm256_sub_pd(d, vl), _mm256_cmp_pd(d, h, _CMP_GT_OQ));
}

} // namespace zc

#endif
