// Lennard-Jones 12-6 pair pieces in scaled units. a and b are the scaled
// coefficients Alj[n] and Blj[n]; q = 1/r^6 as ljq gives it.
#pragma once

#include "crmath.h"
#include "pow6.h"

namespace zc {

inline double ljq(double r) { return 1.0 / crpowi(r, 6); }
// The same bits as ljq, faster (pow6.h).
inline double ljqfast(double r) { return 1.0 / pow6(r); }

// b/r^12 - a/r^6. The copper form -a q + q (q b) rounds to the same bits.
inline double ljenergy(double q, double a, double b) { return q * (q * b) - q * a; }

// r dE/dr, in the grouping q*(6a) - (q*q)*(12b).
inline double ljrdedr(double q, double a, double b) { return q * (6.0 * a) - (q * q) * (12.0 * b); }

} // namespace zc
