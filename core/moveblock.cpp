// The scalar form and, on x86-64 processors with AVX2 under GCC or Clang, a
// four-wide form chosen at start-up: the same displacements and the same
// comparisons, so the same answer.
#include "moveblock.h"

#include "image4.h"

namespace zc {

namespace {

// Each atom's displacement from its recorded position is reduced by mimage, squared and compared
// with lim2, so no square root is needed. movedbeyond picks the AVX2 loop when kAvx2 is set, and
// that loop hands its last zero to three atoms to the scalar one. Nothing is kept between calls,
// and n = 0 gives false.
inline bool movedone(int i, const double* x, const double* y, const double* z, const double* x0,
                     const double* y0, const double* z0, const Cell& c, double lim2,
                     bool nanmoves) {
  const double dx = mimage(x[i] - x0[i], c.Lx, c.px);
  const double dy = mimage(y[i] - y0[i], c.Ly, c.py);
  const double dz = mimage(z[i] - z0[i], c.Lz, c.pz);
  const double d2 = dx * dx + dy * dy + dz * dz;
  // The two tests differ only when d2 is NaN, where either comparison is false: the negated one
  // then reports a move.
  return nanmoves ? !(d2 <= lim2) : d2 > lim2;
}

bool scalarmoved(int n, const double* x, const double* y, const double* z, const double* x0,
                 const double* y0, const double* z0, const Cell& c, double lim2, bool nanmoves) {
  for (int i = 0; i < n; ++i)
    if (movedone(i, x, y, z, x0, y0, z0, c, lim2, nanmoves)) return true;
  return false;
}

#if defined(ZC_IMAGE4)

// Allows AVX2 instructions in the marked function whatever the build flags, so kAvx2 must be
// tested before calling it.
#define ZC_AVX2 __attribute__((target("avx2")))

ZC_AVX2 bool avx2moved(int n, const double* x, const double* y, const double* z,
                       const double* x0, const double* y0, const double* z0, const Cell& c,
                       double lim2, bool nanmoves) {
  const __m256d lim = _mm256_set1_pd(lim2);
  __m256d any = _mm256_setzero_pd();
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d dx = image4(_mm256_sub_pd(_mm256_loadu_pd(x + i), _mm256_loadu_pd(x0 + i)), c.Lx, c.px);
    const __m256d dy = image4(_mm256_sub_pd(_mm256_loadu_pd(y + i), _mm256_loadu_pd(y0 + i)), c.Ly, c.py);
    const __m256d dz = image4(_mm256_sub_pd(_mm256_loadu_pd(z + i), _mm256_loadu_pd(z0 + i)), c.Lz, c.pz);
    // Added in the scalar order, x and y first, since another order could round differently near
    // the limit.
    const __m256d d2 = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)),
                                     _mm256_mul_pd(dz, dz));
    // Not (d2 <= lim), unordered: NaN counts; or d2 > lim, ordered: it does not.
    any = _mm256_or_pd(any, nanmoves ? _mm256_cmp_pd(d2, lim, _CMP_NLE_UQ)
                                     : _mm256_cmp_pd(d2, lim, _CMP_GT_OQ));
  }
  if (_mm256_movemask_pd(any) != 0) return true;
  // For n = 10 the loop ends at i = 8 and this checks atoms 8 and 9.
  return scalarmoved(n - i, x + i, y + i, z + i, x0 + i, y0 + i, z0 + i, c, lim2, nanmoves);
}

const bool kAvx2 = __builtin_cpu_supports("avx2");

#endif

} // namespace

bool movedbeyond(int n, const double* x, const double* y, const double* z, const double* x0,
                 const double* y0, const double* z0, const Cell& c, double lim2, bool nanmoves) {
#if defined(ZC_IMAGE4)
  if (kAvx2) return avx2moved(n, x, y, z, x0, y0, z0, c, lim2, nanmoves);
#endif
  return scalarmoved(n, x, y, z, x0, y0, z0, c, lim2, nanmoves);
}

} // namespace zc
