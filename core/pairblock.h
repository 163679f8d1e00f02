// Block kernels over pair lists: the separations of many pairs at once, and
// their lengths and directions, four pairs to an instruction where the
// processor allows, with the bits the pair-by-pair forms give.
#pragma once

#include "mimage.h"

namespace zc {

// The vectors from atom a[p] to atom b[p] and their squared lengths, for
// p < n, bit for bit as separation (mimage.h) and dx dx + dy dy + dz dz.
void separations(int n, const int* a, const int* b, const Cell& c, double* dx, double* dy,
                 double* dz, double* r2);

// r = sqrt(r2), inv = 1 / r and the direction (dx / r, dy / r, dz / r) of
// each of n vectors.
void unitvectors(int n, const double* dx, const double* dy, const double* dz, const double* r2,
                 double* r, double* inv, double* ux, double* uy, double* uz);

} // namespace zc
