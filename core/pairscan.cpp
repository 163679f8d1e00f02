// The pair-by-pair form and, on x86-64 processors with AVX2 under GCC or
// Clang, a four-wide form chosen at start-up: the same separations and the
// same comparisons, so the same lists.
#include "pairscan.h"

#include "image4.h"
#include "kernels.h"

namespace zc {

namespace {

// A species outside the codes (never read from input) passes no filter.
inline bool passes(const bool* keep, int code) { return code >= 0 && code < NPCODE && keep[code]; }

inline bool within(const Cell& c, int j, int k, double reach2, bool strict) {
  double dx, dy, dz;
  separation(c, j, k, dx, dy, dz);
  const double d2 = dx * dx + dy * dy + dz * dz;
  return strict ? d2 < reach2 : d2 <= reach2;
}

// Puts pair m, noting whether it differs from what was there.
inline void put(int* oj, int* ok, int m, int j, int k, int had, bool& changed) {
  changed = changed || m >= had || oj[m] != j || ok[m] != k;
  oj[m] = j;
  ok[m] = k;
}

int scalarscan(int n, const Cell& c, const bool* keep, double reach2, bool strict, int* oj,
               int* ok, int had, bool& changed) {
  const int* spe = sim.Ispe;
  int m = 0;
  for (int j = 0; j < n - 1; ++j)
    for (int k = j + 1; k < n; ++k)
      if (passes(keep, spe[j] + spe[k]) && within(c, j, k, reach2, strict))
        put(oj, ok, m++, j, k, had, changed);
  return m;
}

#if defined(ZC_IMAGE4)

__attribute__((target("avx2"))) int avx2scan(int n, const Cell& c, const bool* keep,
                                             double reach2, bool strict, int* oj, int* ok,
                                             int had, bool& changed) {
  const State& s = sim;
  const int* spe = s.Ispe;
  const __m256d reach = _mm256_set1_pd(reach2);
  // The filter as bits, tested per lane by a shift: a code outside 0 to 63
  // shifts every bit out.
  long long bits = 0;
  for (int code = 0; code < NPCODE; ++code) bits |= static_cast<long long>(keep[code]) << code;
  const __m256i kbits = _mm256_set1_epi64x(bits), one = _mm256_set1_epi64x(1);
  int m = 0;
  for (int j = 0; j < n - 1; ++j) {
    const __m256d xj = _mm256_set1_pd(s.X[j]), yj = _mm256_set1_pd(s.Y[j]);
    const __m256d zj = _mm256_set1_pd(s.Z[j]);
    const __m256i sj = _mm256_set1_epi64x(spe[j]);
    int k = j + 1;
    for (; k + 4 <= n; k += 4) {
      const __m256i code = _mm256_add_epi64(
          sj, _mm256_cvtepi32_epi64(_mm_loadu_si128(reinterpret_cast<const __m128i*>(spe + k))));
      const __m256i kept = _mm256_cmpeq_epi64(_mm256_and_si256(_mm256_srlv_epi64(kbits, code), one), one);
      if (_mm256_testz_si256(kept, kept)) continue;
      const __m256d dx = image4(_mm256_sub_pd(_mm256_loadu_pd(s.X + k), xj), c.Lx, c.px);
      const __m256d dy = image4(_mm256_sub_pd(_mm256_loadu_pd(s.Y + k), yj), c.Ly, c.py);
      const __m256d dz = image4(_mm256_sub_pd(_mm256_loadu_pd(s.Z + k), zj), c.Lz, c.pz);
      const __m256d d2 = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), _mm256_mul_pd(dy, dy)),
                                       _mm256_mul_pd(dz, dz));
      const __m256d near =
          strict ? _mm256_cmp_pd(d2, reach, _CMP_LT_OQ) : _mm256_cmp_pd(d2, reach, _CMP_LE_OQ);
      unsigned hit = static_cast<unsigned>(
          _mm256_movemask_pd(_mm256_and_pd(near, _mm256_castsi256_pd(kept))));
      for (; hit != 0; hit &= hit - 1) put(oj, ok, m++, j, k + __builtin_ctz(hit), had, changed);
    }
    for (; k < n; ++k)
      if (passes(keep, spe[j] + spe[k]) && within(c, j, k, reach2, strict))
        put(oj, ok, m++, j, k, had, changed);
  }
  return m;
}

#endif

} // namespace

int pairscan(int n, const Cell& c, const bool* keep, double reach2, bool strict, int* oj, int* ok,
             int had, bool& changed) {
  int m;
#if defined(ZC_IMAGE4)
  if (kernelbuild() == Build::avx2)
    m = avx2scan(n, c, keep, reach2, strict, oj, ok, had, changed);
  else
#endif
    m = scalarscan(n, c, keep, reach2, strict, oj, ok, had, changed);
  changed = changed || m != had;
  return m;
}

} // namespace zc
