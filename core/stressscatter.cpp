// A record's components as two four-wide values, xx yy zz xy and yz zx with
// the two spares, each the product the component-by-component formula
// writes, in its order. The bonds' sums are one source (simd4.h), built twice
// (kernels.h). The triplets' AVX2 form is written with intrinsics: the
// compiler builds each permuted vector from scalars instead of permuting one,
// and the portable source measured 10 % slower (bench_kernels.cpp,
// BM_TripletStresses: 8.5-9.0 against 7.2-7.9 us); the other builds take the
// component-by-component loop.
#include "stressscatter.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "kernels.h"
#include "simd4.h"

namespace zc {

namespace {

using namespace simd;

// A vector (x, y, z, ..) as the two factors of the products, in the order of
// the components: (x, y, z, x) (x, y, z, y), then (y, z, x, x) (z, x, x, x).
struct Factors {
  d4 a1, b1, a2, b2;
};

ZC_LANES Factors factors(d4 v) {
  return Factors{__builtin_shufflevector(v, v, 0, 1, 2, 0), __builtin_shufflevector(v, v, 0, 1, 2, 1),
                 __builtin_shufflevector(v, v, 1, 2, 0, 0), __builtin_shufflevector(v, v, 2, 0, 0, 0)};
}

ZC_LANES void addto(double* s, d4 lo, d4 hi) {
  store(s, load(s) + lo);
  store(s + 4, load(s + 4) + hi);
}

ZC_LANES void pairs(const PairForces& p, double* s) {
  for (int b = 0; b < p.nb; ++b) {
    const Factors d = factors(load(p.dxyz + static_cast<std::ptrdiff_t>(p.stride) * b));
    const double g = p.g[b];
    const d4 lo = d.a1 * g * d.b1, hi = d.a2 * g * d.b2;
    addto(s + kStressRec * p.il[b], lo, hi);
    addto(s + kStressRec * p.jl[b], lo, hi);
  }
}

ZC_LANES void clear(int n, double* s) {
  for (int a = 0; a < 2 * n; ++a) store(s + 4 * a, d4{});
}

// The component pairs (alpha, beta) of xx yy zz xy yz zx.
constexpr int kAlpha[6] = {0, 1, 2, 0, 1, 2}, kBeta[6] = {0, 1, 2, 1, 2, 0};

// m (qa a_alpha a_beta + qb b_alpha b_beta) for every component.
inline void tripterm(double* o, double m, double qa, const double* a, double qb, const double* b) {
  // The order of the products, with m applied last to the sum, is repeated in the packed term();
  // change both together or their bits part.
  for (int c = 0; c < 6; ++c)
    o[c] = m * (qa * a[kAlpha[c]] * a[kBeta[c]] + qb * b[kAlpha[c]] * b[kBeta[c]]);
}

void triplets(const TripStress& t, double* s) {
  for (std::size_t q = 0; q < t.n; ++q) {
    const int eu = t.eu[q], ev = t.ev[q];
    const double u[3] = {t.x[eu], t.y[eu], t.z[eu]}, v[3] = {t.x[ev], t.y[ev], t.z[ev]};
    const double w[3] = {v[0] - u[0], v[1] - u[1], v[2] - u[2]};
    const double m = -t.jf[t.side[q]];
    double ci[6], cj[6], ck[6];
    tripterm(ci, m, t.qij[q], u, t.qik[q], v);
    tripterm(cj, m, t.qij[q], u, t.qjk[q], w);
    tripterm(ck, m, t.qik[q], v, t.qjk[q], w);
    for (int c = 0; c < 6; ++c) {
      s[kStressRec * t.ti[q] + c] += ci[c];
      s[kStressRec * t.tj[q] + c] += cj[c];
      s[kStressRec * t.tk[q] + c] += ck[c];
    }
  }
}

#if defined(ZC_AVX2_BUILD)
ZC_AVX2 void avx2clear(int n, double* s) { clear(n, s); }
ZC_AVX2 void avx2pairs(const PairForces& p, double* s) { pairs(p, s); }

ZC_AVX2 inline Factors factors4(__m256d v) {
  return Factors{_mm256_permute4x64_pd(v, 0x24), _mm256_permute4x64_pd(v, 0x64),
                 _mm256_permute4x64_pd(v, 0x09), _mm256_permute4x64_pd(v, 0x02)};
}

ZC_AVX2 inline void addto4(double* s, __m256d lo, __m256d hi) {
  _mm256_storeu_pd(s, _mm256_add_pd(_mm256_loadu_pd(s), lo));
  _mm256_storeu_pd(s + 4, _mm256_add_pd(_mm256_loadu_pd(s + 4), hi));
}

ZC_AVX2 inline void term(double* s, __m256d m, __m256d qa, const Factors& a, __m256d qb,
                         const Factors& b) {
  const __m256d lo = _mm256_mul_pd(m, _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(qa, a.a1), a.b1),
                                                    _mm256_mul_pd(_mm256_mul_pd(qb, b.a1), b.b1)));
  const __m256d hi = _mm256_mul_pd(m, _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(qa, a.a2), a.b2),
                                                    _mm256_mul_pd(_mm256_mul_pd(qb, b.a2), b.b2)));
  addto4(s, lo, hi);
}

ZC_AVX2 void avx2triplets(const TripStress& t, double* s) {
  const __m256d sign = _mm256_set1_pd(-0.0);
  for (std::size_t q = 0; q < t.n; ++q) {
    const int eu = t.eu[q], ev = t.ev[q];
    const __m256d u = _mm256_set_pd(0.0, t.z[eu], t.y[eu], t.x[eu]);
    const __m256d v = _mm256_set_pd(0.0, t.z[ev], t.y[ev], t.x[ev]);
    const Factors fu = factors4(u), fv = factors4(v), fw = factors4(_mm256_sub_pd(v, u));
    const __m256d m = _mm256_xor_pd(_mm256_broadcast_sd(t.jf + t.side[q]), sign);
    const __m256d qij = _mm256_broadcast_sd(t.qij + q), qik = _mm256_broadcast_sd(t.qik + q);
    const __m256d qjk = _mm256_broadcast_sd(t.qjk + q);
    term(s + kStressRec * t.ti[q], m, qij, fu, qik, fv);
    term(s + kStressRec * t.tj[q], m, qij, fu, qjk, fw);
    term(s + kStressRec * t.tk[q], m, qik, fv, qjk, fw);
  }
}

#endif

} // namespace

void clearstresses(int n, double* s) {
#if defined(ZC_AVX2_BUILD)
  if (kernelbuild() == Build::avx2) return avx2clear(n, s);
#endif
  clear(n, s);
}

void pairstresses(const PairForces& p, double* s) {
#if defined(ZC_AVX2_BUILD)
  if (kernelbuild() == Build::avx2) return avx2pairs(p, s);
#endif
  pairs(p, s);
}

void tripletstresses(const TripStress& t, double* s) {
#if defined(ZC_AVX2_BUILD)
  if (kernelbuild() == Build::avx2) return avx2triplets(t, s);
#endif
  triplets(t, s);
}

} // namespace zc
