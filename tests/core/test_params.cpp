// Potential parameters, the report of parame, the cutoff and switching
// functions, and the unit scales fixed by input.
#include <gtest/gtest.h>

#include <cmath>

#include "core.h"
#include "cutoff.h"
#include "model.h"

using namespace zc;
using zctest::TempModel;

TEST(Parame, ReportLinesAndValues) {
  sim = State{};
  testing::internal::CaptureStderr();
  parame();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(err,
            "density,volume(c)  2.25500e+03  8.84446e-30\n"
            "density,volume(cu)  8.93433e+03  1.18104e-29\n"
            "i+j,lj a,b 1  0.00000e+00  0.00000e+00\n"
            "i+j,lj a,b 2  0.00000e+00  0.00000e+00\n"
            "i+j,lj a,b 3  2.43531e-18  3.86125e-15\n"
            "i+j,lj a,b 4  0.00000e+00  0.00000e+00\n"
            "i+j,lj a,b 0  0.00000e+00  0.00000e+00\n"
            "i+j,lj a,b 1  0.00000e+00  0.00000e+00\n"
            "i+j,lj a,b 2  0.00000e+00  0.00000e+00\n"
            "i+j,lj a,b 3  2.43531e-18  3.86125e-15\n"
            "i+j,lj a,b 4  0.00000e+00  0.00000e+00\n"
            "i+j,lj a,b 5  1.17803e-17  6.59936e-15\n"
            "i+j,lj a,b 6  1.17803e-17  6.59936e-15\n"
            "i+j,lj a,b 7  0.00000e+00  0.00000e+00\n"
            "i+j,lj a,b 8  4.57750e-17  7.27814e-15\n");
  // The copper volume through the density equals a^3/4 up to rounding.
  EXPECT_NEAR(sim.Avol[4], 3.615e-10 * 3.615e-10 * 3.615e-10 / 4, 1e-44);
  EXPECT_EQ(sim.Avol[2], sim.Avol[1]);
  EXPECT_EQ(sim.Avol[0], 0.0);
  EXPECT_EQ(sim.Avol[3], 0.0);
}

TEST(Cutoff, StepFunctions) {
  EXPECT_EQ(hsf(0.0), 1.0);
  EXPECT_EQ(hsfc(0.0), -1.0);
  EXPECT_EQ(hsf(-1e-300), 0.0);
  EXPECT_EQ(hsfc(-1e-300), 0.0);
  EXPECT_EQ(hsf(2.0), 1.0);
}

TEST(Cutoff, BondCutoffEnds) {
  const double r1 = 1.7, r2 = 2.0;
  struct Case {
    double r, fc, fcd;
  } cases[] = {
      {1.0, 1.0, 0.0},
      {r1, 1.0, 0.0}, // the piecewise definition binds at R1
      {r2, 0.0, 0.0},
      {2.5, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fcut(c.r, r1, r2), c.fc) << c.r;
    EXPECT_EQ(fcutd(c.r, r1, r2), c.fcd) << c.r;
  }
  // On [1, 3] the midpoint's phase is exactly pi/2.
  const double mid = 0.5 * (1.0 + std::cos(kPiHalf));
  EXPECT_EQ(fcut(2.0, 1.0, 3.0), mid);
#ifndef ZC_DOUBLE_PI
  // Single-precision pi: the midpoint is not exactly one half.
  EXPECT_NEAR(mid, 0.49999998, 1e-8);
  EXPECT_NE(mid, 0.5);
#endif
  // Continuity of fc' towards R2 and the derivative by differences.
  const double r = 1.83, h = 1e-6;
  EXPECT_NEAR(fcutd(r, r1, r2), (fcut(r + h, r1, r2) - fcut(r - h, r1, r2)) / (2 * h), 1e-8);
  // Just below R2 the phase is the rounded pi, so fc' is small but not zero.
  EXPECT_NEAR(fcutd(r2 - 1e-12, r1, r2), 0.0, 1e-6);
}

TEST(Cutoff, CopperSwitch) {
  struct Case {
    double x, s, sd;
  } cases[] = {
      {-0.1, 1.0, 0.0}, {0.0, 1.0, 0.0}, {0.5, 0.25, -1.5}, {1.0, 0.0, 0.0}, {1.3, 0.0, 0.0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cuswitch(c.x), c.s) << c.x;
    EXPECT_EQ(cuswitchd(c.x), c.sd) << c.x;
  }
  // Continuous value and slope on both sides of the joint.
  EXPECT_NEAR(cuswitch(0.5 - 1e-12), 0.25, 1e-11);
  EXPECT_NEAR(cuswitchd(0.5 - 1e-12), -1.5, 1e-10);
  for (double x : {0.2, 0.7}) {
    const double h = 1e-6;
    EXPECT_NEAR(cuswitchd(x), (cuswitch(x + h) - cuswitch(x - h)) / (2 * h), 1e-8) << x;
  }
}

namespace {

zctest::Files cube(double edge) {
  zctest::Files f = zctest::dimer_files();
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6e %.6e %.6e Celx,Y,Z", edge, edge, edge);
  f["fort3"] = std::string("2 Nmole\n") + buf +
               "\n0 0 0 IpbcX,Y,Z\n2.0e-16 Dt\n3 1 50 Nstep,Nse,Nsg\n0 Iprob\n";
  return f;
}

} // namespace

TEST(Units, ScalesFollowTheCell) {
  TempModel a(cube(1e-9)), b(cube(2e-9));
  a.load();
  const State one = sim;
  b.load();
  const State two = sim;
  EXPECT_EQ(one.Runit, 1e-9);
  EXPECT_EQ(two.Runit, 2e-9);
  EXPECT_NEAR(two.Tunit / one.Tunit, 2.0, 1e-15);
  EXPECT_NEAR(one.Tunit, 1e-9 * std::sqrt(1.6605e-27 * 12.011 / (6.325 * 1.60218e-19)),
              1e-27);
  for (const State& s : {one, two}) {
    EXPECT_NEAR(s.Ekmas[1], 0.5 * s.Unite, 1e-15 * s.Unite);
    // Species 2 is carbon with the same kinetic-energy weight as species 1.
    EXPECT_EQ(s.Ekmas[2], s.Ekmas[1]);
    EXPECT_EQ(s.Gmas[2], s.Gmas[1]);
    EXPECT_NEAR(s.Ekmas[4], 0.5 * s.Unite * 63.546 / 12.011, 1e-14 * s.Unite);
    EXPECT_EQ(s.Dcc, 1.0);
    EXPECT_EQ(s.Dtd, 2.0e-16 / s.Tunit);
  }
  // Scaled parameters: lengths over Runit, inverse lengths times it.
  EXPECT_NEAR(one.Re0, 1.315e-10 / 1e-9, 1e-16);
  EXPECT_NEAR(one.Beta, 1.5e10 * 1e-9, 1e-14);
  EXPECT_NEAR(one.Rcljc * 1e-9, 8.530355226e-10, 1e-24);
}
