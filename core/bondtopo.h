// The bonds and bond-order triplets of the force routine, as indices into a
// table of near entries. They follow from which guarded carbon pairs are
// within Rc2 and from the candidate list alone, so they are kept from call to
// call while neither changes (the common case), and only the values of the
// entries are worked out again.
#pragma once

#include <cstddef>
#include <vector>

#include "mimage.h"
#include "state.h"

namespace zc {

// Room for every entry: guarded pair p of n gives entry p, from its first atom
// to its second, and entry n + p, the exact negation; a bond that only the
// direct test finds (non-finite coordinates) takes two entries from 2n on,
// at most one per candidate.
inline constexpr int kNearEntries = 4 * NPAIRMAX;

// The near entries, one array to a field: vector, squared length, length,
// inverse length, direction, and fc, fc' at that length. The force routine
// fills neither the squared length nor the direction of the reversed entries
// n + p (it keeps the directions as lines of its own).
struct NearTab {
  double x[kNearEntries], y[kNearEntries], z[kNearEntries], r2[kNearEntries];
  double r[kNearEntries], inv[kNearEntries];
  double hx[kNearEntries], hy[kNearEntries], hz[kNearEntries];
  double f[kNearEntries], fd[kNearEntries];
};

// Bond b joins il[b] < jl[b]; its sides are 2b (from il[b]) and 2b + 1, with
// entries e[2b] and e[2b + 1]. Triplet q has centre ti, partner tj, third atom
// tk, the side of its bond, and the entries eu (centre to partner) and ev
// (centre to third atom); the triplets run by bond, and within a bond by
// third atom, centre il before centre jl. The third atom is never il or jl.
struct BondTopo {
  int nb;
  int il[NPAIRMAX], jl[NPAIRMAX];
  int e[2 * NPAIRMAX];
  std::size_t tfirst[NPAIRMAX + 1]; // the triplets of bond b: tfirst[b] to tfirst[b + 1]
  std::size_t ntrip;
  std::vector<int> ti, tj, tk, side, eu, ev;
};

// The topology for the current call. near[p] tells whether guarded pair p of
// Nearpairs is within Rc2; its forward entry is filled in t. Kept from the
// last call when Nearpairs, the candidate lists and near[] are unchanged and
// every coordinate is finite; otherwise built again, bonds in candidate
// order: a near candidate, or with non-finite coordinates one that passes
// the direct test (whose entries it adds to t).
const BondTopo& bondtopology(const Cell& cl, const unsigned char* near, bool finite, double rc2sq,
                             NearTab& t);

} // namespace zc
