// One source (simd4.h), built twice (kernels.h): four bonds to a value, the
// last few one by one, with the same IEEE operations in the same order.
#include "bondterms.h"

#include "kernels.h"
#include "simd4.h"

namespace zc {

namespace {

using namespace simd;

inline void onebond(int b, const BondTermsIn& in, const BondTermsOut& o) {
  const double f = in.f[b], fd = in.fd[b], er = in.er[b], ea = in.ea[b];
  const double bij = in.pw[2 * b], bji = in.pw[2 * b + 1];
  const double bbar = (bji + bij) * 0.5;
  o.eb[b] = f * in.vr0 * er - bbar * (f * in.va0 * ea);
  // VA(rij) of a triplet is that of its bond.
  const double va = in.va0 * f * ea;
  o.jf[2 * b] = va * (-in.delta) * in.pw1[2 * b] * 0.5;
  o.jf[2 * b + 1] = va * (-in.delta) * in.pw1[2 * b + 1] * 0.5;
  const double vrd = in.vr0 * er * (f * (-in.lamr) + fd);
  const double vad = in.va0 * ea * (f * (-in.lama) + fd);
  o.g[b] = (vrd - bbar * vad) / in.r[b];
}

ZC_LANES void block(int nb, const BondTermsIn& in, const BondTermsOut& o) {
  const d4 vr0 = splat(in.vr0), va0 = splat(in.va0), half = splat(0.5);
  const d4 mdelta = splat(-in.delta), mlamr = splat(-in.lamr), mlama = splat(-in.lama);
  const int whole = nb - nb % 4;
  for (int b = 0; b < whole; b += 4) {
    const d4 f = load(in.f + b), fd = load(in.fd + b), er = load(in.er + b), ea = load(in.ea + b);
    // The sides of four bonds, in two values each: 2b .. 2b + 3, 2b + 4 .. 2b + 7.
    const d4 pwlo = load(in.pw + 2 * b), pwhi = load(in.pw + 2 * b + 4);
    const d4 bij = __builtin_shufflevector(pwlo, pwhi, 0, 2, 4, 6);
    const d4 bji = __builtin_shufflevector(pwlo, pwhi, 1, 3, 5, 7);
    const d4 bbar = (bji + bij) * half;
    store(o.eb + b, f * vr0 * er - bbar * (f * va0 * ea));
    const d4 va = va0 * f * ea;
    const d4 valo = __builtin_shufflevector(va, va, 0, 0, 1, 1), vahi = __builtin_shufflevector(va, va, 2, 2, 3, 3);
    store(o.jf + 2 * b, valo * mdelta * load(in.pw1 + 2 * b) * half);
    store(o.jf + 2 * b + 4, vahi * mdelta * load(in.pw1 + 2 * b + 4) * half);
    const d4 vrd = vr0 * er * (f * mlamr + fd);
    const d4 vad = va0 * ea * (f * mlama + fd);
    store(o.g + b, (vrd - bbar * vad) / load(in.r + b));
  }
  for (int b = whole; b < nb; ++b) onebond(b, in, o);
}

void baseblock(int nb, const BondTermsIn& in, const BondTermsOut& o) { block(nb, in, o); }

#if defined(ZC_AVX2_BUILD)
ZC_AVX2 void avx2block(int nb, const BondTermsIn& in, const BondTermsOut& o) {
  block(nb, in, o);
}
#endif

} // namespace

void bondterms(int nb, const BondTermsIn& in, const BondTermsOut& out) {
#if defined(ZC_AVX2_BUILD)
  if (kernelbuild() == Build::avx2) return avx2block(nb, in, out);
#endif
  baseblock(nb, in, out);
}

} // namespace zc
