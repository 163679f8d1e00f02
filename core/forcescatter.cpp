// One source (simd4.h), built twice (kernels.h), an atom's x, y, z and spare
// in one value: the same IEEE operations on each atom in the same order as
// the triplet-by-triplet form.
#include "forcescatter.h"

#include <cstddef>

#include "kernels.h"
#include "simd4.h"

namespace zc {

namespace {

using namespace simd;

// All ones on an odd side, where jl[b] is the centre; a load is cheaper than
// spreading the side's bit.
alignas(32) constexpr m4 kOdd[2] = {m4{0, 0, 0, 0}, m4{-1, -1, -1, -1}};

ZC_LANES void pairs(const PairForces& p, double* f) {
  const m4 xyz = m4{-1, -1, -1, 0};
  int b = 0;
  while (b < p.nb) {
    const int i = p.il[b];
    double* fi = f + 4 * i;
    d4 ai = load(fi);
    // The bonds of a run share the first atom and never have it second.
    for (; b < p.nb && p.il[b] == i; ++b) {
      const d4 d = load(p.dxyz + static_cast<std::ptrdiff_t>(p.stride) * b);
      const d4 gd = splat(p.g[b]) * pick(xyz, d4{}, d);
      ai += gd;
      double* fj = f + 4 * p.jl[b];
      store(fj, load(fj) - gd);
    }
    store(fi, ai);
  }
}

ZC_LANES void forces(const TripForces& t, double* f) {
  // The fields as locals: the stores to f would otherwise make the compiler
  // read them again for every triplet.
  const int *tk = t.tk, *side = t.side, *eu = t.eu, *ev = t.ev;
  const double *jfs = t.jf, *cs = t.c, *aijs = t.aij, *aiks = t.aik, *acs = t.ac, *dir = t.dir;
  for (int b = 0; b < t.nb; ++b) {
    double* fi = f + 4 * t.il[b];
    double* fj = f + 4 * t.jl[b];
    d4 ai = load(fi), aj = load(fj);
    const std::size_t end = t.tfirst[b + 1];
    for (std::size_t q = t.tfirst[b]; q < end; ++q) {
      const int sd = side[q];
      const d4 jf = splat(jfs[sd]), mjf = -jf;
      const d4 u = load(dir + 4 * eu[q]), v = load(dir + 4 * ev[q]);
      const d4 c = splat(cs[q]);
      const d4 pij = splat(aijs[q]) * (v - c * u);
      const d4 pik = splat(aiks[q]) * (u - c * v);
      const d4 pc = splat(acs[q]) * v;
      const d4 centre = jf * (pij + pik + pc);
      const d4 partner = mjf * pij;
      const d4 third = mjf * (pik + pc);
      const m4 odd = kOdd[sd & 1];
      ai += pick(odd, centre, partner);
      aj += pick(odd, partner, centre);
      double* fk = f + 4 * tk[q];
      store(fk, load(fk) + third);
    }
    store(fi, ai);
    store(fj, aj);
  }
}

ZC_LANES void clear(int n, double* f) {
  for (int a = 0; a < n; ++a) store(f + 4 * a, d4{});
}

void baseclear(int n, double* f) { clear(n, f); }
void basepairs(const PairForces& p, double* f) { pairs(p, f); }
void baseforces(const TripForces& t, double* f) { forces(t, f); }

#if defined(ZC_AVX2_BUILD)
ZC_AVX2 void avx2clear(int n, double* f) { clear(n, f); }
ZC_AVX2 void avx2pairs(const PairForces& p, double* f) { pairs(p, f); }
ZC_AVX2 void avx2forces(const TripForces& t, double* f) { forces(t, f); }
#endif

} // namespace

void clearforces(int n, double* f) {
#if defined(ZC_AVX2_BUILD)
  if (kernelbuild() == Build::avx2) return avx2clear(n, f);
#endif
  baseclear(n, f);
}

void pairforces(const PairForces& p, double* f) {
#if defined(ZC_AVX2_BUILD)
  if (kernelbuild() == Build::avx2) return avx2pairs(p, f);
#endif
  basepairs(p, f);
}

void tripletforces(const TripForces& t, double* f) {
#if defined(ZC_AVX2_BUILD)
  if (kernelbuild() == Build::avx2) return avx2forces(t, f);
#endif
  baseforces(t, f);
}

} // namespace zc
