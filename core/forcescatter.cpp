// One source for every processor (tripsimd.h), an atom's x, y, z and spare
// in one value: the same IEEE operations on each atom in the same order as
// the triplet-by-triplet form.
#include "forcescatter.h"

#include <cstddef>

#include "tripsimd.h"

namespace zc {

namespace {

using namespace tripsimd;

// All ones on an odd side, where jl[b] is the centre; a load is cheaper than
// spreading the side's bit.
alignas(32) constexpr M4 kOdd[2] = {M4{0, 0, 0, 0}, M4{-1, -1, -1, -1}};

[[gnu::always_inline]] inline void pairs(const PairForces& p, double* f) {
  const M4 xyz = M4{-1, -1, -1, 0};
  int b = 0;
  while (b < p.nb) {
    const int i = p.il[b];
    double* fi = f + 4 * i;
    V4 ai = load(fi);
    // The bonds of a run share the first atom and never have it second.
    for (; b < p.nb && p.il[b] == i; ++b) {
      const V4 d = load(p.dxyz + static_cast<std::ptrdiff_t>(p.stride) * b);
      const V4 gd = splat(p.g[b]) * pick(xyz, V4{}, d);
      ai += gd;
      double* fj = f + 4 * p.jl[b];
      store(fj, load(fj) - gd);
    }
    store(fi, ai);
  }
}

[[gnu::always_inline]] inline void forces(const TripForces& t, double* f) {
  // The fields as locals: the stores to f would otherwise make the compiler
  // read them again for every triplet.
  const int *tk = t.tk, *side = t.side, *eu = t.eu, *ev = t.ev;
  const double *jfs = t.jf, *cs = t.c, *aijs = t.aij, *aiks = t.aik, *acs = t.ac, *dir = t.dir;
  for (int b = 0; b < t.nb; ++b) {
    double* fi = f + 4 * t.il[b];
    double* fj = f + 4 * t.jl[b];
    V4 ai = load(fi), aj = load(fj);
    const std::size_t end = t.tfirst[b + 1];
    for (std::size_t q = t.tfirst[b]; q < end; ++q) {
      const int sd = side[q];
      const V4 jf = splat(jfs[sd]), mjf = -jf;
      const V4 u = load(dir + 4 * eu[q]), v = load(dir + 4 * ev[q]);
      const V4 c = splat(cs[q]);
      const V4 pij = splat(aijs[q]) * (v - c * u);
      const V4 pik = splat(aiks[q]) * (u - c * v);
      const V4 pc = splat(acs[q]) * v;
      const V4 centre = jf * (pij + pik + pc);
      const V4 partner = mjf * pij;
      const V4 third = mjf * (pik + pc);
      const M4 odd = kOdd[sd & 1];
      ai += pick(odd, centre, partner);
      aj += pick(odd, partner, centre);
      double* fk = f + 4 * tk[q];
      store(fk, load(fk) + third);
    }
    store(fi, ai);
    store(fj, aj);
  }
}

[[gnu::always_inline]] inline void clear(int n, double* f) {
  for (int a = 0; a < n; ++a) store(f + 4 * a, V4{});
}

void baseclear(int n, double* f) { clear(n, f); }
void basepairs(const PairForces& p, double* f) { pairs(p, f); }
void baseforces(const TripForces& t, double* f) { forces(t, f); }

#if defined(ZC_TRIPSIMD_X86)
ZC_TRIPSIMD_AVX2 void avx2clear(int n, double* f) { clear(n, f); }
ZC_TRIPSIMD_AVX2 void avx2pairs(const PairForces& p, double* f) { pairs(p, f); }
ZC_TRIPSIMD_AVX2 void avx2forces(const TripForces& t, double* f) { forces(t, f); }

const bool kAvx2 = __builtin_cpu_supports("avx2");
#endif

} // namespace

void clearforces(int n, double* f) {
#if defined(ZC_TRIPSIMD_X86)
  if (kAvx2) return avx2clear(n, f);
#endif
  baseclear(n, f);
}

void pairforces(const PairForces& p, double* f) {
#if defined(ZC_TRIPSIMD_X86)
  if (kAvx2) return avx2pairs(p, f);
#endif
  basepairs(p, f);
}

void tripletforces(const TripForces& t, double* f) {
#if defined(ZC_TRIPSIMD_X86)
  if (kAvx2) return avx2forces(t, f);
#endif
  baseforces(t, f);
}

} // namespace zc
