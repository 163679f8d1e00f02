// The four-wide exponentials (bondexp.h), chosen at start-up, and the
// portable correctly rounded ones everywhere else.
#include "bondexp.h"

#include "crmath.h"
#include "kernels.h"

#if defined(__x86_64__) && defined(__GNUC__) && !defined(_WIN32)
#define ZC_BONDEXP_AVX2 1
#include <immintrin.h>

#include <limits>

#include "ddexp4.h"
#endif

namespace zc {

namespace {

void plainblock(int n, const double* r, double re0, double lamr, double lama, double* er, double* ea) {
  for (int b = 0; b < n; ++b) {
    er[b] = crexp(-lamr * (r[b] - re0));
    ea[b] = crexp(-lama * (r[b] - re0));
  }
}

#if defined(ZC_BONDEXP_AVX2)

using namespace dd4;

// exp(t) = h + l scaled, for the lanes with |t| <= 64; the others get a NaN
// low part, which fails the certainty test.
ZC_DD4 void expt4(__m256d t, __m256d& h, __m256d& l) {
  const __m256d inreach = _mm256_cmp_pd(_mm256_andnot_pd(_mm256_set1_pd(-0.0), t), _mm256_set1_pd(64.0), _CMP_LE_OQ);
  const __m256d tl = _mm256_blendv_pd(_mm256_set1_pd(std::numeric_limits<double>::quiet_NaN()), _mm256_setzero_pd(), inreach);
  __m256d scale;
  expdd4(t, tl, h, l, scale);
  h = _mm256_mul_pd(h, scale);
  l = _mm256_mul_pd(l, scale);
}

// Both exponentials of four lengths; the masks of their uncertain lanes
// among those of live.
ZC_DD4 void bond4(__m256d r, __m256d re0, __m256d mlamr, __m256d mlama, int live, double* er, double* ea,
                   int& ur, int& ua) {
  const __m256d d = _mm256_sub_pd(r, re0);
  __m256d h, l;
  expt4(_mm256_mul_pd(mlamr, d), h, l);
  _mm256_storeu_pd(er, h);
  ur = ~_mm256_movemask_pd(certain4(h, l)) & live;
  expt4(_mm256_mul_pd(mlama, d), h, l);
  _mm256_storeu_pd(ea, h);
  ua = ~_mm256_movemask_pd(certain4(h, l)) & live;
}

// Chunks of bonds, the uncertain values taken from crexp at the end of
// each, so that the wide loop runs without a branch on them.
constexpr int kChunk = 256;

__attribute__((target("avx2,fma"))) int avx2block(int n, const double* r, double re0, double lamr, double lama,
                                                   double* er, double* ea) {
  const __m256d vre0 = _mm256_set1_pd(re0), mlamr = _mm256_set1_pd(-lamr), mlama = _mm256_set1_pd(-lama);
  int fr[kChunk + 4], fa[kChunk + 4];
  int fell = 0;
  for (int c = 0; c < n; c += kChunk) {
    const int w = n - c < kChunk ? n - c : kChunk;
    int nr = 0, na = 0, ur, ua, p = 0;
    for (; p + 4 <= w; p += 4) {
      bond4(_mm256_loadu_pd(r + c + p), vre0, mlamr, mlama, 0xf, er + c + p, ea + c + p, ur, ua);
      nr = listlanes(ur, p, fr, nr);
      na = listlanes(ua, p, fa, na);
    }
    if (p < w) {
      alignas(32) double rt[4] = {re0, re0, re0, re0}, et[4], at[4];
      for (int q = p; q < w; ++q) rt[q - p] = r[c + q];
      bond4(_mm256_load_pd(rt), vre0, mlamr, mlama, (1 << (w - p)) - 1, et, at, ur, ua);
      for (int q = p; q < w; ++q) {
        er[c + q] = et[q - p];
        ea[c + q] = at[q - p];
      }
      nr = listlanes(ur, p, fr, nr);
      na = listlanes(ua, p, fa, na);
    }
    // The scalar code then runs without the penalty some processors charge
    // for wide registers left dirty.
    _mm256_zeroupper();
    for (int f = 0; f < nr; ++f) er[c + fr[f]] = crexp(-lamr * (r[c + fr[f]] - re0));
    for (int f = 0; f < na; ++f) ea[c + fa[f]] = crexp(-lama * (r[c + fa[f]] - re0));
    fell += nr + na;
  }
  return fell;
}

__attribute__((target("avx2,fma"))) void ddblock4(int n, const double* t, double* h, double* l, bool* ok) {
  for (int p = 0; p < n; p += 4) {
    alignas(32) double tt[4] = {0.0, 0.0, 0.0, 0.0}, ht[4], lt[4];
    for (int q = p; q < n && q < p + 4; ++q) tt[q - p] = t[q];
    __m256d vh, vl;
    expt4(_mm256_load_pd(tt), vh, vl);
    const int sure = _mm256_movemask_pd(certain4(vh, vl));
    _mm256_store_pd(ht, vh);
    _mm256_store_pd(lt, vl);
    for (int q = p; q < n && q < p + 4; ++q) {
      h[q] = ht[q - p];
      l[q] = lt[q - p];
      ok[q] = (sure >> (q - p)) & 1;
    }
  }
}

#endif

} // namespace

int bondexpblock(int n, const double* r, double re0, double lamr, double lama, double* er, double* ea) {
#if defined(ZC_BONDEXP_AVX2)
  if (kernelbuild() == Build::avx2) return avx2block(n, r, re0, lamr, lama, er, ea);
#endif
  plainblock(n, r, re0, lamr, lama, er, ea);
  return 2 * n;
}

namespace bondexpdetail {

bool expdd(int n, const double* t, double* h, double* l, bool* ok) {
#if defined(ZC_BONDEXP_AVX2)
  if (kernelbuild() != Build::avx2) return false;
  ddblock4(n, t, h, l, ok);
  return true;
#else
  (void)n, (void)t, (void)h, (void)l, (void)ok;
  return false;
#endif
}

} // namespace bondexpdetail

} // namespace zc
