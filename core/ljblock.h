// The arithmetic of the carbon Lennard-Jones pairs over a block of pairs at
// once, apart from the fixed-order sums, so that it can run four pairs to an
// instruction where the processor allows. Every value has the bits that
// ljqfast, ljenergy and ljrdedr (lj.h) give pair by pair.
#pragma once

namespace zc {

// For n pairs at squared distances r2[p]: the energy en[p] = ljenergy(q, a, b)
// and the force factor g[p] = (1/r) ((1/r) ljrdedr(q, a, b)), with r the
// square root of r2[p] and q = ljqfast(r).
void ljcarbonblock(int n, const double* r2, double a, double b, double* en, double* g);

} // namespace zc
