// The Lennard-Jones block kernels against the pair-by-pair forms they
// replace: every value and every ordered sum must agree to the bit, on
// whichever form the processor runs (four-wide where it can), over inputs
// that reach every branch: block lengths not a multiple of four, distances
// at the cutoffs and across half an edge, every piece of the copper switch,
// NaN; and the four-wide sixth power against pow wherever it claims certainty.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "cutoff.h"
#include "lj.h"
#include "ljblock.h"
#include "mimage.h"
#include "pow6x4.h"
#include "builds.h"
#include "pow6ends.h"
#include "samebits.h"

using namespace zc;

namespace {

using zctest::samebits;

// f(start, n) over consecutive blocks of a list of total pairs, of lengths
// that reach every tail of the four-wide forms, up to a full block.
template <class F> void overblocks(int total, F f) {
  const int lengths[] = {1, 2, 3, 4, 5, 7, 8, 9, 31, 64, 127, kLjBlock};
  for (int e = 0, start = 0; start + lengths[e % 12] <= total; start += lengths[e++ % 12])
    f(start, lengths[e % 12]);
}

// The vector from atom i to atom j, as separation gives it, and its square.
struct Sep {
  double dx, dy, dz, r2;
};

Sep sep(const std::vector<Line>& pos, const Cell& c, int i, int j) {
  const double dx = mimage(pos[j][0] - pos[i][0], c.Lx, c.px);
  const double dy = mimage(pos[j][1] - pos[i][1], c.Ly, c.py);
  const double dz = mimage(pos[j][2] - pos[i][2], c.Lz, c.pz);
  return Sep{dx, dy, dz, dx * dx + dy * dy + dz * dz};
}

// The stress line of a pair against dα g dβ.
bool samestress(const double* t, const Sep& d, double g) {
  return samebits(t[0], d.dx * g * d.dx) && samebits(t[1], d.dy * g * d.dy) &&
         samebits(t[2], d.dz * g * d.dz) && samebits(t[3], d.dx * g * d.dy) &&
         samebits(t[4], d.dy * g * d.dz) && samebits(t[5], d.dz * g * d.dx);
}

} // namespace

class LjPairBlock : public zctest::EachBuild {};
ZC_EACH_BUILD(LjPairBlock);

// The carbon Lennard-Jones selection and values against the pair-by-pair
// form with the C library's pow: pairs across half an edge, exactly at the
// cutoff, just past it, at a NaN or infinite distance, and lists of every
// length up to a block (the four-wide form's tails).
TEST_P(LjPairBlock, KeptPairsAndValuesMatchThePairByPairForm) {
  std::mt19937_64 rng(15);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  const int atoms = 60;
  std::vector<Line> pos(atoms);
  for (int i = 0; i < atoms; ++i) {
    pos[i][0] = u(rng);
    pos[i][1] = 0.8 * u(rng);
    pos[i][2] = 0.6 * u(rng);
    pos[i][3] = 0.0;
  }
  const double rc = 0.3, rcsq = rc * rc;
  // Exactly at the cutoff, and one ulp past it.
  pos[0][0] = pos[0][1] = pos[0][2] = 0.0;
  pos[1][0] = rc, pos[1][1] = pos[1][2] = 0.0;
  pos[2][0] = std::nextafter(rc, 1.0), pos[2][1] = pos[2][2] = 0.0;
  pos[3][0] = -0.5, pos[4][0] = 0.0, pos[4][1] = pos[3][1], pos[4][2] = pos[3][2];
  pos[5][1] = std::numeric_limits<double>::quiet_NaN();
  pos[6][2] = std::numeric_limits<double>::infinity();
  std::vector<int> ia, ib;
  for (int i = 0; i < atoms; ++i)
    for (int j = i + 1; j < atoms; ++j) ia.push_back(i), ib.push_back(j);
  const double alj = 3.1e-9, blj = 2.7e-15;
  static LjKept k;
  int checked = 0;
  for (bool periodic : {true, false}) {
    const bool stress = periodic;
    const Cell c{1.0, 0.8, 0.6, periodic, true, !periodic};
    overblocks(static_cast<int>(ia.size()), [&](int start, int n) {
      ljcarbonpairs(n, ia.data() + start, ib.data() + start, pos.data(), c, rcsq, alj, blj, stress, k);
      int h = 0;
      for (int p = start; p < start + n; ++p) {
        const int i = ia[p], j = ib[p];
        const Sep d = sep(pos, c, i, j);
        const double dx = d.dx, dy = d.dy, dz = d.dz, r2 = d.r2;
        if (r2 > rcsq) continue;
        ASSERT_LT(h, k.n) << p;
        const double r = std::sqrt(r2), q = ljq(r);
        const double en = ljenergy(q, alj, blj), g = (1.0 / r) * ((1.0 / r) * ljrdedr(q, alj, blj));
        EXPECT_EQ(k.i[h], i);
        EXPECT_EQ(k.j[h], j);
        EXPECT_TRUE(samebits(k.dx[h], dx) && samebits(k.dy[h], dy) && samebits(k.dz[h], dz)) << p;
        EXPECT_TRUE(samebits(k.en[h], en)) << p << " r2 " << r2;
        EXPECT_TRUE(samebits(k.add[h][0], g * dx) && samebits(k.add[h][1], g * dy) &&
                    samebits(k.add[h][2], g * dz) && samebits(k.add[h][3], 0.5 * en))
            << p;
        EXPECT_TRUE(!stress || samestress(k.str[h], d, g)) << p;
        ++h;
      }
      EXPECT_EQ(k.n, h) << start;
      checked += h;
    });
  }
  EXPECT_GT(checked, 500);
}

// The ordered sums against the loop they replace: each atom's force, energy
// and stress, and the energy sum, term by term in list order, across blocks;
// with one line for both atoms (carbon) and a line of its own for the second
// (copper, its own mass factor), with and without the stress.
TEST_P(LjPairBlock, SumsMatchTheOrderedLoop) {
  for (int mode = 0; mode < 4; ++mode) {
    const bool two = mode & 1, stress = mode & 2;
    std::mt19937_64 rng(16 + mode);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    const int atoms = 50;
    std::vector<Line> acc(atoms);
    std::vector<StressLine> sacc(atoms);
    std::vector<double> fx(atoms), fy(atoms), fz(atoms), epi(atoms), mass(atoms);
    std::vector<std::array<double, 6>> str(atoms);
    for (int a = 0; a < atoms; ++a) {
      fx[a] = acc[a][0] = u(rng);
      fy[a] = acc[a][1] = u(rng);
      fz[a] = acc[a][2] = u(rng);
      epi[a] = acc[a][3] = 1e-3 * u(rng);
      for (int c = 0; c < 6; ++c) str[a][c] = sacc[a][c] = u(rng);
      mass[a] = two && a % 3 == 0 ? 12.011 / 63.546 : 1.0;
    }
    // Runs of one first atom that cross the blocks, with sums that cancel.
    std::vector<int> ia, ib;
    for (int i = 0; i < atoms; ++i)
      for (int j = i + 1; j < atoms; ++j)
        if (rng() % 3) ia.push_back(i), ib.push_back(j);
    double want = 0.0, got = 0.0;
    LjHold hold{-1, {}, {}};
    static LjKept k;
    k.two = two;
    const int n = static_cast<int>(ia.size());
    for (int p = 0; p < n; p += kLjBlock - 5) {
      k.n = std::min(kLjBlock - 5, n - p);
      for (int h = 0; h < k.n; ++h) {
        const int i = ia[p + h], j = ib[p + h];
        const double en = p + h == 7 ? -want : 1e-3 * u(rng), g = u(rng);
        const double dx = u(rng), dy = u(rng), dz = u(rng);
        const double gi = mass[i] * g, gj = mass[j] * g;
        k.i[h] = i, k.j[h] = j, k.en[h] = en;
        k.add[h][0] = gi * dx, k.add[h][1] = gi * dy, k.add[h][2] = gi * dz, k.add[h][3] = 0.5 * en;
        k.sub[h][0] = gj * dx, k.sub[h][1] = gj * dy, k.sub[h][2] = gj * dz, k.sub[h][3] = 0.5 * en;
        const double t[6] = {dx * g * dx, dy * g * dy, dz * g * dz, dx * g * dy, dy * g * dz, dz * g * dx};
        for (int c = 0; c < 6; ++c) {
          k.str[h][c] = t[c];
          if (!stress) continue;
          str[i][c] += t[c];
          str[j][c] += t[c];
        }
        want += en;
        epi[i] += 0.5 * en;
        epi[j] += 0.5 * en;
        fx[i] += gi * dx;
        fy[i] += gi * dy;
        fz[i] += gi * dz;
        fx[j] -= gj * dx;
        fy[j] -= gj * dy;
        fz[j] -= gj * dz;
      }
      got = ljsums(k, got, acc.data(), stress ? sacc.data() : nullptr, hold);
    }
    ljrelease(acc.data(), stress ? sacc.data() : nullptr, hold);
    EXPECT_TRUE(samebits(got, want)) << mode;
    for (int a = 0; a < atoms; ++a) {
      EXPECT_TRUE(samebits(acc[a][0], fx[a]) && samebits(acc[a][1], fy[a]) &&
                  samebits(acc[a][2], fz[a]))
          << mode << " " << a;
      EXPECT_TRUE(samebits(acc[a][3], epi[a])) << mode << " " << a;
      for (int c = 0; c < 6; ++c) EXPECT_TRUE(samebits(sacc[a][c], str[a][c])) << mode << " " << a;
    }
  }
}

// The copper selection and values against the pair-by-pair form with the C
// library's pow: pair codes 5, 6 and 8 with their mass factors, every piece
// of the switching function (inside 5.2 A, either half of the switch, at and
// past its end), NaN, and every block length to a full block.
TEST_P(LjPairBlock, CopperPairsMatchThePairByPairForm) {
  std::mt19937_64 rng(18);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  // Scaled units of a 25 A cell.
  const double aa = 1e-10, runit = 25.0 * aa, facrx = 2.0;
  const double rcu = 5.7 * aa / runit, rcul = 5.2 * aa / runit, rc = 8.53 * aa / runit;
  CuTerm t{};
  int spe[80];
  for (int i = 0; i < 80; ++i) spe[i] = i % 3 == 0 ? 4 : (i % 3 == 1 ? 1 : 2);
  t.spe = spe;
  for (int c = 5; c <= 8; ++c) {
    t.alj[c] = (1.0 + 0.1 * c) * 2.3e-5;
    t.blj[c] = (1.0 + 0.2 * c) * 4.1e-10;
  }
  t.mass[1] = t.mass[2] = 1.0;
  t.mass[4] = 12.011 / 63.546;
  t.facrx = facrx, t.runit = runit, t.aa = aa;
  t.x0 = rcul * runit / aa;
  t.slope = runit / aa * facrx;
  cupairs(t);
  std::vector<Line> pos(80);
  for (int i = 0; i < 80; ++i) {
    pos[i][0] = 0.6 * u(rng);
    pos[i][1] = 0.5 * u(rng);
    pos[i][2] = 0.4 * u(rng);
    pos[i][3] = 0.0;
  }
  // Along x from atom 0: 5.0, 5.3, 5.45, 5.6 A, the end of the switch, past it.
  const double at[] = {5.0, 5.3, 5.45, 5.6, 5.7, 5.75};
  pos[0][0] = pos[0][1] = pos[0][2] = 0.0;
  for (int e = 0; e < 6; ++e) {
    pos[3 * e + 3][0] = at[e] * aa / runit;
    pos[3 * e + 3][1] = pos[3 * e + 3][2] = 0.0;
  }
  pos[1][0] = rcu, pos[1][1] = pos[1][2] = 0.0;
  pos[2][1] = std::numeric_limits<double>::quiet_NaN();
  std::vector<int> ia, ib;
  for (int i = 0; i < 80; ++i)
    for (int j = i + 1; j < 80; ++j)
      if (spe[i] + spe[j] >= 5) ia.push_back(i), ib.push_back(j);
  static LjKept k;
  int checked = 0, switched = 0;
  for (bool stress : {false, true}) {
    const Cell c{1.0, 1.0, 1.0, stress, true, false};
    overblocks(static_cast<int>(ia.size()), [&](int start, int n) {
      ljcopperpairs(n, ia.data() + start, ib.data() + start, pos.data(), c, rc * rc, rcu * rcu, t,
                    stress, k);
      ASSERT_TRUE(k.two);
      int h = 0;
      for (int p = start; p < start + n; ++p) {
        const int i = ia[p], j = ib[p];
        const Sep d = sep(pos, c, i, j);
        const double dx = d.dx, dy = d.dy, dz = d.dz, r2 = d.r2;
        if (r2 > rc * rc || !(r2 <= rcu * rcu)) continue;
        ASSERT_LT(h, k.n) << p;
        const double r = std::sqrt(r2), q = ljq(r);
        const int code = spe[i] + spe[j];
        const double a = t.alj[code], b = t.blj[code];
        const double x = facrx * (r * runit / aa - t.x0);
        const double sw = cuswitch(x), swd = cuswitchd(x);
        const double en = ljenergy(q, a, b);
        const double g = (1.0 / r) * (t.slope * swd * en + sw * ljrdedr(q, a, b) * (1.0 / r));
        const double mi = t.mass[spe[i]], mj = t.mass[spe[j]];
        switched += x > 0.0;
        EXPECT_EQ(k.i[h], i);
        EXPECT_EQ(k.j[h], j);
        EXPECT_TRUE(samebits(k.en[h], sw * en)) << p << " x " << x;
        EXPECT_TRUE(samebits(k.add[h][0], mi * g * dx) && samebits(k.add[h][1], mi * g * dy) &&
                    samebits(k.add[h][2], mi * g * dz) && samebits(k.add[h][3], 0.5 * sw * en))
            << p << " x " << x;
        EXPECT_TRUE(samebits(k.sub[h][0], mj * g * dx) && samebits(k.sub[h][1], mj * g * dy) &&
                    samebits(k.sub[h][2], mj * g * dz) && samebits(k.sub[h][3], 0.5 * sw * en))
            << p << " x " << x;
        EXPECT_TRUE(!stress || samestress(k.str[h], d, g)) << p;
        ++h;
      }
      EXPECT_EQ(k.n, h) << start;
      checked += h;
    });
  }
  EXPECT_GT(checked, 500);
  EXPECT_GT(switched, 10);
}

#if defined(ZC_POW6_FMA)
namespace {

// pow6x4 over four distances; returns the uncertain lanes.
__attribute__((target("avx2,fma"))) int pow6lanes(const double* r, double* y) {
  int uncertain;
  _mm256_storeu_pd(y, pow6x4(_mm256_loadu_pd(r), uncertain));
  return uncertain;
}

} // namespace

// The four-wide sixth power against crpowi wherever it claims certainty, on
// millions of distances of every scale the scaled units produce, and as many
// again chosen next to the limit of its claim (exact r^6 between 0.47 and
// 0.4999 ulp from the nearest double, its margin 0.498).
TEST(LjBlock, FourWideSixthPowerEqualsPowWhereCertain) {
  if (!avx2available()) GTEST_SKIP();
  std::mt19937_64 rng(17);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> rs = {1.0, 2.0, 0.5, 1.5, 0x1p-8, 0x1p8, std::nextafter(0x1p-8, 0.0),
                            std::nextafter(0x1p8, 1e9), 1e-300, 1e300};
  for (double r : zctest::kPow6Ends) rs.push_back(r);
  for (int n = 0; n < 2000000; ++n) rs.push_back(std::ldexp(1.0 + u(rng), n % 20 - 12));
  long band = 0;
  while (band < 2000000) {
    const double r = std::ldexp(1.0 + u(rng), static_cast<int>(rng() % 12) - 8);
    double p2, e2, t1, e1, s, e;
    pow6detail::twoprod(r, r, p2, e2);
    pow6detail::twoprod(p2, r, t1, e1);
    const double c3 = e1 + e2 * r, p3 = t1 + c3, l3 = c3 - (p3 - t1);
    pow6detail::twoprod(p3, p3, s, e);
    const double c6 = e + 2.0 * p3 * l3, y = s + c6, l6 = c6 - (y - s);
    const double d = std::fabs(l6) / (std::nextafter(y, INFINITY) - y);
    if (d > 0.47 && d < 0.4999) rs.push_back(r), ++band;
  }
  while (rs.size() % 4) rs.push_back(1.0);
  long certain = 0;
  for (std::size_t p = 0; p < rs.size(); p += 4) {
    double y[4];
    const int uncertain = pow6lanes(&rs[p], y);
    for (int l = 0; l < 4; ++l) {
      if (uncertain >> l & 1) continue;
      ++certain;
      ASSERT_TRUE(samebits(y[l], crpowi(rs[p + l], 6))) << rs[p + l];
    }
  }
  // Most of the chosen band is certified; the rest takes pow.
  EXPECT_GT(certain, 2500000);
  // Exact rounding midpoints: r = m / 256 with m odd in [457, 511], whose
  // m^6 is odd and of 54 bits, lies 0.5 ulp from the rounded sum; never
  // certain.
  int ties = 0;
  for (int m = 457; m < 512; m += 2, ++ties) {
    const double r = m / 256.0;
    const double rs4[4] = {r, r, r, r};
    double y[4];
    EXPECT_EQ(pow6lanes(rs4, y), 0xf) << m;
  }
  EXPECT_GT(ties, 10);
}
#endif
