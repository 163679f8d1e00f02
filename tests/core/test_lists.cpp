// Minimum image, periodic wrap, candidate pair lists and boundary records.
#include <gtest/gtest.h>

#include "core.h"
#include "mimage.h"
#include "model.h"

using namespace zc;

TEST(MinimumImage, CorrectsOnceAndKeepsHalfEdges) {
  struct Case {
    double d, L;
    bool periodic;
    double want;
  } cases[] = {
      {0.98, 1.0, true, 0.98 - 1.0}, {-0.98, 1.0, true, -0.98 + 1.0}, {0.5, 1.0, true, 0.5},
      {-0.5, 1.0, true, -0.5},       {0.98, 1.0, false, 0.98},        {2.7, 1.0, true, 2.7 - 1.0},
      {0.3, 2.0, true, 0.3},         {1.2, 2.0, true, 1.2 - 2.0},
  };
  for (const Case& c : cases) EXPECT_EQ(mimage(c.d, c.L, c.periodic), c.want) << c.d;
}

namespace {

// n atoms with the given species and x coordinates, y and z zero.
void place(const std::vector<int>& spe, const std::vector<double>& x, double celx, double cely,
           int ipbc) {
  sim = State{};
  parame();
  sim.Nmole = static_cast<int>(spe.size());
  sim.Celx = celx;
  sim.Cely = cely;
  sim.Celz = celx;
  sim.Ipbcx = sim.Ipbcy = sim.Ipbcz = ipbc;
  sim.Runit = celx;
  sim.Rc2 /= celx;
  sim.Rcljc /= celx;
  for (std::size_t i = 0; i < spe.size(); ++i) {
    sim.Ispe[i] = spe[i];
    sim.X[i] = x[i];
  }
}

} // namespace

TEST(Pbc, WrapsOneEdgeAlongPeriodicAxesOnly) {
  place({1, 1, 1, 1}, {-0.6, 0.5, -0.5, 1.7}, 1e-9, 2e-9, 0);
  sim.Y[0] = 1.0;  // Ly = 2: [-1, 1)
  sim.Y[1] = -1.0;
  sim.Ipbcz = 1;
  sim.Z[0] = 3.0;
  pbc();
  EXPECT_DOUBLE_EQ(sim.X[0], 0.4);
  EXPECT_EQ(sim.X[1], -0.5);
  EXPECT_EQ(sim.X[2], -0.5);
  EXPECT_DOUBLE_EQ(sim.X[3], 0.7);
  EXPECT_EQ(sim.Y[0], -1.0);
  EXPECT_EQ(sim.Y[1], -1.0);
  EXPECT_EQ(sim.Z[0], 3.0);
}

TEST(Bkeep, MembershipAtTheReachBoundaries) {
  const double celx = 1e-8; // 100 A, so nothing wraps unless asked
  const double rb = 1.3 * (2.0e-10 / celx);
  const double rl = 1.3 * ((8.530355226 * 1e-10) / celx);
  // The bond-order reach is exclusive, the Lennard-Jones reach inclusive;
  // the exact reach is formed as the builders form it.
  struct Case {
    const char* what;
    int s1, s2;
    double d;
    bool bond, lj;
  } cases[] = {
      {"CC at 2.6 A", 1, 1, rb, false, false},
      {"CC just inside", 1, 1, rb * (1 - 1e-12), true, false},
      {"C1-C2 at 1.5 A", 1, 2, 1.5e-10 / celx, true, true},
      {"C1-C2 at the LJ reach", 1, 2, rl, false, true},
      {"C1-C2 just beyond", 1, 2, rl * (1 + 1e-12), false, false},
      {"C1-C1 at 5 A", 1, 1, 5e-10 / celx, false, false},
      {"C2-C2 at 1.5 A", 2, 2, 1.5e-10 / celx, true, false},
      {"Cu-Cu at 1.5 A", 4, 4, 1.5e-10 / celx, false, true},
      {"C-Cu at 1.5 A", 1, 4, 1.5e-10 / celx, false, true},
  };
  for (const Case& c : cases) {
    place({c.s1, c.s2}, {0.0, c.d}, celx, celx, 1);
    bkeep();
    EXPECT_EQ(sim.Kkm, c.bond ? 1 : 0) << c.what;
    EXPECT_EQ(sim.Kkljm, c.lj ? 1 : 0) << c.what;
  }
}

TEST(Bkeep, MinimumImageAndOrder) {
  // x = -0.49 and 0.49 are 0.02 apart on a periodic axis of length 1, 0.98 apart otherwise.
  const double celx = 1e-9;
  for (int ipbc : {0, 1}) {
    place({1, 1}, {-0.49, 0.49}, celx, celx, ipbc);
    bkeep();
    EXPECT_EQ(sim.Kkm, ipbc == 0 ? 1 : 0) << ipbc;
  }
  // Lexicographic order, smaller atom first.
  place({1, 1, 1, 1}, {0.0, 0.1, 0.05, 0.15}, celx, celx, 1);
  bkeep();
  std::vector<std::pair<int, int>> got;
  for (int p = 0; p < sim.Kkm; ++p) got.emplace_back(sim.Ill[p], sim.Jll[p]);
  std::vector<std::pair<int, int>> want = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  // 0-3 is 1.5 A: all six pairs lie within 2.6 A.
  EXPECT_EQ(got, want);
  place({1}, {0.0}, celx, celx, 1);
  bkeep();
  EXPECT_EQ(sim.Kkm, 0);
  EXPECT_EQ(sim.Kkljm, 0);
}

TEST(Boundc, PrescribedComponentsLaterRecordWins) {
  sim = State{};
  sim.Nmole = 2;
  for (int i = 0; i < 2; ++i) {
    sim.Vx[i] = sim.Vy[i] = sim.Vz[i] = 9.0;
    sim.Fx[i] = sim.Fy[i] = sim.Fz[i] = 7.0;
    sim.Ax1[i] = sim.Ax2[i] = sim.Ax3[i] = 5.0;
    sim.Ay1[i] = sim.Ay2[i] = sim.Ay3[i] = 5.0;
  }
  sim.Nbound = 3;
  // atom 0: x prescribed twice (later wins), y free; atom 1: flags 0 0 0 (free).
  int atom[] = {0, 0, 1}, bx[] = {1, 1, 0}, by[] = {0, 2, 0};
  double vx[] = {1.0, 2.0, 3.0};
  for (int k = 0; k < 3; ++k) {
    sim.Ibound[k] = atom[k];
    sim.Ibx[k] = bx[k];
    sim.Iby[k] = by[k];
    sim.Vbx[k] = vx[k];
  }
  boundc();
  EXPECT_EQ(sim.Vx[0], 2.0);
  EXPECT_EQ(sim.Fx[0], 0.0);
  EXPECT_EQ(sim.Ax1[0], 0.0);
  EXPECT_EQ(sim.Ax3[0], 0.0);
  EXPECT_EQ(sim.Vy[0], 9.0);
  EXPECT_EQ(sim.Ay2[0], 5.0);
  EXPECT_EQ(sim.Vx[1], 9.0);
  EXPECT_EQ(sim.Fx[1], 7.0);
}
