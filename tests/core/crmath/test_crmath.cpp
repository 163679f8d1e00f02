// The correctly rounded functions (core/crmath.h) against MPFR: a million
// arguments over the ranges the core uses them on and the whole ranges, the
// slow path on its own, the fast paths' error bounds, arguments next to a
// rounding midpoint, exact midpoints and the special values.
// build/tests/core/crmath/crmath_check runs 10^8.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "crmath.h"
#include "mpref.h"

using namespace zcmp;

namespace {

bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); }

class CrMath : public testing::Test {
protected:
  void SetUp() override { init(); }
  void TearDown() override { zc::crdetail::slowonly = false; }
};

// Every argument of a range, against MPFR; returns how many the fast path
// decided. Where the exact value lies closer to a rounding midpoint than
// nine tenths of the fast path's bound, the fast path must not decide: a
// narrower margin than the bound fails here (or on the hard cases below).
long expectexact(const Range& r, std::uint64_t seed, int n) {
  long fast = 0;
  for (const Arg& a : r.draw(seed, n)) {
    const bool decides = fastdecides(a);
    fast += decides;
    double h, l, err;
    if (decides && fastdd(a, h, l, err)) {
      const double sp = std::nextafter(std::fabs(h), INFINITY) - std::fabs(h);
      if (std::fabs(0.5 * sp - std::fabs(l)) < 2.0 * err + 0x1p-40 * sp) {
        EXPECT_GE(midgapabs(a, false), 0.9 * err) << r.name << ": " << name(a.f) << std::hexfloat << "("
                                                   << a.x << ", " << a.y << ", " << a.n << ") decided";
      }
    }
    const double got = crvalue(a), want = reference(a);
    EXPECT_TRUE(same(got, want)) << r.name << ": " << name(a.f) << std::hexfloat << "(" << a.x << ", " << a.y
                                 << ", " << a.n << ") = " << got << ", not " << want;
    if (!same(got, want)) break;
  }
  return fast;
}

} // namespace

// 200 000 arguments of every range the core (and the stress solver) calls
// them over; the fast path decides all but one in 10^4 to 10^3 (many more
// would mean it had lost accuracy, and the step its speed).
TEST_F(CrMath, EqualToMpfrOverThePotentialsArguments) {
  constexpr int kN = 200000;
  for (const Range& r : potentialranges()) {
    const long fast = expectexact(r, 1, kN);
    std::printf("%-28s fast path decided %.4f %%\n", r.name, 100.0 * fast / kN);
    EXPECT_GT(fast, kN - kN / 500) << r.name;
  }
}

// 50 000 of each whole range: results of every size, subnormal ones, huge
// arguments of sin and cos, negative and large integer powers, exponents
// that are multiples of 2^-5.
TEST_F(CrMath, EqualToMpfrOverTheWholeRanges) {
  for (const Range& r : wideranges()) expectexact(r, 2, 50000);
}

// Every call through the slow path: the same bits, on arguments of every
// range.
TEST_F(CrMath, SlowPathAloneGivesTheSameBits) {
  std::vector<Range> all = potentialranges();
  for (const Range& r : wideranges()) all.push_back(r);
  zc::crdetail::slowonly = true;
  for (const Range& r : all) expectexact(r, 3, 3000);
}

// The double-double of each fast path lies within its stated bound of the
// exact value (the rounding test rests on it), and well within: a loss of
// accuracy shows here before it shows as a wrong result.
TEST_F(CrMath, FastPathsKeepTheirErrorBounds) {
  std::vector<Range> all = potentialranges();
  for (const Range& r : wideranges()) all.push_back(r);
  for (const Range& r : all) {
    double worst = 0.0;
    for (const Arg& a : r.draw(4, 20000)) {
      double h, l, err;
      if (!fastdd(a, h, l, err)) continue;
      const double d = ddgap(a, h, l);
      ASSERT_LE(d, err) << r.name << ": " << name(a.f) << std::hexfloat << "(" << a.x << ", " << a.y << ", "
                        << a.n << ")";
      if (err > 0 && d / err > worst) worst = d / err;
    }
    std::printf("%-28s worst error %.3g of the bound\n", r.name, worst);
    EXPECT_LT(worst, 0.25) << r.name;
  }
}

// Arguments whose exact value lies within 2^-20 of the spacing of doubles
// from a rounding midpoint (found by crmath_check --hard): closer than the
// bounds of exp, pow, sin and cos (2^-20, 2^-20 (1 + |y|) and 2^-13 of it),
// so each must go to the slow path, and come out right. A rounding test that
// took a narrower margin than its proven bound decides them. (The integer
// powers' bound, 2^-40 of it, decides theirs.)
TEST_F(CrMath, HardCasesGoToTheSlowPath) {
  const Arg hard[] = {
#include "hardcases.inc"
  };
  for (const Arg& a : hard) {
    EXPECT_LT(midgap(a), 0x1p-20) << name(a.f) << std::hexfloat << " " << a.x;
    if (a.f != Fn::Powi) {
      EXPECT_FALSE(fastdecides(a)) << name(a.f) << std::hexfloat << " " << a.x;
    }
    EXPECT_TRUE(same(crvalue(a), reference(a))) << name(a.f) << std::hexfloat << " " << a.x;
  }
}

// Powers that are exact rounding midpoints, x^n with 54 significant bits
// (x of 9 bits to the sixth, of 27 bits squared, ...), tie to even; their
// neighbours one ulp of x away do not.
TEST_F(CrMath, ExactMidpointsTieToEven) {
  int ties = 0;
  for (int n : {2, 3, 6}) {
    const int bitsx = n == 2 ? 27 : n == 3 ? 18 : 9;
    // m^n of 54 bits: m from 2^(53/n) up.
    for (long m = long(std::exp2(53.0 / n)) | 1; m < (1L << bitsx) && ties < 30 * n; m += 2) {
      const double x = std::ldexp(double(m), -bitsx + 1);
      const Arg a{Fn::Powi, x, 0, n};
      if (midgap(a) != 0.0) continue;
      ++ties;
      EXPECT_TRUE(same(crvalue(a), reference(a))) << std::hexfloat << x << " ^ " << n;
      EXPECT_FALSE(fastdecides(a)) << std::hexfloat << x << " ^ " << n;
      const Arg b{Fn::Powi, std::nextafter(x, 2.0), 0, n};
      EXPECT_TRUE(same(crvalue(b), reference(b))) << std::hexfloat << b.x << " ^ " << n;
      zc::crdetail::slowonly = true;
      EXPECT_TRUE(same(crvalue(a), reference(a))) << std::hexfloat << x << " ^ " << n;
      zc::crdetail::slowonly = false;
    }
  }
  EXPECT_GT(ties, 60);
}

// The values C gives pow, exp, log, sin, cos and acos at the special
// arguments (C11 Annex F), and the edges of overflow and underflow.
TEST_F(CrMath, SpecialValues) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    double got, want;
  };
  using namespace zc;
  const Case cases[] = {
      {crexp(0.0), 1.0},
      {crexp(-0.0), 1.0},
      {crexp(inf), inf},
      {crexp(-inf), 0.0},
      {crexp(nan), nan},
      {crexp(709.8), inf},
      {crexp(-745.2), 0.0},
      {crexp(-0x1.74910d52d3051p9), 0x1p-1074}, // just above the last half
      {crexp(0x1p-60), 1.0},
      {crexp(-0x1p-60), 1.0},
      {crpow(2.0, 0.5), std::sqrt(2.0)},
      {crpow(4.0, 0.5), 2.0},
      {crpow(nan, 0.0), 1.0},
      {crpow(1.0, nan), 1.0},
      {crpow(-1.0, inf), 1.0},
      {crpow(-1.0, -inf), 1.0},
      {crpow(0.5, inf), 0.0},
      {crpow(0.5, -inf), inf},
      {crpow(2.0, inf), inf},
      {crpow(2.0, -inf), 0.0},
      {crpow(0.0, -0.5), inf},
      {crpow(0.0, 0.5), 0.0},
      {crpow(-0.0, 3.0), -0.0},
      {crpow(-0.0, -3.0), -inf},
      {crpow(-0.0, 65.0), -0.0},
      {crpow(-0.0, -65.0), -inf},
      {crpow(-0.0, 2.0), 0.0},
      {crpow(-2.0, 3.0), -8.0},
      {crpow(-2.0, 65.0), -0x1p65},
      {crpow(-2.0, 66.0), 0x1p66},
      {crpow(-inf, 3.0), -inf},
      {crpow(-inf, -3.0), -0.0},
      {crpow(-inf, 0.5), inf},
      {crpow(-inf, -0.5), 0.0},
      {crpow(inf, -0.5), 0.0},
      {crpow(-2.0, 0.5), nan},
      {crpow(2.0, 1024.0), inf},
      {crpow(2.0, -1074.0), 0x1p-1074},
      {crpow(2.0, -1075.0), 0.0},
      {crpow(1.0 + 0x1p-52, 0x1p52), 0x1.5bf0a8b145769p1}, // e (1 - 2^-53), rounded
      {crpowi(0.0, -2), inf},
      {crpowi(-0.0, -3), -inf},
      {crpowi(-0.0, 3), -0.0},
      {crpowi(-inf, 3), -inf},
      {crpowi(-inf, -2), 0.0},
      {crpowi(-3.0, 3), -27.0},
      {crpowi(1e200, 2), inf},
      {crpowi(1e-200, 2), 0.0},
      {crpowi(3.0, -1), 1.0 / 3.0},
      {crlog(1.0), 0.0},
      {crlog(0.0), -inf},
      {crlog(-0.0), -inf},
      {crlog(-1.0), nan},
      {crlog(inf), inf},
      {crlog(nan), nan},
      {crlog(0x1p-1074), -0x1.74385446d71c3p9},
      {crsin(0.0), 0.0},
      {crsin(-0.0), -0.0},
      {crsin(0x1p-30), 0x1p-30},
      {crcos(0x1p-30), 1.0},
      {crsin(inf), nan},
      {crcos(-inf), nan},
      {crcos(nan), nan},
      {cracos(1.0), 0.0},
      {cracos(-1.0), 0x1.921fb54442d18p1},
      {cracos(0.0), 0x1.921fb54442d18p0},
      {cracos(-0.0), 0x1.921fb54442d18p0},
      {cracos(0x1p-60), 0x1.921fb54442d18p0},
      {cracos(1.5), nan},
      {cracos(nan), nan},
      {crcos(1.5707963705062866), -0x1.777a5cf72ceccp-25}, // the cutoff's midpoint, single pi
  };
  for (std::size_t k = 0; k < std::size(cases); ++k)
    EXPECT_TRUE(same(cases[k].got, cases[k].want)) << "case " << k << std::hexfloat << ": " << cases[k].got << " "
                                                   << cases[k].want;
}
