// The user's tether: its accelerations against a hand calculation, shared by
// mass over a group, kept off prescribed components, seen by every force
// evaluation of the integrator, and no trace of it while it is off.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "core.h"
#include "fakeforce.h"
#include "model.h"
#include "spring.h"

using namespace zc;

namespace {

constexpr double kEV = 1.60218e-19, kUnite = 6.325 * kEV;

// Atoms "species x y z" (x in cell units of a 1 nm open cell), at rest.
zctest::Files model(const std::string& atoms, int n, const std::string& bounds = "",
                    const std::string& groups = "0\n", const char* dt = "1.0e-16") {
  zctest::Files f = zctest::dimer_files();
  f["fort3"] = std::to_string(n) + " Nmole\n1.0e-9 1.0e-9 1.0e-9 Celx,Y,Z\n1 1 1 IpbcX,Y,Z\n" + dt +
               " Dt\n3 1 50 Nstep,Nse,Nsg\n0 Iprob\n";
  std::string vel;
  for (int i = 0; i < n; ++i) vel += "0 0 0\n";
  f["fort1"] = atoms + vel;
  f["fort2"] = bounds;
  f["fort12"] = groups;
  return f;
}

} // namespace

TEST(Spring, AccelerationsAsByHand) {
  // An atom alone and a carbon-copper group pulled by its centre of mass;
  // the copper atom's z is prescribed.
  zctest::TempModel m(
      model("1 1 0 0 0\n2 1 0.3 0 0\n3 4 0.3 0.2 0\n", 3, "3 0 0 1 0 0 0\n", "1\n2 2 3\n"));
  m.load();
  fake::reset();
  // 1 eV/A over 1 A: in scaled units the acceleration of carbon is
  // F Runit / Unite = 1e-9 / 1e-10 / 6.325.
  const double a1 = 1e-9 / 1e-10 * kEV / kUnite;
  spring = Spring{};
  spring.on = 1;
  spring.atom = 0;
  spring.tx = 0.1;
  inter();
  springforce();
  EXPECT_NEAR(sim.Fx[0], a1, 1e-12 * a1);
  EXPECT_EQ(sim.Fy[0], 0.0);
  EXPECT_EQ(sim.Fx[1], 0.0);

  // Centre of mass of C at (0.3, 0) and Cu at (0.3, 0.2); target 1 A above it in y, 2 A in z.
  const double mc = 12.011, mcu = 63.546;
  const double ycm = 0.2 * mcu / (mc + mcu);
  spring.atom = 2;
  spring.group = 0;
  spring.tx = 0.3;
  spring.ty = ycm + 0.1;
  spring.tz = 0.2;
  inter();
  springforce();
  const double ag = a1 / ((mc + mcu) / mc);
  EXPECT_NEAR(sim.Fy[1], ag, 1e-9 * ag);
  EXPECT_NEAR(sim.Fy[2], ag, 1e-9 * ag);
  EXPECT_NEAR(sim.Fz[1], 2 * ag, 1e-9 * ag);
  EXPECT_EQ(sim.Fz[2], 0.0); // prescribed
  EXPECT_NEAR(sim.Fx[1], 0.0, 1e-12);
  EXPECT_EQ(sim.Fx[0], 0.0);
  spring = Spring{};
}

TEST(Spring, HalfAPeriodMirrorsTheAtomAndKeepsTheEnergy) {
  // One carbon atom at rest 1 A from the target of a 1 eV/A^2 spring: it
  // swings to -1 A in half a period pi sqrt(m / k), the start-up steps included.
  zctest::TempModel m(model("1 1 0.1 0 0\n", 1));
  m.load();
  fake::reset();
  spring = Spring{};
  spring.on = 1;
  spring.atom = 0;
  const double k = kEV / 1e-20, mass = 12.011 * 1.6605e-27;
  const double half = M_PI * std::sqrt(mass / k);
  integs();
  gearcoef();
  double emax = 0.0;
  const double e0 = 0.5 * k * 1e-20;
  while (sim.Times + 0.5 * sim.Dt < half) {
    gearprec();
    const double x = sim.X[0] * 1e-9, v = sim.Vx[0] * sim.Runit / sim.Tunit;
    emax = std::max(emax, std::fabs(0.5 * k * x * x + 0.5 * mass * v * v - e0) / e0);
  }
  EXPECT_NEAR(sim.X[0], -0.1, 1e-5);
  EXPECT_LT(emax, 1e-6);
  spring = Spring{};
}

TEST(Spring, OffLeavesEveryBitAsBefore) {
  zctest::TempModel m(model("1 1 0.1 0 0\n2 1 0 0.1 0\n", 2));
  auto run = [&](bool armed) {
    m.load();
    fake::reset();
    fake::gx = 0.3;
    spring = Spring{};
    if (armed) { // everything set but the switch
      spring.atom = 1;
      spring.tx = 0.5;
      spring.k = 64.0;
    }
    integs();
    gearcoef();
    for (int i = 0; i < 20; ++i) gearprec();
    spring = Spring{};
    return sim;
  };
  const State a = run(false);
  const State b = run(true);
  EXPECT_EQ(std::memcmp(a.X, b.X, sizeof a.X), 0);
  EXPECT_EQ(std::memcmp(a.Vy, b.Vy, sizeof a.Vy), 0);
  EXPECT_EQ(std::memcmp(a.Ax3, b.Ax3, sizeof a.Ax3), 0);
}
