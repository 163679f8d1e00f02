// The block kernels of the force routine against the pair-by-pair forms
// they replace: every value must agree to the bit, on whichever form the
// processor runs (four-wide where it can), over inputs that reach every
// branch: list lengths not a multiple of four, cosines past +-1, pow6's
// uncertain and out-of-range cases, NaN, and separations at half an edge.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core.h"
#include "lj.h"
#include "ljblock.h"
#include "mimage.h"
#include "pairblock.h"
#include "tripblock.h"

using namespace zc;

namespace {

bool samebits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

TEST(LjBlock, PairValuesMatchThePairByPairForm) {
  std::mt19937_64 rng(15);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  std::vector<double> r2;
  for (int p = 0; p < 1001; ++p) r2.push_back(1e-4 + 0.2 * u(rng));
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  for (double x : {nan, inf, 0.0, 1e-90, 1e90, 0.25, 1.0}) r2.push_back(x);
  const int n = static_cast<int>(r2.size());
  const double a = 3.1e-9, b = 2.7e-15;
  std::vector<double> en(n), g(n);
  ljcarbonblock(n, r2.data(), a, b, en.data(), g.data());
  for (int p = 0; p < n; ++p) {
    const double r = std::sqrt(r2[p]);
    const double q = ljqfast(r);
    EXPECT_TRUE(samebits(en[p], ljenergy(q, a, b))) << p << " r2 " << r2[p];
    EXPECT_TRUE(samebits(g[p], (1.0 / r) * ((1.0 / r) * ljrdedr(q, a, b)))) << p << " r2 " << r2[p];
  }
}

TEST(PairBlock, SeparationsAndDirectionsMatchThePairByPairForms) {
  sim = State{};
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  const int atoms = 40;
  for (int i = 0; i < atoms; ++i) {
    sim.X[i] = 1.0 * u(rng);
    sim.Y[i] = 0.8 * u(rng);
    sim.Z[i] = 0.6 * u(rng);
  }
  // Separations of exactly half an edge stay as they are.
  sim.X[0] = -0.5;
  sim.X[1] = 0.0;
  sim.Y[2] = 0.4;
  sim.Y[3] = 0.0;
  std::vector<int> ia, ib;
  for (int i = 0; i < atoms; ++i)
    for (int j = i + 1; j < atoms; j += 3) {
      ia.push_back(i);
      ib.push_back(j);
    }
  const int n = static_cast<int>(ia.size());
  ASSERT_NE(n % 4, 0);
  for (bool periodic : {true, false}) {
    const Cell c{1.0, 0.8, 0.6, periodic, true, !periodic};
    std::vector<double> dx(n), dy(n), dz(n), r2(n);
    separations(n, ia.data(), ib.data(), c, dx.data(), dy.data(), dz.data(), r2.data());
    for (int p = 0; p < n; ++p) {
      double ex, ey, ez;
      separation(c, ia[p], ib[p], ex, ey, ez);
      EXPECT_TRUE(samebits(dx[p], ex) && samebits(dy[p], ey) && samebits(dz[p], ez)) << p;
      EXPECT_TRUE(samebits(r2[p], ex * ex + ey * ey + ez * ez)) << p;
    }
    std::vector<double> r(n), inv(n), ux(n), uy(n), uz(n);
    unitvectors(n, dx.data(), dy.data(), dz.data(), r2.data(), r.data(), inv.data(), ux.data(),
                uy.data(), uz.data());
    for (int p = 0; p < n; ++p) {
      const double rr = std::sqrt(r2[p]);
      EXPECT_TRUE(samebits(r[p], rr) && samebits(inv[p], 1.0 / rr)) << p;
      EXPECT_TRUE(samebits(ux[p], dx[p] / rr) && samebits(uy[p], dy[p] / rr) &&
                  samebits(uz[p], dz[p] / rr))
          << p;
    }
  }
}

TEST(TripletBlock, AngularTermsMatchTheTripletByTripletForm) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0), w(0.0, 1.0);
  const AngularConsts k = angularconsts(0.011304, 19.0 * 19.0, 2.5 * 2.5);
  const int n = kTripBlock - 3;
  TripIn in{};
  for (int p = 0; p < n; ++p) {
    double a[3] = {u(rng), u(rng), u(rng)}, b[3] = {u(rng), u(rng), u(rng)};
    // Straight and folded angles, whose rounded cosine can pass +-1.
    if (p % 7 == 0)
      for (int d = 0; d < 3; ++d) b[d] = (p % 14 == 0 ? -0.7 : 1.3) * a[d];
    const double ru = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const double rv = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    in.ux[p] = a[0], in.uy[p] = a[1], in.uz[p] = a[2], in.ur[p] = ru, in.uinv[p] = 1.0 / ru;
    in.uhx[p] = a[0] / ru, in.uhy[p] = a[1] / ru, in.uhz[p] = a[2] / ru;
    in.vx[p] = b[0], in.vy[p] = b[1], in.vz[p] = b[2], in.vr[p] = rv, in.vinv[p] = 1.0 / rv;
    in.vhx[p] = b[0] / rv, in.vhy[p] = b[1] / rv, in.vhz[p] = b[2] / rv;
    in.f[p] = p % 5 == 0 ? 1.0 : w(rng);
    in.fd[p] = p % 5 == 0 ? 0.0 : -w(rng);
  }
  for (bool stress : {false, true}) {
    std::vector<double> o(13 * kTripBlock);
    double* c = o.data();
    TripOut out{c,
                c + 1 * kTripBlock, c + 2 * kTripBlock, c + 3 * kTripBlock, c + 4 * kTripBlock,
                c + 5 * kTripBlock, c + 6 * kTripBlock, c + 7 * kTripBlock, c + 8 * kTripBlock,
                c + 9 * kTripBlock, c + 10 * kTripBlock, c + 11 * kTripBlock, c + 12 * kTripBlock};
    tripletblock(n, in, k, stress, out);
    for (int p = 0; p < n; ++p) {
      double cs = ((in.ux[p] * in.vx[p] + in.uy[p] * in.vy[p] + in.uz[p] * in.vz[p]) / in.ur[p]) *
                  in.vinv[p];
      if (cs > 1.0) cs = 1.0;
      if (cs < -1.0) cs = -1.0;
      const double f = in.f[p], fd = in.fd[p];
      const double g = angularg(cs, k.a0, k.c02, k.d02), gd = angulardg(cs, k.a0, k.c02, k.d02);
      const double aij = -f * gd * in.uinv[p], aik = -f * gd * in.vinv[p], ac = -g * fd;
      const double uh[3] = {in.uhx[p], in.uhy[p], in.uhz[p]}, vh[3] = {in.vhx[p], in.vhy[p], in.vhz[p]};
      const double* pi[3] = {out.pix, out.piy, out.piz};
      const double* pj[3] = {out.pjx, out.pjy, out.pjz};
      const double* pk[3] = {out.pkx, out.pky, out.pkz};
      EXPECT_TRUE(samebits(out.fg[p], f * g)) << p;
      for (int d = 0; d < 3; ++d) {
        const double pij = aij * (vh[d] - cs * uh[d]), pik = aik * (uh[d] - cs * vh[d]);
        const double pc = ac * vh[d];
        EXPECT_TRUE(samebits(pi[d][p], pij + pik + pc)) << p << " " << d;
        EXPECT_TRUE(samebits(pj[d][p], pij)) << p << " " << d;
        EXPECT_TRUE(samebits(pk[d][p], pik + pc)) << p << " " << d;
      }
      if (!stress) continue;
      const double rij = in.ur[p], rik = in.vr[p];
      EXPECT_TRUE(samebits(out.qij[p], in.uinv[p] * f * gd * (in.vinv[p] - cs / rij))) << p;
      EXPECT_TRUE(samebits(out.qik[p], in.vinv[p] * (g * fd + f * gd * (in.uinv[p] - cs / rik)))) << p;
      EXPECT_TRUE(samebits(out.qjk[p], -f * gd / (rij * rik))) << p;
    }
  }
}
