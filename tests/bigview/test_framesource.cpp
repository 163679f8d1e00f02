// What the frame sources say of their atoms, against values worked by hand:
// the core's scaled coordinates and periodic flags, and an engine's model
// from its data file, drawn about the drawing origin.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "core.h"
#include "coresource.h"
#include "imdsource.h"
#include "kindstyle.h"
#include "playstate.h"

namespace {

TEST(FrameSource, CoreAtomsInAngstromWithTheirSpeciesAndCell) {
  zc::State& s = zc::sim;
  s.Nmole = 3;
  s.Celx = 3e-9; // 30 A; every coordinate is in units of it
  s.Cely = 2e-9;
  s.Celz = 1e-9;
  s.Ipbcx = 0; // periodic
  s.Ipbcy = 1;
  s.Ipbcz = 0;
  const double X[3] = {0.1, -0.25, 0.5}, Y[3] = {0.0, 0.2, -0.1}, Z[3] = {0.05, 0.0, 0.0};
  const int species[3] = {1, 4, 3};
  for (int a = 0; a < 3; ++a) {
    s.X[a] = X[a];
    s.Y[a] = Y[a];
    s.Z[a] = Z[a];
    s.Ispe[a] = species[a];
  }
  const zc::CoreSource& src = zc::coresource;
  EXPECT_EQ(src.atoms(), 3);
  const double want[3][3] = {{3.0, 0.0, 1.5}, {-7.5, 6.0, 0.0}, {15.0, -3.0, 0.0}};
  const char* names[3] = {"carbon, first body", "copper", "no known species"};
  for (int a = 0; a < 3; ++a) {
    double r[3];
    src.position(a, r);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(r[k], want[a][k], 1e-12) << a << ' ' << k;
    EXPECT_EQ(src.kindname(src.kind(a)), names[a]);
    EXPECT_TRUE(std::isnan(src.value(a))); // the layer colours by no value
  }
  double o[3], e[3][3];
  bool p[3];
  ASSERT_TRUE(src.cell(o, e, p));
  const double len[3] = {30.0, 20.0, 10.0};
  for (int r = 0; r < 3; ++r) {
    EXPECT_NEAR(o[r], -len[r] / 2, 1e-12);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(e[r][k], r == k ? len[r] : 0.0, 1e-12);
  }
  EXPECT_TRUE(p[0]);
  EXPECT_FALSE(p[1]);
  EXPECT_TRUE(p[2]);
  EXPECT_TRUE(src.steering() & zc::SteerDrag);
  EXPECT_FALSE(src.steering() & zc::SteerSeek);
}

// The engine's own parts do not matter here: only what every outside source shares.
class Plain : public zc::big::BigSource {
public:
  void advance() override {}
  unsigned steering() const override { return 0; }
  void statuslines(char (*)[160]) const override {}
  int keyrows(const char**, const char**, int) const override { return -1; }
  void bind() override {}
};

TEST(FrameSource, OutsideFrameFromAnEngineModel) {
  zc::big::LammpsData d;
  d.natoms = 2;
  d.ntypes = 2;
  d.mass = {12.011, 63.546};
  d.name = {"C", ""};
  d.type = {2, 1};
  d.pos = {1.0f, 2.0f, 3.0f, -4.0f, 0.5f, 8.0f};
  const double lo[3] = {-10, -5, 0}, hi[3] = {10, 5, 4};
  for (int k = 0; k < 3; ++k) {
    d.lo[k] = lo[k];
    d.hi[k] = hi[k];
  }
  d.xy = 1.5;
  zc::big::ps.traj = std::make_unique<zc::big::ImdSource>(d);
  zc::big::ps.shown = zc::big::ps.traj->first();
  zc::big::ps.centre[0] = 1.0;
  zc::big::ps.centre[1] = 0.0;
  zc::big::ps.centre[2] = 2.0;
  const Plain src;
  EXPECT_EQ(src.atoms(), 2);
  EXPECT_EQ(src.index(), 0);
  EXPECT_EQ(src.kindname(src.kind(0)), "2"); // a type without a name goes by its number
  EXPECT_EQ(src.kindname(src.kind(1)), "C");
  double r[3], dp[3];
  src.position(1, r);
  EXPECT_EQ(r[0], -4.0);
  EXPECT_EQ(r[1], 0.5);
  EXPECT_EQ(r[2], 8.0);
  src.drawpos(1, dp);
  EXPECT_DOUBLE_EQ(dp[0], -5.0 * zc::big::DRAWUNITS);
  EXPECT_DOUBLE_EQ(dp[1], 0.5 * zc::big::DRAWUNITS);
  EXPECT_DOUBLE_EQ(dp[2], 6.0 * zc::big::DRAWUNITS);
  EXPECT_TRUE(std::isnan(src.value(0)));
  double o[3], e[3][3];
  bool p[3];
  ASSERT_TRUE(src.cell(o, e, p));
  EXPECT_EQ(o[0], -10.0);
  EXPECT_EQ(e[0][0], 20.0);
  EXPECT_EQ(e[1][0], 1.5); // the tilt leans the second edge along x
  EXPECT_EQ(e[1][1], 10.0);
  EXPECT_EQ(e[2][2], 4.0);
  zc::big::ps.shown.reset();
  zc::big::ps.traj.reset();
}

} // namespace
