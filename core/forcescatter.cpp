// The triplet-by-triplet form and, on x86-64 processors with AVX2 under GCC
// or Clang, a packed form chosen at start-up that holds the bond atoms' sums.
// Both do the same IEEE additions on each atom in the same order.
#include "forcescatter.h"

#include <cstddef>

#if defined(__x86_64__) && defined(__GNUC__)
// This one switch guards the intrinsics header, the packed functions and the run-time choice;
// without it only the plain forms are built.
#define ZC_SCATTER_AVX2 1
#include <immintrin.h>
#endif

namespace zc {

namespace {

void plainforces(const TripForces& t, double* f) {
  for (int b = 0; b < t.nb; ++b)
    for (std::size_t q = t.tfirst[b]; q < t.tfirst[b + 1]; ++q) {
      // The low bit of the side tells which bond atom is the centre. Side 3, for example, is odd,
      // so jl[b] takes J pi and il[b] takes -J pj.
      const bool odd = t.side[q] & 1;
      const int i = odd ? t.jl[b] : t.il[b], j = odd ? t.il[b] : t.jl[b], k = t.tk[q];
      const double jf = t.jf[t.side[q]];
      const double* p = t.rec + kTripRec * q;
      for (int d = 0; d < 3; ++d) {
        f[4 * i + d] += jf * p[d];
        f[4 * j + d] += -jf * p[4 + d];
        f[4 * k + d] += -jf * p[8 + d];
      }
    }
}

void plainpairs(const PairForces& p, double* f) {
  for (int b = 0; b < p.nb; ++b) {
    const double* d = p.dxyz + static_cast<std::ptrdiff_t>(p.stride) * b;
    for (int c = 0; c < 3; ++c) {
      f[4 * p.il[b] + c] += p.g[b] * d[c];
      f[4 * p.jl[b] + c] -= p.g[b] * d[c];
    }
  }
}

#if defined(ZC_SCATTER_AVX2)

// Relies on il being grouped in runs: the first atom's sum stays in ai for a whole run and is
// stored before the next run loads its own. That order matters, because an atom that was second in
// an earlier bond may begin a later run.
__attribute__((target("avx2"))) void avx2pairs(const PairForces& p, double* f) {
  const __m256d zero = _mm256_setzero_pd();
  int b = 0;
  while (b < p.nb) {
    const int i = p.il[b];
    double* fi = f + 4 * i;
    __m256d ai = _mm256_loadu_pd(fi);
    // The bonds of a run share the first atom and never have it second.
    for (; b < p.nb && p.il[b] == i; ++b) {
      const double* d = p.dxyz + static_cast<std::ptrdiff_t>(p.stride) * b;
      // Mask 8 replaces the fourth double by zero, so the unused value behind x, y, z never enters
      // the sums.
      const __m256d gd =
          _mm256_mul_pd(_mm256_set1_pd(p.g[b]), _mm256_blend_pd(_mm256_loadu_pd(d), zero, 8));
      ai = _mm256_add_pd(ai, gd);
      double* fj = f + 4 * p.jl[b];
      _mm256_storeu_pd(fj, _mm256_sub_pd(_mm256_loadu_pd(fj), gd));
    }
    _mm256_storeu_pd(fi, ai);
  }
}

// Keeps the sums of both bond atoms in registers over the bond's triplets. This holds only because
// the third atom is neither of them; otherwise its store would be overwritten by the write-back.
// Both are stored before the next bond, which may share an atom.
__attribute__((target("avx2"))) void avx2forces(const TripForces& t, double* f) {
  const __m256d sign = _mm256_set1_pd(-0.0);
  for (int b = 0; b < t.nb; ++b) {
    double* fi = f + 4 * t.il[b];
    double* fj = f + 4 * t.jl[b];
    __m256d ai = _mm256_loadu_pd(fi), aj = _mm256_loadu_pd(fj);
    for (std::size_t q = t.tfirst[b]; q < t.tfirst[b + 1]; ++q) {
      const int sd = t.side[q];
      const __m256d jf = _mm256_broadcast_sd(t.jf + sd);
      // Flipping the sign bit gives exactly the -jf of the plain form.
      const __m256d mjf = _mm256_xor_pd(jf, sign);
      const double* p = t.rec + kTripRec * q;
      const __m256d centre = _mm256_mul_pd(jf, _mm256_loadu_pd(p));
      const __m256d partner = _mm256_mul_pd(mjf, _mm256_loadu_pd(p + 4));
      const __m256d third = _mm256_mul_pd(mjf, _mm256_loadu_pd(p + 8));
      // All ones on an odd side, where jl[b] is the centre.
      const __m256d odd = _mm256_castsi256_pd(_mm256_set1_epi64x(-static_cast<long long>(sd & 1)));
      // The blend takes its second operand where the mask is set, so on an odd side atom il[b]
      // receives the partner term and jl[b] the centre term.
      ai = _mm256_add_pd(ai, _mm256_blendv_pd(centre, partner, odd));
      aj = _mm256_add_pd(aj, _mm256_blendv_pd(partner, centre, odd));
      double* fk = f + 4 * t.tk[q];
      // Written back at every triplet, since the next one may have the same third atom.
      _mm256_storeu_pd(fk, _mm256_add_pd(_mm256_loadu_pd(fk), third));
    }
    _mm256_storeu_pd(fi, ai);
    _mm256_storeu_pd(fj, aj);
  }
}

__attribute__((target("avx2"))) void avx2clear(int n, double* f) {
  for (int a = 0; a < n; ++a) _mm256_storeu_pd(f + 4 * a, _mm256_setzero_pd());
}

const bool kAvx2 = __builtin_cpu_supports("avx2");

#endif

} // namespace

// Call this before the first pairforces or tripletforces of an evaluation, as both only add to f.
// Four doubles are cleared for each atom, the spare included.
void clearforces(int n, double* f) {
#if defined(ZC_SCATTER_AVX2)
  if (kAvx2) return avx2clear(n, f);
#endif
  for (int a = 0; a < 4 * n; ++a) f[a] = 0.0;
}

void pairforces(const PairForces& p, double* f) {
#if defined(ZC_SCATTER_AVX2)
  if (kAvx2) return avx2pairs(p, f);
#endif
  plainpairs(p, f);
}

void tripletforces(const TripForces& t, double* f) {
#if defined(ZC_SCATTER_AVX2)
  if (kAvx2) return avx2forces(t, f);
#endif
  plainforces(t, f);
}

} // namespace zc
