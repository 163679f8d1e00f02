// The angular arithmetic of bond-order triplets over a list of triplets at
// once, so that it can run four triplets to an instruction where the
// processor allows. Every value has the bits the triplet-by-triplet form
// gives; the sums over triplets stay with the caller, in order.
#pragma once

#include "angular.h"
#include "forcescatter.h"

namespace zc {

// The entries triplets draw their inputs from, one array to a field: a vector
// from a centre atom, its length, inverse length and direction, and fc, fc'
// at that length.
struct TripTable {
  const double *x, *y, *z, *r, *inv, *hx, *hy, *hz, *f, *fd;
};

// Where each triplet's results go: fc G for the angular sum (fg[q]); the
// derivative vectors pi = Pij + Pik + Pc, pj = Pij, pk = Pik + Pc, each as
// x, y, z and a zero, at rec + kTripRec q; and, if asked, the stress
// coefficients Qij, Qik, Qjk.
struct TripOut {
  double *fg, *rec;
  double *qij, *qik, *qjk;
};

// Triplet q of n, centre i, partner j, third atom k: u is entry eu[q] of t
// (i to j) and v entry ev[q] (i to k, whose fc and fc' count). The cosine is
// held to [-1, 1], since rounding can push a straight or folded angle past it.
void tripletblock(int n, const int* eu, const int* ev, const TripTable& t, const AngularConsts& k,
                  bool stress, const TripOut& out);

} // namespace zc
