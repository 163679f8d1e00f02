// The scalar forms and, on x86-64 processors with AVX2 under GCC or Clang,
// four-wide forms chosen at start-up. Both do the same IEEE operations on each
// atom in the same order (contraction stays off), so their results agree to
// the bit.
#include "gearblock.h"

#if defined(__x86_64__) && defined(__GNUC__)
#define ZC_GEAR_AVX2 1
#include <immintrin.h>
#endif

namespace zc {

namespace {

// Copies the old values first, because x, v, a1 and a2 are overwritten below. Columns 1 to 5 of
// the coefficients belong to x, v, a3, a2 and a1, so the newest acceleration comes before the
// older ones.
inline void predictone(int i, const double (&a)[6][6], double* x, double* v, double* a1,
                       double* a2, const double* a3, double* p) {
  const double xi = x[i], vi = v[i], h1 = a1[i], h2 = a2[i], h3 = a3[i];
  x[i] = a[1][1] * xi + a[1][2] * vi + a[1][3] * h3 + a[1][4] * h2 + a[1][5] * h1;
  v[i] = a[2][2] * vi + a[2][3] * h3 + a[2][4] * h2 + a[2][5] * h1;
  p[i] = a[3][3] * h3 + a[3][4] * h2 + a[3][5] * h1;
  // Moves the history on by one: levels 1, 2, 3 become 2, 3, 3. The newest level keeps its old
  // value until the corrector writes it.
  a1[i] = h2;
  a2[i] = h3;
}

// Needs the p that the predictor wrote in the same step. The new a3 starts from p, not from the
// old a3: with p = 2, f = 5 and c3 = 1, d is 3 and a3 becomes 5.
inline void correctone(int i, double c1, double c2, double c3, const double* f, const double* p,
                       double* x, double* v, double* a3) {
  const double d = f[i] - p[i];
  x[i] = x[i] + c1 * d;
  v[i] = v[i] + c2 * d;
  a3[i] = p[i] + c3 * d;
}

#if defined(ZC_GEAR_AVX2)

#define ZC_AVX2 __attribute__((target("avx2")))

// The product is rounded before it is added, as in the scalar form; a fused multiply-add would
// round once and change the last bits.
ZC_AVX2 inline __m256d mul(double c, __m256d b) { return _mm256_mul_pd(_mm256_set1_pd(c), b); }

ZC_AVX2 void avx2predict(int n, const double (&a)[6][6], double* x, double* v, double* a1,
                         double* a2, const double* a3, double* p) {
  int i = 0;
  // With n = 10 the packs start at 0 and 4, and atoms 8 and 9 are left to the scalar loop below.
  for (; i + 4 <= n; i += 4) {
    const __m256d xi = _mm256_loadu_pd(x + i), vi = _mm256_loadu_pd(v + i);
    const __m256d h1 = _mm256_loadu_pd(a1 + i), h2 = _mm256_loadu_pd(a2 + i);
    const __m256d h3 = _mm256_loadu_pd(a3 + i);
    __m256d t = _mm256_add_pd(mul(a[1][1], xi), mul(a[1][2], vi));
    // The nesting adds the terms from left to right, exactly as predictone does. Regrouping them
    // would break the bitwise agreement.
    t = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(t, mul(a[1][3], h3)), mul(a[1][4], h2)),
                      mul(a[1][5], h1));
    _mm256_storeu_pd(x + i, t);
    t = _mm256_add_pd(_mm256_add_pd(_mm256_add_pd(mul(a[2][2], vi), mul(a[2][3], h3)),
                                    mul(a[2][4], h2)),
                      mul(a[2][5], h1));
    _mm256_storeu_pd(v + i, t);
    t = _mm256_add_pd(_mm256_add_pd(mul(a[3][3], h3), mul(a[3][4], h2)), mul(a[3][5], h1));
    _mm256_storeu_pd(p + i, t);
    _mm256_storeu_pd(a1 + i, h2);
    _mm256_storeu_pd(a2 + i, h3);
  }
  // Continues at the i where the packs stopped, so no atom is predicted twice; a second pass would
  // shift its history again.
  for (; i < n; ++i) predictone(i, a, x, v, a1, a2, a3, p);
}

ZC_AVX2 void avx2correct(int n, double c1, double c2, double c3, const double* f, const double* p,
                         double* x, double* v, double* a3) {
  int i = 0;
  for (; i + 4 <= n; i += 4) {
    const __m256d pi = _mm256_loadu_pd(p + i);
    const __m256d d = _mm256_sub_pd(_mm256_loadu_pd(f + i), pi);
    _mm256_storeu_pd(x + i, _mm256_add_pd(_mm256_loadu_pd(x + i), mul(c1, d)));
    _mm256_storeu_pd(v + i, _mm256_add_pd(_mm256_loadu_pd(v + i), mul(c2, d)));
    _mm256_storeu_pd(a3 + i, _mm256_add_pd(pi, mul(c3, d)));
  }
  for (; i < n; ++i) correctone(i, c1, c2, c3, f, p, x, v, a3);
}

const bool kAvx2 = __builtin_cpu_supports("avx2");

#endif

} // namespace

// Calls must alternate with gearcorrect. Two predictions in a row would put the same acceleration
// into two history levels, since a3 is only renewed by the corrector.
void gearpredict(int n, const double (&af)[6][6], double* x, double* v, double* a1, double* a2,
                 const double* a3, double* p) {
#if defined(ZC_GEAR_AVX2)
  if (kAvx2) return avx2predict(n, af, x, v, a1, a2, a3, p);
#endif
  for (int i = 0; i < n; ++i) predictone(i, af, x, v, a1, a2, a3, p);
}

void gearcorrect(int n, double c1, double c2, double c3, const double* f, const double* p,
                 double* x, double* v, double* a3) {
#if defined(ZC_GEAR_AVX2)
  if (kAvx2) return avx2correct(n, c1, c2, c3, f, p, x, v, a3);
#endif
  for (int i = 0; i < n; ++i) correctone(i, c1, c2, c3, f, p, x, v, a3);
}

} // namespace zc
