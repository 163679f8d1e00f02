/*
 * Compares zc's cr functions with MPFR. Generators turn a seed and a count into arguments, the
 * same ones for the same seed, and the two range tables pair them with labels. For each argument,
 * crvalue gives the result under test and reference the correctly rounded double; fastdd and
 * fastdecides look into the fast path, while ddgap and midgap measure against a 400-bit value. The
 * functions share MPFR's exponent range as hidden state: init narrows it to that of doubles, which
 * reference relies on, and Wide lifts it for the 400-bit work.
 */
#include "mpref.h"

#include <mpfr.h>

#include <bit>
#include <cmath>
#include <random>

#include "crmath.h"
#include "params.h"

namespace zcmp {

namespace {

// The exact value to 400 bits, in the full exponent range.
void exact(const Arg& a, mpfr_t v) {
  mpfr_t x, y;
  // 64 bits hold the 53 of a double, so the conversion adds no error. The precision of the result
  // is whatever the caller gave v.
  mpfr_init2(x, 64);
  mpfr_init2(y, 64);
  mpfr_set_d(x, a.x, MPFR_RNDN);
  mpfr_set_d(y, a.y, MPFR_RNDN);
  switch (a.f) {
  case Fn::Exp: mpfr_exp(v, x, MPFR_RNDN); break;
  case Fn::Log: mpfr_log(v, x, MPFR_RNDN); break;
  case Fn::Pow: mpfr_pow(v, x, y, MPFR_RNDN); break;
  case Fn::Powi: mpfr_pow_si(v, x, a.n, MPFR_RNDN); break;
  case Fn::Sin: mpfr_sin(v, x, MPFR_RNDN); break;
  case Fn::Cos: mpfr_cos(v, x, MPFR_RNDN); break;
  case Fn::Acos: mpfr_acos(v, x, MPFR_RNDN); break;
  }
  mpfr_clear(x);
  mpfr_clear(y);
}

// Scope guard for MPFR's exponent range. The member initialisers save the current limits before
// the constructor body widens them, and the destructor puts them back on every return, so a later
// reference still rounds in the range init set.
struct Wide {
  mpfr_exp_t emin = mpfr_get_emin(), emax = mpfr_get_emax();
  Wide() {
    mpfr_set_emin(mpfr_get_emin_min());
    mpfr_set_emax(mpfr_get_emax_max());
  }
  ~Wide() {
    mpfr_set_emin(emin);
    mpfr_set_emax(emax);
  }
};

const double kDelta = zc::param::kDelta;

// Uniform in the logarithm, so each decade is equally likely: from 1e-5 to 20, as many draws fall
// in 1e-5 to 1e-4 as in 1 to 10. lo must be above zero.
double logu(std::mt19937_64& g, double lo, double hi) {
  std::uniform_real_distribution<double> u(std::log(lo), std::log(hi));
  return std::exp(u(g));
}

std::vector<Arg> bondexp(std::uint64_t seed, int n) {
  // -lam (r - Re0) over bond lengths from 0 to 1.1 Rc2, lam = lamR, lamA.
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const double beta = zc::param::kBeta, re0 = zc::param::kRe0, rc2 = zc::param::kRc2;
  const double lams[] = {std::sqrt(2.0 * zc::param::kScc) * beta, std::sqrt(2.0 / zc::param::kScc) * beta};
  std::vector<Arg> v;
  for (int i = 0; i < n; ++i) v.push_back({Fn::Exp, -lams[i & 1] * (1.1 * rc2 * u(g) - re0), 0, 0});
  return v;
}

std::vector<Arg> bondpow(std::uint64_t seed, int n) {
  // (1 + N)^-delta and ^(-delta - 1), N over [0, 64] and spread to 1e6.
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(0.0, 64.0);
  std::vector<Arg> v;
  for (int i = 0; i < n; ++i) {
    // Bit 1 of i picks the spread and bit 0 the exponent, so four successive i cover all four
    // pairings.
    const double s = (i & 2) ? u(g) : logu(g, 1e-12, 1e6);
    v.push_back({Fn::Pow, 1.0 + s, (i & 1) ? -kDelta - 1.0 : -kDelta, 0});
  }
  return v;
}

std::vector<Arg> sixth(std::uint64_t seed, int n) {
  // r^6 and r^12 of scaled distances: cells of 1 A to 1 um.
  std::mt19937_64 g(seed);
  std::vector<Arg> v;
  for (int i = 0; i < n; ++i) v.push_back({Fn::Powi, logu(g, 1e-5, 20.0), 0, (i & 1) ? 12 : 6});
  return v;
}

std::vector<Arg> cutoff(std::uint64_t seed, int n) {
  // cos and sin of pi (r - R1) / (R2 - R1), both pi's.
  std::mt19937_64 g(seed);
  // The upper end is pi rounded to single precision, slightly above the double's pi, so one
  // interval covers both.
  std::uniform_real_distribution<double> u(0.0, 3.1415927410125732);
  std::vector<Arg> v;
  for (int i = 0; i < n; ++i) v.push_back({(i & 1) ? Fn::Sin : Fn::Cos, u(g), 0, 0});
  return v;
}

std::vector<Arg> stressacos(std::uint64_t seed, int n) {
  // acos of the stress solver's cosine, anywhere in [-1, 1], and next to its
  // ends (nearly equal principal stresses).
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<Arg> v;
  for (int i = 0; i < n; ++i) {
    double c = u(g);
    // The distance from 1 is a factor in [0.5, 1] times 2^-k, k from 0 to 52. At its smallest it
    // is 2^-53, the spacing of doubles just below 1, so c comes right up to an end without
    // reaching it.
    if (i % 4 == 1) c = (c < 0 ? -1.0 : 1.0) * (1.0 - std::ldexp(0.5 + 0.5 * std::fabs(u(g)), -int(g() % 53)));
    v.push_back({Fn::Acos, c, 0, 0});
  }
  return v;
}

std::vector<Arg> wideexp(std::uint64_t seed, int n) {
  std::mt19937_64 g(seed);
  // The ends lie just past the points where exp rounds to zero (about -745.1) and overflows (about
  // 709.8), so both outcomes are drawn too.
  std::uniform_real_distribution<double> u(-746.0, 710.0);
  std::vector<Arg> v;
  for (int i = 0; i < n; ++i) {
    const double t = (i & 1) ? u(g) : ((i & 2) ? 1 : -1) * logu(g, 1e-20, 1.0);
    v.push_back({Fn::Exp, t, 0, 0});
  }
  return v;
}

std::vector<Arg> widelog(std::uint64_t seed, int n) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<Arg> v;
  for (int i = 0; i < n; ++i) {
    double x;
    switch (i % 3) {
    // Exponents run from -1074 to 1023, from the smallest subnormal to the top binade.
    case 0: x = std::ldexp(1.0 + u(g), int(g() % 2098) - 1074); break;
    case 1: x = 1.0 + std::ldexp(u(g) - 0.5, -int(g() % 52)); break; // near 1
    default: x = 1e-300 * u(g) * 1e-10; break;                         // subnormal
    }
    v.push_back({Fn::Log, x, 0, 0});
  }
  return v;
}

std::vector<Arg> widepow(std::uint64_t seed, int n) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<Arg> v;
  for (int i = 0; i < n; ++i) {
    const double x = std::ldexp(1.0 + 0.5 * (u(g) + 1.0), int(g() % 2097) - 1074);
    double y;
    switch (i % 4) {
    case 0: y = 3.0 * u(g); break;
    // Makes x^y = 2^(700 u) whatever x is: for x = 1024, log2 is 10, y reaches 70 and the result
    // 2^700.
    case 1: y = 700.0 / std::log2(x) * u(g); break;               // results of every size
    case 2: y = std::ldexp(u(g), int(g() % 40)); break;            // large exponents
    default: y = std::ldexp(std::nearbyint(64.0 * u(g)), -5); break; // multiples of 2^-5
    }
    // Exponents of up to 2^39 need a base close to 1, or nearly every result would overflow or
    // vanish; this case therefore replaces x.
    v.push_back({Fn::Pow, (i % 4 == 2) ? 1.0 + std::ldexp(u(g), -int(g() % 50)) : x, y, 0});
  }
  return v;
}

std::vector<Arg> widepowi(std::uint64_t seed, int n) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<Arg> v;
  for (int i = 0; i < n; ++i) {
    const int k = int(g() % 129) - 64;
    // For even i the factor is about 2e-210, so powers of 2 and above underflow and those of -2
    // and below overflow. Odd i keeps moderate bases of either sign.
    const double x = std::ldexp(u(g), int(g() % 60) - 30) * ((i & 1) ? 1.0 : 1e-300 * 0x1p300);
    // Every eighth draw takes a base of almost any size with a power from -2 to 2, so that n = 0
    // and n = 1 meet extreme bases as well.
    v.push_back({Fn::Powi, (i % 8 == 0) ? std::ldexp(1.0 + u(g), int(g() % 2000) - 1000) : x, 0,
                 (i % 8 == 0) ? int(g() % 5) - 2 : k});
  }
  return v;
}

std::vector<Arg> widesincos(std::uint64_t seed, int n) {
  std::mt19937_64 g(seed);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  std::vector<Arg> v;
  for (int i = 0; i < n; ++i) {
    // The scale goes up to 2^1029, past the largest double, so some draws are infinite and give
    // NaN.
    const double x = (i & 2) ? 10.0 * u(g) : std::ldexp(u(g), int(g() % 1060) - 30);
    v.push_back({(i & 1) ? Fn::Sin : Fn::Cos, x, 0, 0});
  }
  return v;
}

} // namespace

void init() {
  // MPFR's significands lie in [0.5, 1), so its exponents are one above the usual ones: the
  // smallest subnormal 2^-1074 is 0.5 * 2^-1073, and the largest double lies just below 2^1024.
  // Call it in each thread that uses reference.
  mpfr_set_emin(-1073);
  mpfr_set_emax(1024);
}

const char* name(Fn f) {
  switch (f) {
  case Fn::Exp: return "exp";
  case Fn::Log: return "log";
  case Fn::Pow: return "pow";
  case Fn::Powi: return "powi";
  case Fn::Sin: return "sin";
  case Fn::Cos: return "cos";
  case Fn::Acos: return "acos";
  }
  return "?";
}

double crvalue(const Arg& a) {
  switch (a.f) {
  case Fn::Exp: return zc::crexp(a.x);
  case Fn::Log: return zc::crlog(a.x);
  case Fn::Pow: return zc::crpow(a.x, a.y);
  case Fn::Powi: return zc::crpowi(a.x, a.n);
  case Fn::Sin: return zc::crsin(a.x);
  case Fn::Cos: return zc::crcos(a.x);
  case Fn::Acos: return zc::cracos(a.x);
  }
  return 0.0;
}

double reference(const Arg& a) {
  mpfr_t x, y, r;
  mpfr_init2(x, 53);
  mpfr_init2(y, 53);
  mpfr_init2(r, 53);
  mpfr_set_d(x, a.x, MPFR_RNDN);
  mpfr_set_d(y, a.y, MPFR_RNDN);
  int t = 0;
  switch (a.f) {
  case Fn::Exp: t = mpfr_exp(r, x, MPFR_RNDN); break;
  case Fn::Log: t = mpfr_log(r, x, MPFR_RNDN); break;
  case Fn::Pow: t = mpfr_pow(r, x, y, MPFR_RNDN); break;
  case Fn::Powi: t = mpfr_pow_si(r, x, a.n, MPFR_RNDN); break;
  case Fn::Sin: t = mpfr_sin(r, x, MPFR_RNDN); break;
  case Fn::Cos: t = mpfr_cos(r, x, MPFR_RNDN); break;
  case Fn::Acos: t = mpfr_acos(r, x, MPFR_RNDN); break;
  }
  // t tells on which side of the exact value r was rounded. mpfr_subnormalize needs it to round a
  // subnormal result to its fewer bits as if once from the exact value; without it, 53-bit
  // rounding followed by a second one could be off.
  t = mpfr_check_range(r, t, MPFR_RNDN);
  mpfr_subnormalize(r, t, MPFR_RNDN);
  const double d = mpfr_get_d(r, MPFR_RNDN);
  mpfr_clear(x);
  mpfr_clear(y);
  mpfr_clear(r);
  return d;
}

// Absolute error of the double-double h + l. The sum is formed at 400 bits because adding in
// double would lose l.
double ddgap(const Arg& a, double h, double l) {
  Wide w;
  mpfr_t v, s;
  mpfr_init2(v, 400);
  mpfr_init2(s, 400);
  exact(a, v);
  mpfr_set_d(s, h, MPFR_RNDN);
  mpfr_add_d(s, s, l, MPFR_RNDN);
  mpfr_sub(s, s, v, MPFR_RNDN);
  const double d = std::fabs(mpfr_get_d(s, MPFR_RNDN));
  mpfr_clear(v);
  mpfr_clear(s);
  return d;
}

double midgap(const Arg& a) { return midgapabs(a, true); }

double midgapabs(const Arg& a, bool relative) {
  const double r = reference(a);
  if (!std::isfinite(r) || r == 0.0 || std::fabs(r) < 0x1p-1022) return relative ? 1.0 : INFINITY;
  Wide w;
  mpfr_t v, m;
  mpfr_init2(v, 400);
  mpfr_init2(m, 400);
  exact(a, v);
  const int side = mpfr_cmp_d(v, r);
  // The result is exactly a double, so both neighbouring midpoints are half a spacing off.
  if (side == 0) {
    mpfr_clear(v);
    mpfr_clear(m);
    return relative ? 0.5 : INFINITY;
  }
  // The neighbour on the exact value's side sets the spacing, which matters at a power of two,
  // where doubles below are twice as dense.
  const double nb = std::nextafter(r, side > 0 ? INFINITY : -INFINITY);
  const double sp = std::fabs(nb - r);
  mpfr_set_d(m, r, MPFR_RNDN);
  mpfr_add_d(m, m, 0.5 * (nb - r), MPFR_RNDN);
  mpfr_sub(m, v, m, MPFR_RNDN);
  if (relative) mpfr_div_d(m, m, sp, MPFR_RNDN);
  const double g = std::fabs(mpfr_get_d(m, MPFR_RNDN));
  mpfr_clear(v);
  mpfr_clear(m);
  return g;
}

// Gives the fast path's double-double and its absolute error bound, or false for arguments handled
// otherwise; h, l and err count only on true. The range tests are written as !(...) so that NaN is
// turned away too.
bool fastdd(const Arg& a, double& h, double& l, double& err) {
  using namespace zc::crdetail;
  int q = 0;
  switch (a.f) {
  case Fn::Exp:
    if (!(a.x >= -707.0 && a.x <= 709.0) || std::fabs(a.x) < 0x1p-54) return false;
    expdd(a.x, 0.0, h, l, q);
    err = 0x1p-72 * h;
    break;
  case Fn::Log:
    if (!(a.x > 0) || !std::isfinite(a.x) || !(std::bit_cast<std::uint64_t>(a.x) >> 52)) return false;
    lndd(a.x, h, l);
    err = 0x1p-74;
    break;
  case Fn::Pow:
    if (!(a.x > 0) || !std::isfinite(a.x) || a.x == 1.0 || isint(a.y) || !powdd(a.x, a.y, h, l, q)) return false;
    err = 0x1p-72 * (1.0 + std::fabs(a.y)) * h;
    break;
  case Fn::Powi:
    if (!(a.x > 0) || !std::isfinite(a.x) || a.n == 0 || a.n == 1 || a.n > 64 || a.n < -64 || !powidd(a.x, a.n, h, l)) return false;
    err = 0x1p-92 * h;
    break;
  case Fn::Sin:
  case Fn::Cos:
    if (!(std::fabs(a.x) <= 0x1p20) || std::fabs(a.x) < 0x1p-26) return false;
    sincosdd(a.x, a.f == Fn::Cos, h, l, err);
    break;
  case Fn::Acos: {
    double phi;
    if (!(std::fabs(a.x) < 1.0) || a.x == 0.0) return false;
    acosdd(a.x, h, l, phi);
    err = 0x1p-64 * h;
    break;
  }
  }
  // exp and pow return their power of two apart in q; for the others q is still 0 and the scaling
  // changes nothing.
  h = std::ldexp(h, q);
  l = std::ldexp(l, q);
  err = std::ldexp(err, q);
  return true;
}

bool fastdecides(const Arg& a) {
  using namespace zc::crdetail;
  double out;
  switch (a.f) {
  case Fn::Exp: return std::fabs(a.x) >= 0x1p-54 && fastexp(a.x, out);
  case Fn::Log: {
    // crlog's fast path, which has no function of its own.
    double h, l;
    // A zero exponent field means a subnormal, which is left out, as is 1, whose logarithm is
    // exactly zero.
    if (!(a.x > 0) || !std::isfinite(a.x) || !(std::bit_cast<std::uint64_t>(a.x) >> 52) || a.x == 1.0) return false;
    lndd(a.x, h, l);
    return decided(h, l, 0x1p-73, out);
  }
  case Fn::Pow: return a.x > 0 && std::isfinite(a.x) && a.x != 1.0 && !isint(a.y) && fastpow(a.x, a.y, out);
  case Fn::Powi: return a.n != 0 && a.n != 1 && a.n <= 64 && a.n >= -64 && fastpowi(a.x, a.n, out);
  case Fn::Sin: return std::fabs(a.x) >= 0x1p-26 && fastsincos(a.x, 0, out);
  case Fn::Cos: return std::fabs(a.x) >= 0x1p-27 && fastsincos(a.x, 1, out);
  case Fn::Acos: return fastacos(a.x, out);
  }
  return false;
}

const std::vector<Range>& potentialranges() {
  static const std::vector<Range> r = {
      {"exp of the bond lengths", bondexp},
      {"pow of the bond orders", bondpow},
      {"sixth and twelfth powers", sixth},
      {"cos and sin of the cutoff", cutoff},
      {"acos of the stress solver", stressacos},
  };
  return r;
}

// acos has no entry here because stressacos already draws from its whole domain.
const std::vector<Range>& wideranges() {
  static const std::vector<Range> r = {
      {"exp, every result", wideexp},
      {"log, every size", widelog},
      {"pow, every size", widepow},
      {"integer powers", widepowi},
      {"cos and sin, every size", widesincos},
  };
  return r;
}

} // namespace zcmp
