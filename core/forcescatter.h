// The bond-order forces of the triplets, added atom by atom in triplet
// order. Every triplet of a bond acts on both bond atoms, so their sums are
// held over the bond's triplets, each atom's x, y, z in one value: the same
// additions in the same order, with the bits of the triplet-by-triplet form.
#pragma once

#include <cstddef>

namespace zc {

// The triplets of nb bonds: bond b joins il[b] and jl[b], its triplets run
// from tfirst[b] to tfirst[b + 1]; triplet q has the third atom tk[q], the
// bond side side[q] (even: centre il[b], partner jl[b]; odd: the reverse),
// the entries eu[q] (centre to partner) and ev[q] (centre to third atom),
// and the scalars of tripblock.h: the cosine c[q] and the factors aij[q],
// aik[q], ac[q]; the third atom is never il[b] or jl[b]. Entry e's direction
// is at dir + 4e (x, y, z and a spare, which is multiplied but not used). jf
// holds J of each bond side.
struct TripForces {
  int nb;
  const int *il, *jl;
  const std::size_t* tfirst;
  const int *tk, *side, *eu, *ev;
  const double *jf, *c, *aij, *aik, *ac, *dir;
};

// Sets the sums of atoms 0 to n - 1 of f (as below) to +0.0, with stores as
// wide as the packed additions' loads, so that those loads can take the
// values straight from the stores.
void clearforces(int n, double* f);

// Adds, triplet by triplet, J pi to the centre, -J pj to the partner and
// -J pk to the third atom, to f (atom a at f + 4a: x, y, z and a spare),
// where, with u^ and v^ the directions of the triplet's two entries,
// Pij = aij (v^ - c u^), Pik = aik (u^ - c v^), Pc = ac v^, and
// pi = Pij + Pik + Pc, pj = Pij, pk = Pik + Pc.
void tripletforces(const TripForces& t, double* f);

// The pair forces of nb bonds: bond b joins il[b] and jl[b], with the
// vector d (x, y, z at dxyz + stride b, and one more double that is read
// but not used) from il[b] to jl[b] and the factor g[b]. Adds g d to il[b]
// and subtracts it from jl[b], bond by bond, to f (as above); an atom's sum
// is held over the bonds it begins.
struct PairForces {
  int nb;
  const int *il, *jl;
  const double *g, *dxyz;
  int stride;
};

void pairforces(const PairForces& p, double* f);

} // namespace zc
