// Guarded pair lists that spare the force routine its all-pairs searches:
// carbon pairs that may come within Rc2 (the third-atom search), and the
// Lennard-Jones candidates that may come within their cutoffs. Each list
// holds its pairs in the order the full search would visit them, so
// filtering it by the true cutoff gives that search's result entry by entry.
#pragma once

#include "mimage.h"
#include "state.h"

namespace zc {

// Reach beyond each cutoff, in angstrom. The lists are rebuilt once any atom
// has moved more than half of it since the last build.
inline constexpr double kListSkin = 0.3;

struct PairList {
  int n;
  int a[NPAIRMAX], b[NPAIRMAX]; // first atom < second atom
};

// Carbon pairs (species 1 and 2) in lexicographic order.
extern PairList Nearpairs;
// Sub-lists of the Lennard-Jones candidates (Illlj, Jlllj), in their order:
// pair code 3, and pair codes 5 and above.
extern PairList Ljcpairs, Ljcupairs;

// Count bkeep's changes of the Lennard-Jones candidate list, which the
// sub-lists follow, and of the bonded one.
extern unsigned Candidategen, Bondcandgen;
// Counts the rebuilds of Nearpairs.
extern unsigned Neargen;

// Rebuilds the lists when they may have gone stale: an atom moved more than
// half the skin (minimum image) since the last build, the atom count, a
// species, the cell or the candidate lists changed, or a coordinate is not
// finite (then the lists hold every pair the full search would test).
// Returns whether every coordinate is finite.
bool guardlists(const Cell& cl);

// Makes the next guardlists rebuild every list.
void droplists();

} // namespace zc
