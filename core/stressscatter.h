// The atomic stress of the bonds and of the bond-order triplets, added atom
// by atom in bond order, then triplet order, to packed sums: atom a's six
// components at s + 8a, in the order xx yy zz xy yz zx, and two spares.
// Four components to an instruction where the processor allows, with the
// bits of the component-by-component form.
#pragma once

#include <cstddef>

#include "forcescatter.h"

namespace zc {

inline constexpr int kStressRec = 8;

// Sets the sums of atoms 0 to n - 1 to +0.0.
void clearstresses(int n, double* s);

// For each bond of p in order, adds d g d (component by component,
// d_alpha g d_beta) to both of its atoms.
void pairstresses(const PairForces& p, double* s);

// The triplets, in order: triplet q has centre ti, partner tj, third atom tk
// (all different), the bond side side[q] (whose J is jf[side]), the vectors
// u (centre to partner) and v (centre to third atom) at entries eu[q] and
// ev[q] of (x, y, z), and the stress coefficients qij, qik, qjk.
struct TripStress {
  std::size_t n;
  const int *ti, *tj, *tk, *side, *eu, *ev;
  const double *jf, *qij, *qik, *qjk;
  const double *x, *y, *z;
};

// With m = -J and w = v - u: adds m (Qij u u + Qik v v) to the centre,
// m (Qij u u + Qjk w w) to the partner and m (Qik v v + Qjk w w) to the
// third atom.
void tripletstresses(const TripStress& t, double* s);

} // namespace zc
