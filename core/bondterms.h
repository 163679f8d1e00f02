// The bond-by-bond terms of the bond-order energy and its pair force, four
// bonds to a value (simd4.h): every value has the bits of the bond-by-bond
// form. The sums over bonds stay with the caller, in order.
#pragma once

namespace zc {

// Bond b of nb: length r[b], fc and fc' f[b], fd[b], the two exponentials
// er[b] = exp(-lamR (r - Re0)) and ea[b] = exp(-lamA (r - Re0)), and for its
// sides 2b and 2b + 1 the powers pw = (1 + N)^-delta and
// pw1 = (1 + N)^(-delta - 1).
struct BondTermsIn {
  const double *r, *f, *fd, *er, *ea, *pw, *pw1;
  double vr0, va0, lamr, lama, delta;
};

// eb[b] = VR - B VA, with B the mean of the sides' pw; jf[s] = -dE/dN of
// side s; g[b] = (VR' - B VA') / r, the pair force factor.
struct BondTermsOut {
  double *eb, *jf, *g;
};

void bondterms(int nb, const BondTermsIn& in, const BondTermsOut& out);

} // namespace zc
