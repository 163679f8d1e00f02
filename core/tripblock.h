// The angular arithmetic of bond-order triplets over a list of triplets at
// once, four triplets to a value. Every value has the bits the
// triplet-by-triplet form gives; the sums over triplets stay with the caller,
// in order.
#pragma once

#include "angular.h"

namespace zc {

// The entries triplets draw their inputs from: a vector from a centre atom
// and its length as a line (x, y, z, r at pos + 4e, which four triplets read
// as four loads), then one array to a field, the inverse length and fc, fc'
// at that length.
struct TripTable {
  const double *pos, *inv, *f, *fd;
};

// Where each triplet's results go: fc G for the angular sum (fg[q]); the
// cosine c and the factors aij = -fc G' / rij, aik = -fc G' / rik and
// ac = -G fc', from which Pij = aij (v^ - c u^), Pik = aik (u^ - c v^) and
// Pc = ac v^ follow (forcescatter.h); and, if asked, the stress coefficients
// Qij, Qik, Qjk.
struct TripOut {
  double *fg;
  double *c, *aij, *aik, *ac;
  double *qij, *qik, *qjk;
};

// Triplet q of n, centre i, partner j, third atom k: u is entry eu[q] of t
// (i to j) and v entry ev[q] (i to k, whose fc and fc' count). The cosine is
// held to [-1, 1], since rounding can push a straight or folded angle past it.
void tripletblock(int n, const int* eu, const int* ev, const TripTable& t, const AngularConsts& k,
                  bool stress, const TripOut& out);

} // namespace zc
