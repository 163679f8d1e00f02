// The minimum image of four displacements at once, for the four-wide kernels
// on x86-64 processors with AVX2 (GCC or Clang): lane by lane the same
// operations as mimage (mimage.h).
#pragma once

#if defined(__x86_64__) && defined(__GNUC__)
#define ZC_IMAGE4 1
#include <immintrin.h>

namespace zc {

// One axis of the cell, its edge and halves set up once, outside the loops.
struct Axis4 {
  bool periodic;
  __m256d l, h, mh;
};

__attribute__((target("avx2"))) inline Axis4 axis4(double L, bool periodic) {
  return Axis4{periodic, _mm256_set1_pd(L), _mm256_set1_pd(L / 2), _mm256_set1_pd(-L / 2)};
}

// Each test corrects at most once; d = -L/2 and d = +L/2 stay.
__attribute__((target("avx2"))) inline __m256d image4(__m256d d, const Axis4& a) {
  if (!a.periodic) return d;
  d = _mm256_blendv_pd(d, _mm256_add_pd(d, a.l), _mm256_cmp_pd(d, a.mh, _CMP_LT_OQ));
  return _mm256_blendv_pd(d, _mm256_sub_pd(d, a.l), _mm256_cmp_pd(d, a.h, _CMP_GT_OQ));
}

__attribute__((target("avx2"))) inline __m256d image4(__m256d d, double L, bool periodic) {
  return image4(d, axis4(L, periodic));
}

} // namespace zc

#endif
