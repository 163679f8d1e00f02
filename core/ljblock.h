// The Lennard-Jones pairs of a sub-list, a block at a time: the selection
// within the cutoff and the pair values, four pairs to an instruction where
// the processor allows, then the fixed-order sums. Every value has the bits
// that the pair-by-pair forms give (separation, ljqfast, ljenergy, ljrdedr,
// cuswitch, cuswitchd and the pair stress dα g dβ), and every sum takes its
// terms in list order.
#pragma once

#include "mimage.h"
#include "state.h"

namespace zc {

inline constexpr int kLjBlock = 128; // pairs of the sub-list per block

// One line per atom: x, y, z and a fourth value (0 for positions; for the
// sums, the force and Epi).
using Line = double[4];
// The stress of an atom: xx, yy, zz, xy, yz, zx and two unused places.
using StressLine = double[8];

// The pairs of a block within the cutoff, in list order: atoms, vector, the
// energy the sum takes, the line (fx, fy, fz, Epi) added to the first atom,
// the line whose force the second atom loses and whose energy it gains (the
// first's, unless two is set), and when the stress is asked for each pair's
// stress line. Room for a vector past the last.
struct LjKept {
  static constexpr int kRoom = kLjBlock + 4;
  int n;
  bool two;
  int i[kRoom], j[kRoom];
  double dx[kRoom], dy[kRoom], dz[kRoom], r2[kRoom];
  double en[kRoom];
  alignas(32) Line add[kRoom];
  alignas(32) Line sub[kRoom];
  alignas(32) StressLine str[kRoom];
};

// The carbon term: the pairs p < n (n <= kLjBlock) from atom a[p] to atom
// b[p], positions pos[atom], not farther than sqrt(rcsq) (a NaN distance is
// kept), with their values for the coefficients alj, blj of pair code 3:
// en = ljenergy, g = (1/r) ((1/r) ljrdedr), add = (g d, en / 2).
void ljcarbonpairs(int n, const int* a, const int* b, const Line* pos, const Cell& c,
                   double rcsq, double alj, double blj, bool stress, LjKept& out);

// The copper term's constants of a pair of species si, sj (first, second
// atom): alj, blj, 6 alj, 12 blj of their pair code and the mass factors
// of both atoms, in one line that four-wide forms load whole.
struct CuPair {
  double a, b, a6, b12, mi, mj, unused[2];
};

// What the copper term needs besides the pairs.
struct CuTerm {
  const int* spe;                   // species of each atom
  double alj[NPCODE], blj[NPCODE];  // by pair code
  double mass[NSPE];                // Tmas[1] / Tmas[species]
  double facrx, runit, aa, x0, slope; // x0 = Rcljccul Runit / AA, slope = Runit / AA Facrx
  alignas(64) CuPair pair[NSPE][NSPE]; // by species, from cupairs
};

// The per-species-pair lines of t from its tables, once before its pairs.
void cupairs(CuTerm& t);

// The copper term: the pairs within sqrt(rcusq) and not beyond sqrt(rcsq),
// switched off by cuswitch: en = S E, g = (1/r) (slope S' E + S r dE/dr (1/r)),
// add = (mi g d, S E / 2), sub = (mj g d, S E / 2).
void ljcopperpairs(int n, const int* a, const int* b, const Line* pos, const Cell& c,
                   double rcsq, double rcusq, const CuTerm& t, bool stress, LjKept& out);

// The positions of the atoms as lines, and each atom's Epi into the spare
// place of its line of running sums (whose force the caller has set); then
// the sums back to the state (force and Epi; the stress when str is given).
void ljlines(const State& s, Line* pos, Line* acc);
void ljunlines(State& s, const Line* acc, const StressLine* str);

// The first atom's lines, held while the list stays on that atom.
struct LjHold {
  int atom; // -1 when none is held
  alignas(32) Line v;
  alignas(32) StressLine s;
};

// Adds the kept pairs to the lines acc[atom] in order, their stress lines to
// both atoms' sacc (when sacc is given; the pairs must carry them) and their
// energies to sum; returns the sum. Call ljrelease after the last block.
double ljsums(const LjKept& k, double sum, Line* acc, StressLine* sacc, LjHold& hold);
void ljrelease(Line* acc, StressLine* sacc, LjHold& hold);

} // namespace zc
