// The two exponentials of every bond's length, crexp(-lamR (r - Re0)) and
// crexp(-lamA (r - Re0)) (crmath.h: correctly rounded), bit for bit, at a
// fraction of their cost on x86-64 processors with AVX2 and FMA. There each
// argument t is formed as the scalar code forms it (one rounded difference,
// one rounded product) and exp(t) as the double-double h + l of the
// exponential of the bond-order powers (bondpow.h), with t as its exact high
// part and zero as its low part: the reduction, series and table sums there
// keep the relative error below 2^-66.3 for |t| <= 128 ln 2, that is below
// 2^-13 ulp of h, within what the rounding test of nearest.h needs. Every
// value that test refuses (about one in 250), every t with |t| > 64 or not finite,
// and every value on other machines takes crexp itself.
#pragma once

namespace zc {

// er[b] = crexp(-lamr * (r[b] - re0)) and ea[b] = crexp(-lama * (r[b] - re0))
// for b < n, to the bit. Returns how many of the 2n values took crexp.
int bondexpblock(int n, const double* r, double re0, double lamr, double lama, double* er, double* ea);

namespace bondexpdetail {

// For the tests: the double-double h + l of exp(t[p]) as the block forms it,
// and ok whether h is taken for the value without calling crexp. False (nothing
// written) where the four-wide form is not in use.
bool expdd(int n, const double* t, double* h, double* l, bool* ok);

} // namespace bondexpdetail

} // namespace zc
