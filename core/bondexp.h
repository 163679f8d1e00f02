// The two exponentials of every bond's length, exp(-lamR (r - Re0)) and
// exp(-lamA (r - Re0)), bit for bit as std::exp gives them, at a fraction of
// its cost where the C library is glibc.
//
// glibc bounds its exp's error by 0.5 + 1.11/N ulp plus its polynomial's
// error, 0.25/N ulp more without fma, N = 128 (sysdeps/ieee754/dbl-64/e_exp.c);
// "ulperr_exp: 0.509 ULP (ULP error of exp, 0.511 ULP without fma)" (e_pow.c).
// On x86-64 processors with AVX2 and FMA, each argument t is formed as the
// scalar code forms it (one rounded difference, one rounded product) and
// exp(t) as the double-double h + l of the exponential of the bond-order
// powers (bondpow.h), with t as its exact high part and zero as its low part:
// the reduction, series and table sums there keep the relative error below
// 2^-66.3 for |t| <= 128 ln 2, that is below 2^-13 ulp of h. When |l| <= 0.475
// ulp and h is not a power of two, the exact value lies within 0.476 ulp of h
// and every other double at least 0.524 ulp from it, beyond exp's 0.511 by
// more than the powers leave beyond pow's bound (0.549 against 0.54); so exp
// must return h. Every other value (about one in twenty), every t with
// |t| > 64 or not finite, and every value on other machines takes std::exp
// itself.
#pragma once

namespace zc {

// er[b] = std::exp(-lamr * (r[b] - re0)) and ea[b] = std::exp(-lama * (r[b] -
// re0)) for b < n, to the bit. Returns how many of the 2n values took std::exp.
int bondexpblock(int n, const double* r, double re0, double lamr, double lama, double* er, double* ea);

namespace bondexpdetail {

// For the tests: the double-double h + l of exp(t[p]) as the block forms it,
// and ok whether h is exp's value there without calling it. False (nothing
// written) where the four-wide form is not in use.
bool expdd(int n, const double* t, double* h, double* l, bool* ok);

} // namespace bondexpdetail

} // namespace zc
