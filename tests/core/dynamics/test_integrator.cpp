// The predictor-corrector integrator and its Runge-Kutta start under a
// prescribed force field.
#include <gtest/gtest.h>

#include <cmath>

#include "core.h"
#include "fakeforce.h"
#include "model.h"

using namespace zc;

namespace {

// n free carbon atoms 1 A apart on x in an open 100 A cell; velocities in m/s.
zctest::Files line(int n, double vx, const std::string& bounds = "") {
  zctest::Files f = zctest::dimer_files();
  f["fort3"] = std::to_string(n) +
               " Nmole\n1.0e-8 1.0e-8 1.0e-8 Celx,Y,Z\n1 1 1 IpbcX,Y,Z\n2.0e-16 Dt\n"
               "3 1 50 Nstep,Nse,Nsg\n0 Iprob\n";
  std::string atoms, vels;
  for (int i = 0; i < n; ++i) {
    atoms += std::to_string(i + 1) + " 1 " + std::to_string(0.01 * i) + " 0 0\n";
    vels += std::to_string(vx) + " 0 0\n";
  }
  f["fort1"] = atoms + vels;
  f["fort2"] = bounds;
  return f;
}

void start() {
  integs();
  gearcoef();
}

} // namespace

TEST(Integrator, CoefficientsAsTabled) {
  sim = State{};
  sim.Dtd = 0.01;
  gearcoef();
  const double h = 0.01;
  EXPECT_EQ(sim.Af[1][3], (19 * (h * h)) / 24);
  EXPECT_EQ(sim.Af[1][4], (-10 * (h * h)) / 24);
  EXPECT_EQ(sim.Af[2][4], (-16 * h) / 12);
  EXPECT_EQ(sim.Af[3][4], -3.0);
  EXPECT_EQ(sim.Saf[1], (19 * (h * h)) / 240);
  EXPECT_EQ(sim.Saf[2], (3 * h) / 8);
  EXPECT_EQ(sim.Af[0][0], 0.0);
  EXPECT_EQ(sim.Af[2][1], 0.0);
}

TEST(Integrator, IntegsAtRestChangesNothingButTime) {
  zctest::TempModel m(line(3, 0.0));
  m.load();
  fake::reset();
  const State before = sim;
  integs();
  EXPECT_EQ(fake::inter_calls, 9);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(sim.X[i], before.X[i]);
    EXPECT_EQ(sim.Vx[i], 0.0);
  }
  EXPECT_DOUBLE_EQ(sim.Times, 2 * sim.Dtd * sim.Tunit);
}

TEST(Integrator, FreeAtomKeepsItsVelocity) {
  zctest::TempModel m(line(1, 300.0));
  m.load();
  fake::reset();
  start();
  const double v = sim.Vx[0];
  EXPECT_NEAR(v, 300.0 * (sim.Tunit / sim.Runit), 1e-15 * std::fabs(v));
  for (int k = 0; k < 10; ++k) {
    const double x = sim.X[0];
    gearprec();
    EXPECT_EQ(sim.Vx[0], v);
    EXPECT_EQ(sim.X[0], x + sim.Dtd * v);
  }
}

TEST(Integrator, ConstantAccelerationIsIntegratedExactly) {
  zctest::TempModel m(line(1, 50.0));
  m.load();
  fake::reset();
  fake::gx = 2e-3;
  fake::gy = -1e-3;
  const double x0 = sim.X[0], v0 = sim.Vx[0], h = sim.Dtd;
  start();
  for (int k = 1; k <= 20; ++k) {
    const double vprev = sim.Vx[0];
    gearprec();
    const double t = (2 + k) * h;
    EXPECT_NEAR(sim.Vx[0] - vprev, h * fake::gx, 1e-16); // a few ulps of v
    EXPECT_NEAR(sim.Vx[0], v0 + fake::gx * t, 1e-13);
    EXPECT_NEAR(sim.X[0], x0 + v0 * t + fake::gx * t * t / 2, 1e-13);
    EXPECT_NEAR(sim.Y[0], fake::gy * t * t / 2, 1e-13);
    EXPECT_EQ(sim.Ax3[0], fake::gx);
  }
  EXPECT_DOUBLE_EQ(sim.Times, 22 * h * sim.Tunit);
}

TEST(Integrator, PrescribedComponentMovesByItsVelocity) {
  // Atom 1: x prescribed at 100 m/s; atom 2: free; both feel the field.
  zctest::TempModel m(line(2, 0.0, "1 1 0 0 100.0 0 0\n"));
  m.load();
  fake::reset();
  fake::gx = 5e-3;
  start();
  const double vb = 100.0 * (sim.Tunit / sim.Runit);
  for (int k = 0; k < 5; ++k) {
    const double x = sim.X[0];
    gearprec();
    EXPECT_EQ(sim.Vx[0], vb);
    EXPECT_EQ(sim.X[0], x + sim.Dtd * vb);
    EXPECT_EQ(sim.Ax1[0], 0.0);
    EXPECT_EQ(sim.Ax3[0], 0.0);
    EXPECT_GT(sim.Vx[1], 0.0);
  }
}

namespace {

// x'' = -x from x = 1, v = 0 (x = cos t, v = -sin t) in steps of h: the
// distance from the exact point in phase space after the start-up alone
// (steps = 2) or after the whole run of steps.
double oscillator_error(double h, int steps) {
  sim = State{};
  sim.Nmole = 1;
  sim.Ispe[0] = 1;
  sim.Ipbcx = sim.Ipbcy = sim.Ipbcz = 1;
  sim.Celx = sim.Cely = sim.Celz = sim.Runit = sim.Tunit = sim.BOLTZ = 1.0;
  sim.Dtd = h;
  sim.X[0] = 1.0;
  fake::reset();
  fake::k = 1.0;
  start();
  for (int n = 2; n < steps; ++n) gearprec();
  const double t = steps * h;
  return std::hypot(sim.X[0] - std::cos(t), sim.Vx[0] + std::sin(t));
}

} // namespace

TEST(Integrator, OrderOnTheHarmonicOscillator) {
  // Classical Runge-Kutta is fourth order: its error after a fixed number of
  // steps falls 32-fold when h is halved. The whole method is fourth order:
  // over a fixed time its error falls 16-fold. A wrong weight or coefficient
  // leaves a lower order, 8-fold or less.
  struct Case {
    const char* what;
    int steps_at_h; // steps of h = 0.02; at h / 2 the same (start-up) or twice as many
    bool same_time;
    double lo, hi;
  } cases[] = {
      {"start-up, two steps", 2, false, 28.0, 36.0},
      {"whole run to t = 2", 100, true, 14.0, 19.0},
  };
  for (const Case& c : cases) {
    const double e1 = oscillator_error(0.02, c.steps_at_h);
    const double e2 = oscillator_error(0.01, c.same_time ? 2 * c.steps_at_h : c.steps_at_h);
    std::printf("%s: error %.3e, at half the step %.3e, ratio %.2f\n", c.what, e1, e2, e1 / e2);
    EXPECT_GT(e1 / e2, c.lo) << c.what;
    EXPECT_LT(e1 / e2, c.hi) << c.what;
  }
}
