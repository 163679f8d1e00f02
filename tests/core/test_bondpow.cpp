// The four-wide bond-order powers against the portable crpow, bit for bit,
// over millions of arguments; their double-double against quadruple
// precision, where its error bound is stated; and their tables against
// quadruple-precision values.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "bondpow.h"
#include "crmath.h"
#include "params.h"
#include "builds.h"
#include "samebits.h"

#if defined(__GLIBC__) && defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define ZC_HAVE_QUAD 1
#include <quadmath.h>

#include "bondpowtab.h"
#endif

using namespace zc;

namespace {

using zctest::samenumber;

#if defined(ZC_HAVE_QUAD)
__float128 Q(double v) { return v; }
#endif

const double kYa = -param::kDelta, kYb = -param::kDelta - 1.0;

// Angular sums s (the powers take 1 + s): uniform over [1, 64] and spread
// logarithmically up to 1e6, exactly 1, next to powers of two, and below 1.
std::vector<double> sums(int uniform, int spread) {
  std::mt19937_64 rng(1515);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> s;
  for (int n = 0; n < uniform; ++n) s.push_back(63.0 * u(rng));
  for (int n = 0; n < spread; ++n) s.push_back(std::exp(u(rng) * std::log(1e6)) - 1.0);
  s.push_back(0.0);
  s.push_back(-0.0);
  for (int e = 0; e < 62; ++e) {
    double up = std::ldexp(1.0, e), down = up;
    for (int k = 0; k < 4; ++k) {
      s.push_back(up - 1.0);
      s.push_back(down - 1.0);
      up = std::nextafter(up, 2 * up);
      down = std::nextafter(down, 0.0);
    }
  }
  for (int n = 0; n < 1000; ++n) s.push_back(-u(rng));
  // Powers next to a power of two, from both sides: there the spacing of
  // doubles halves, and a rounding test must not take the upper ulp for it.
  for (double y : {param::kDelta, param::kDelta + 1.0})
    for (int k = 1; k <= 48; ++k) {
      double up = std::exp2(k / y), down = up;
      for (int m = 0; m < 100; ++m) {
        s.push_back(up - 1.0);
        s.push_back(down - 1.0);
        up = std::nextafter(up, 1e9);
        down = std::nextafter(down, 0.0);
      }
    }
  return s;
}

} // namespace

class BondPowBlock : public zctest::EachBuild {};
ZC_EACH_BUILD(BondPowBlock);

// Both exponents the potential uses, and out-of-range and special
// arguments, which must take crpow itself; prints how often it ran.
TEST_P(BondPowBlock, EqualsPowBitForBit) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> s = sums(4000000, 2000000);
  const std::size_t typical = s.size();
  for (double v : {nan, -nan, inf, -inf, -1.0, -2.0, -1.0 + 0x1p-70, 0x1p64, 0x1p64 - 1.0, 0x1p70, 1e300,
                   -0x1p-53, 0x1p-60})
    s.push_back(v);
  const int n = static_cast<int>(s.size());
  std::vector<double> a(n), b(n);
  const int fell = bondpowblock(n, s.data(), kYa, kYb, a.data(), b.data());
  // The portable form too, which runs here only when asked for.
  std::vector<double> pa(n), pb(n);
  bondpowdetail::plain(n, s.data(), kYa, kYb, pa.data(), pb.data());
  for (int p = 0; p < n; ++p) {
    const double x = 1.0 + s[p];
    ASSERT_TRUE(samenumber(a[p], crpow(x, kYa))) << std::hexfloat << x << " " << a[p];
    ASSERT_TRUE(samenumber(b[p], crpow(x, kYb))) << std::hexfloat << x << " " << b[p];
    ASSERT_TRUE(samenumber(pa[p], a[p])) << std::hexfloat << x << " " << pa[p];
    ASSERT_TRUE(samenumber(pb[p], b[p])) << std::hexfloat << x << " " << pb[p];
  }
  std::printf("crpow took %d of %d powers (%.2f %%)\n", fell, 2 * n, 100.0 * fell / (2.0 * n));
  // Where the four-wide form runs, about one in 250 is inherent in the 0.498
  // ulp margin; many more would mean the double-double had lost accuracy.
  double x1 = 2.0, h1[2], l1[2];
  bool ok1[2];
  if (bondpowdetail::powdd(1, &x1, kYa, kYb, h1, l1, ok1)) {
    EXPECT_LT(fell, 0.008 * 2.0 * typical);
  }

  // Short blocks (every tail length), other exponents one apart (the second
  // power from the first) and not, and exponents beyond the proven range.
  const double ys[][2] = {{kYa, kYb}, {0.3, -0.7}, {0.0, -2.0}, {2.0, 0.5}, {-1.0, 1.0}, {-2.5, kYa}, {kYb, 3.0}};
  for (const auto& y : ys) {
    for (int m = 0; m < 9; ++m) {
      std::vector<double> t(s.begin() + 1000 * m, s.begin() + 1000 * m + m);
      if (m == 8) t.assign(s.begin(), s.begin() + 200000);
      const int k = static_cast<int>(t.size());
      std::vector<double> ta(k), tb(k);
      bondpowblock(k, t.data(), y[0], y[1], ta.data(), tb.data());
      for (int p = 0; p < k; ++p) {
        ASSERT_TRUE(samenumber(ta[p], crpow(1.0 + t[p], y[0]))) << 1.0 + t[p] << " ^ " << y[0];
        ASSERT_TRUE(samenumber(tb[p], crpow(1.0 + t[p], y[1]))) << 1.0 + t[p] << " ^ " << y[1];
      }
    }
  }

  // Exponents so far beyond it that y ln x passes the reach of the
  // exponential's scaling (overflow and underflow), over the spread sums and
  // a sum whose power -61 the ratio, unchecked, rounds twice among the
  // subnormals.
  std::vector<double> far(s.begin() + typical - 3000, s.begin() + typical + 13);
  far.push_back(0x1.b0bbac18c2032p+16);
  const int k = static_cast<int>(far.size());
  for (const auto& y : {std::array<double, 2>{60.0, 59.0}, {-60.0, -61.0}, {75.5, -90.0}}) {
    std::vector<double> fa(k), fb(k);
    bondpowblock(k, far.data(), y[0], y[1], fa.data(), fb.data());
    for (int p = 0; p < k; ++p) {
      ASSERT_TRUE(samenumber(fa[p], crpow(1.0 + far[p], y[0]))) << 1.0 + far[p] << " ^ " << y[0];
      ASSERT_TRUE(samenumber(fb[p], crpow(1.0 + far[p], y[1]))) << 1.0 + far[p] << " ^ " << y[1];
    }
  }
}

#if defined(ZC_HAVE_QUAD)

// The double-double lies within 0.001 ulp of the exact power, the bound the
// certainty test rests on; quadruple precision is exact enough to tell.
TEST(BondPow, DoubleDoubleMeetsItsErrorBound) {
  std::vector<double> x;
  for (double s : sums(100000, 50000)) x.push_back(1.0 + s);
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-64.0, 64.0);
  for (int n = 0; n < 30000; ++n) x.push_back(std::exp2(u(rng)));
  const int n = static_cast<int>(x.size());
  std::vector<double> h(2 * n), l(2 * n);
  std::unique_ptr<bool[]> ok(new bool[2 * n]);
  // The potential's pair (the second from the first), and two apart.
  const double ys[][2] = {{kYa, kYb}, {2.0, -2.0}, {0.3, -0.7}};
  for (const auto& y : ys) {
    if (!bondpowdetail::powdd(n, x.data(), y[0], y[1], h.data(), l.data(), ok.get()))
      GTEST_SKIP() << "the four-wide form is not in use here";
    double worst[2] = {0.0, 0.0};
    for (int p = 0; p < 2 * n; ++p) {
      const double xp = x[p / 2], yp = y[p % 2];
      if (!(xp >= 0x1p-64 && xp < 0x1p64)) continue;
      const __float128 exact = powq(xp, yp);
      const double ulp = std::nextafter(h[p], 2.0 * h[p]) - h[p];
      const double err = static_cast<double>(((__float128)h[p] + l[p] - exact) / ulp);
      if (std::fabs(err) > worst[p % 2]) worst[p % 2] = std::fabs(err);
      ASSERT_LE(std::fabs(err), 0.001) << std::hexfloat << xp << " ^ " << yp;
      ASSERT_LE(std::fabs(l[p]), 0.5 * ulp) << std::hexfloat << xp << " ^ " << yp;
      if (ok[p]) {
        ASSERT_TRUE(samenumber(h[p], crpow(xp, yp))) << std::hexfloat << xp << " ^ " << yp;
      }
    }
    std::printf("y %.5f, %.5f: worst double-double errors %.2e, %.2e ulp\n", y[0], y[1], worst[0], worst[1]);
  }
}

// Every table entry has the form and the accuracy the bound assumes.
TEST(BondPow, TablesHoldTheirValues) {
  using namespace bondpowtab;
  // The low part of a double-double rounded to nearest.
  auto nearest = [](double hi, double lo, __float128 v, __float128 slack) {
    const double ulp = std::nextafter(std::fabs(lo), 1.0) - std::fabs(lo);
    return fabsq((__float128)hi + lo - v) <= 0.5 * (__float128)ulp + slack;
  };
  const __float128 ln2 = logq(2);
  EXPECT_EQ(std::ldexp(kLn2Hi, 45), std::nearbyint(std::ldexp(kLn2Hi, 45)));
  EXPECT_TRUE(nearest(kLn2Hi, kLn2Lo, ln2, Q(0x1p-112)));
  EXPECT_TRUE(nearest(kStepHi, kStepLo, ln2 / 256, Q(0x1p-120)));
  EXPECT_EQ(kStepHi, static_cast<double>(ln2 / 256));
  EXPECT_EQ(kInvStep, static_cast<double>(256 / ln2));
  EXPECT_EQ(kLog[0][0], 1.0);
  for (int i = 0; i < 256; ++i) {
    const double c = kLog[i][0], hi = kLog[i][1], lo = kLog[i][2];
    EXPECT_EQ(std::ldexp(c, 9), std::nearbyint(std::ldexp(c, 9))) << i;
    EXPECT_EQ(std::ldexp(hi, 45), std::nearbyint(std::ldexp(hi, 45))) << i;
    for (double m : {1.0 + i / 256.0, 1.0 + (i + 1) / 256.0})
      EXPECT_LE(fabsq((__float128)m * c - 1), Q(0x1p-8)) << i;
    const __float128 v = -logq(c);
    EXPECT_LT(fabsq((__float128)hi - v), Q(0x1p-45)) << i;
    EXPECT_TRUE(nearest(hi, lo, v, Q(0x1p-112))) << i;
    const __float128 e = exp2q((__float128)i / 256);
    EXPECT_EQ(kExp[i][0], static_cast<double>(e)) << i;
    EXPECT_TRUE(nearest(kExp[i][0], kExp[i][1], e, Q(0x1p-111))) << i;
  }
}

#endif
