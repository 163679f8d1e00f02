// The bond-order powers crpow(1 + n, y) of a block of bond sides (crmath.h:
// correctly rounded), bit for bit, at a fraction of their cost on x86-64
// processors with AVX2 and FMA. There x^y is formed four at a time as a
// double-double h + l (h the double nearest to h + l) whose distance from
// the exact value is at most E = 0.001 ulp of h, within what the rounding
// test of nearest.h needs. Every value that test refuses (about one in 250), and every value on other machines, takes
// crpow itself.
//
// The double-double, for 2^-64 <= x < 2^64 and |y| <= 2 (u = 2^-53; the
// figures are printed by tools/bondpow-tables.py, which writes the tables):
//  - x = 2^e m, ln x = e ln2 + ln(1/c) + ln(1 + r) with c the table entry of
//    m's top eight bits, a multiple of 2^-9; r = m c - 1 is a multiple of
//    2^-61 with |r| <= 2^-8, so the fused m c - 1 is exact. e ln2hi + ln(1/c)hi
//    is exact (both multiples of 2^-45, below 2^51 of them); two exact sums
//    add r and the exact -r^2/2. Errors: the Taylor series to r^7,
//    2^-66.99; the tables' low parts and e ln2lo, below 2^-93; the rounded
//    low sum, r^3 q and the coefficients, below 2^-74.
//  - t = y ln x: the exact product of the high parts plus y times the low part,
//    rounded once (below 2^-76); so |t - y ln x| <= 2 2^-66.98 + 2^-76.
//  - t = k ln2/256 + r*, k the nearest integer to t 256/ln2: the fused
//    t - k stephi is exact (a multiple of 2^-62 below 2^52.5 of them), and
//    |r*| <= 0.0013539. exp(r*) by its Taylor series to r*^5 (error
//    2^-66.66 relative) with 1 + rh summed exactly against 2^(j/256)hi; the
//    remaining sums and the table's low part stay below 2^-69 relative.
// The relative error is then below 2^-64.5, and x^y / ulp(h) < 2^53, so
// E < 2^-11.5 ulp, under the 0.001 used.
//  - When yb = ya - 1 + d with |d| <= 2^-50 (as -delta - 1.0 is to -delta),
//    x^yb = x^ya / x x^d comes from the double-double of x^ya: the rounded
//    quotient q, its exact remainder by the fused q x - h, the low part over
//    x, and x^d = 1 + d ln x to 2^-89; below 2^-88 added.
#pragma once

namespace zc {

// a[p] = crpow(1.0 + s[p], ya) and b[p] = crpow(1.0 + s[p], yb) for p < n,
// to the bit. Returns how many of the 2n values took crpow.
int bondpowblock(int n, const double* s, double ya, double yb, double* a, double* b);

namespace bondpowdetail {

// For the tests: the portable form, which machines without AVX2 and FMA run.
void plain(int n, const double* s, double ya, double yb, double* a, double* b);

// For the tests: the double-doubles h + l of x[p]^ya at 2p and of x[p]^yb at
// 2p + 1, as the block forms them, and ok whether h is taken for the value
// without calling crpow. False (nothing written) where the four-wide form is not
// in use or an exponent lies outside its range.
bool powdd(int n, const double* x, double ya, double yb, double* h, double* l, bool* ok);

} // namespace bondpowdetail

} // namespace zc
