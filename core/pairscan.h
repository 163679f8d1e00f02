// The all-pairs search that builds the candidate lists, four second atoms to
// an instruction where the processor allows, with the answers of the
// pair-by-pair search.
#pragma once

#include "mimage.h"

namespace zc {

// Writes to (oj, ok), in lexicographic order, every pair of atoms j < k < n
// whose pair code Ispe[j] + Ispe[k] has keep set (keep holds NPCODE flags)
// and whose squared minimum-image distance is below reach2 (strict) or at
// most reach2 (not strict); returns their count. Sets changed when the list
// differs from the one of length had that the arrays held.
int pairscan(int n, const Cell& c, const bool* keep, double reach2, bool strict, int* oj, int* ok,
             int had, bool& changed);

} // namespace zc
