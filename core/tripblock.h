// The angular arithmetic of bond-order triplets over a block of triplets at
// once, so that it can run four triplets to an instruction where the
// processor allows. Every value has the bits the triplet-by-triplet form
// gives; the sums over triplets stay with the caller, in order.
#pragma once

#include "angular.h"

namespace zc {

// Triplets held at once.
inline constexpr int kTripBlock = 64;

// Inputs of each triplet, centre i, partner j, third atom k: u from i to j
// with its length, inverse length and direction; v from i to k with its
// inverse length and direction, its length, and fc, fc' at that length.
struct TripIn {
  double ux[kTripBlock], uy[kTripBlock], uz[kTripBlock], ur[kTripBlock], uinv[kTripBlock];
  double uhx[kTripBlock], uhy[kTripBlock], uhz[kTripBlock];
  double vx[kTripBlock], vy[kTripBlock], vz[kTripBlock], vr[kTripBlock], vinv[kTripBlock];
  double vhx[kTripBlock], vhy[kTripBlock], vhz[kTripBlock];
  double f[kTripBlock], fd[kTripBlock];
};

// Where each triplet's results go, n entries from each pointer: fc G for
// the angular sum, the derivative vectors pi = Pij + Pik + Pc, pj = Pij,
// pk = Pik + Pc, and, if asked, the stress coefficients Qij, Qik, Qjk.
struct TripOut {
  double* fg;
  double *pix, *piy, *piz, *pjx, *pjy, *pjz, *pkx, *pky, *pkz;
  double *qij, *qik, *qjk;
};

// The first n (at most kTripBlock) triplets of in; the cosine is held to
// [-1, 1], since rounding can push a straight or folded angle past it.
void tripletblock(int n, const TripIn& in, const AngularConsts& k, bool stress, const TripOut& out);

} // namespace zc
