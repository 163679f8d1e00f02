// The four-wide bond exponentials against the portable crexp, bit for bit,
// over millions of bond lengths and arguments, and their double-double
// against quadruple precision, where its error bound is stated.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "bondexp.h"
#include "crmath.h"
#include "ddexp4.h"
#include "params.h"
#include "builds.h"
#include "samebits.h"

#if defined(__GLIBC__) && defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ZC_HAVE_QUAD 1
#include <quadmath.h>
#endif

using namespace zc;

namespace {

using zctest::samenumber;

// The potential's constants in the units of a cell of length cel metres, as
// the input routine scales them.
struct Units {
  double re0, lamr, lama, rc2;
};
Units units(double cel) {
  const double beta = param::kBeta / param::kAa * cel;
  return {param::kRe0 * param::kAa / cel, std::sqrt(2.0 * param::kScc) * beta, std::sqrt(2.0 / param::kScc) * beta,
          param::kRc2 * param::kAa / cel};
}

// Arguments t: uniform over [-70, 70] (past the four-wide range, |t| <= 64),
// next to its ends, to zero and to the arguments whose exp is a power of two,
// and special values.
std::vector<double> arguments(int uniform) {
  std::mt19937_64 rng(1516);
  std::uniform_real_distribution<double> u(-70.0, 70.0);
  std::vector<double> t;
  for (int n = 0; n < uniform; ++n) t.push_back(u(rng));
  // Next to powers of two, from both sides, the spacing of doubles halves
  // there: a rounding test must not take the upper ulp for it.
  for (double c : {64.0, -64.0, 0.0, -0.0, std::log(2.0), -std::log(2.0), 44.0 * std::log(2.0), -3.0 * std::log(2.0),
                   -7.0 * std::log(2.0), 5.0 * std::log(2.0)}) {
    double up = c, down = c;
    for (int k = 0; k < 400; ++k) {
      t.push_back(up);
      t.push_back(down);
      up = std::nextafter(up, 1e9);
      down = std::nextafter(down, -1e9);
    }
  }
  // Just below 0, where exp lies just below 1, in the lower, finer spacing.
  for (int k = 1; k <= 64; ++k) t.push_back(-k * 0x1p-58);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double v : {nan, -nan, inf, -inf, 1e300, -1e300, 0x1p-1074, -0x1p-1074, 0x1p-1022, 709.8, -745.2, 1e-300})
    t.push_back(v);
  return t;
}

} // namespace

class BondExpBlock : public zctest::EachBuild {};
ZC_EACH_BUILD(BondExpBlock);

// Bond lengths from 0 to past Rc2, in the units of short and long cells,
// with the potential's constants; prints how often crexp itself ran.
TEST_P(BondExpBlock, EqualsExpOverBondLengths) {
  std::mt19937_64 rng(42);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  long long fell = 0, all = 0;
  for (double cel : {2.46e-10 * 10, 4.26e-10 * 5, 1.7e-9, 3.0e-10, 5.0e-8}) {
    const Units c = units(cel);
    std::vector<double> r(1000000);
    for (double& v : r) v = 1.1 * c.rc2 * u(rng);
    for (double v : {0.0, c.re0, std::nextafter(c.re0, 0.0), std::nextafter(c.re0, 1.0), c.rc2}) r.push_back(v);
    const int n = static_cast<int>(r.size());
    std::vector<double> er(n), ea(n);
    fell += bondexpblock(n, r.data(), c.re0, c.lamr, c.lama, er.data(), ea.data());
    all += 2 * n;
    for (int b = 0; b < n; ++b) {
      ASSERT_TRUE(samenumber(er[b], crexp(-c.lamr * (r[b] - c.re0)))) << std::hexfloat << r[b] << " " << cel;
      ASSERT_TRUE(samenumber(ea[b], crexp(-c.lama * (r[b] - c.re0)))) << std::hexfloat << r[b] << " " << cel;
    }
  }
  std::printf("crexp took %lld of %lld exponentials (%.2f %%)\n", fell, all, 100.0 * fell / all);
  // Where the four-wide form runs, about one in 250 is inherent in the 0.498
  // ulp margin; many more would mean the double-double had lost accuracy.
  double h, l, t = 0.5;
  bool ok;
  if (bondexpdetail::expdd(1, &t, &h, &l, &ok)) {
    EXPECT_LT(fell, 0.008 * all);
  }
}

// Arguments over and past the four-wide range and special ones (re0 = 0 and
// lamr = -1 make t = r, lama = 1 its negative), in blocks of every tail
// length.
TEST_P(BondExpBlock, EqualsExpOverArguments) {
  const std::vector<double> t = arguments(3000000);
  const int all = static_cast<int>(t.size());
  // Opaque to the compiler, so that the references are formed as the block
  // forms them.
  volatile double vlamr = -1.0, vlama = 1.0, vre0 = 0.0;
  const double lamr = vlamr, lama = vlama, re0 = vre0;
  // Every tail length, the special values at the end, and all.
  const int blocks[][2] = {{0, 0}, {1000, 1}, {2000, 2}, {3000, 3}, {4000, 4}, {5000, 5}, {6000, 7},
                           {all - 300, 300}, {0, all}};
  for (const auto& bl : blocks) {
    const double* s = t.data() + bl[0];
    const int n = bl[1];
    std::vector<double> e(n), em(n);
    bondexpblock(n, s, re0, lamr, lama, e.data(), em.data());
    for (int p = 0; p < n; ++p) {
      ASSERT_TRUE(samenumber(e[p], crexp(-lamr * (s[p] - re0)))) << std::hexfloat << s[p];
      ASSERT_TRUE(samenumber(em[p], crexp(-lama * (s[p] - re0)))) << std::hexfloat << s[p];
    }
  }
}

#if defined(ZC_HAVE_QUAD)

// The double-double lies within 0.001 ulp of the exact exponential, the
// bound the certainty test rests on; quadruple precision is exact enough to
// tell.
TEST(BondExp, DoubleDoubleMeetsItsErrorBound) {
  std::vector<double> t = arguments(300000);
  const int n = static_cast<int>(t.size());
  std::vector<double> h(n), l(n);
  std::unique_ptr<bool[]> ok(new bool[n]);
  if (!bondexpdetail::expdd(n, t.data(), h.data(), l.data(), ok.get()))
    GTEST_SKIP() << "the four-wide form is not in use here";
  double worst = 0.0;
  for (int p = 0; p < n; ++p) {
    if (!(std::fabs(t[p]) <= 64.0)) {
      ASSERT_FALSE(ok[p]) << std::hexfloat << t[p];
      continue;
    }
    const __float128 exact = expq(t[p]);
    const double ulp = std::nextafter(h[p], 2.0 * h[p]) - h[p];
    const double err = static_cast<double>(((__float128)h[p] + l[p] - exact) / ulp);
    if (std::fabs(err) > worst) worst = std::fabs(err);
    ASSERT_LE(std::fabs(err), 0.001) << std::hexfloat << t[p];
    ASSERT_LE(std::fabs(l[p]), 0.5 * ulp) << std::hexfloat << t[p];
    if (ok[p]) {
      ASSERT_TRUE(samenumber(h[p], crexp(t[p]))) << std::hexfloat << t[p];
    }
  }
  std::printf("worst double-double error %.2e ulp\n", worst);
}

#endif
