// The scalar forms and, on x86-64 processors with AVX2 under GCC or Clang,
// four-wide forms chosen at start-up. Both do the same IEEE operations on each
// pair (contraction stays off), so their results agree to the bit.
#include "pairblock.h"

#include <cmath>

#include "image4.h"
#include "kernels.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define ZC_PAIR_AVX2 1
#include <immintrin.h>
#endif

namespace zc {

namespace {

void scalarseparations(int n, const int* a, const int* b, const Cell& c, double* dx, double* dy,
                       double* dz, double* r2) {
  for (int p = 0; p < n; ++p) {
    separation(c, a[p], b[p], dx[p], dy[p], dz[p]);
    r2[p] = dx[p] * dx[p] + dy[p] * dy[p] + dz[p] * dz[p];
  }
}

void scalarunit(int n, const double* dx, const double* dy, const double* dz, const double* r2,
                double* r, double* inv, double* ux, double* uy, double* uz) {
  for (int p = 0; p < n; ++p) {
    r[p] = std::sqrt(r2[p]);
    inv[p] = 1.0 / r[p];
    ux[p] = dx[p] / r[p];
    uy[p] = dy[p] / r[p];
    uz[p] = dz[p] / r[p];
  }
}

#if defined(ZC_PAIR_AVX2)

// x[i] for four indices, loaded one by one: faster than the gather
// instruction on the processors measured.
__attribute__((target("avx2"))) inline __m256d gather4(const double* x, const int* i) {
  return _mm256_set_pd(x[i[3]], x[i[2]], x[i[1]], x[i[0]]);
}

__attribute__((target("avx2"))) void avx2separations(int n, const int* a, const int* b, const Cell& c,
                                                     double* dx, double* dy, double* dz, double* r2) {
  const double *x = sim.X, *y = sim.Y, *z = sim.Z;
  int p = 0;
  for (; p + 4 <= n; p += 4) {
    const int *ia = a + p, *ib = b + p;
    const __m256d ex = image4(_mm256_sub_pd(gather4(x, ib), gather4(x, ia)), c.Lx, c.px);
    const __m256d ey = image4(_mm256_sub_pd(gather4(y, ib), gather4(y, ia)), c.Ly, c.py);
    const __m256d ez = image4(_mm256_sub_pd(gather4(z, ib), gather4(z, ia)), c.Lz, c.pz);
    _mm256_storeu_pd(dx + p, ex);
    _mm256_storeu_pd(dy + p, ey);
    _mm256_storeu_pd(dz + p, ez);
    const __m256d s = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(ex, ex), _mm256_mul_pd(ey, ey)),
                                    _mm256_mul_pd(ez, ez));
    _mm256_storeu_pd(r2 + p, s);
  }
  scalarseparations(n - p, a + p, b + p, c, dx + p, dy + p, dz + p, r2 + p);
}

__attribute__((target("avx2"))) void avx2unit(int n, const double* dx, const double* dy,
                                              const double* dz, const double* r2, double* r,
                                              double* inv, double* ux, double* uy, double* uz) {
  const __m256d one = _mm256_set1_pd(1.0);
  int p = 0;
  for (; p + 4 <= n; p += 4) {
    const __m256d s = _mm256_sqrt_pd(_mm256_loadu_pd(r2 + p));
    _mm256_storeu_pd(r + p, s);
    _mm256_storeu_pd(inv + p, _mm256_div_pd(one, s));
    _mm256_storeu_pd(ux + p, _mm256_div_pd(_mm256_loadu_pd(dx + p), s));
    _mm256_storeu_pd(uy + p, _mm256_div_pd(_mm256_loadu_pd(dy + p), s));
    _mm256_storeu_pd(uz + p, _mm256_div_pd(_mm256_loadu_pd(dz + p), s));
  }
  scalarunit(n - p, dx + p, dy + p, dz + p, r2 + p, r + p, inv + p, ux + p, uy + p, uz + p);
}

#endif

} // namespace

void separations(int n, const int* a, const int* b, const Cell& c, double* dx, double* dy,
                 double* dz, double* r2) {
#if defined(ZC_PAIR_AVX2)
  if (kernelbuild() == Build::avx2) return avx2separations(n, a, b, c, dx, dy, dz, r2);
#endif
  scalarseparations(n, a, b, c, dx, dy, dz, r2);
}

void unitvectors(int n, const double* dx, const double* dy, const double* dz, const double* r2,
                 double* r, double* inv, double* ux, double* uy, double* uz) {
#if defined(ZC_PAIR_AVX2)
  if (kernelbuild() == Build::avx2) return avx2unit(n, dx, dy, dz, r2, r, inv, ux, uy, uz);
#endif
  scalarunit(n, dx, dy, dz, r2, r, inv, ux, uy, uz);
}

} // namespace zc
