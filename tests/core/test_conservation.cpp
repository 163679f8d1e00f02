// Physics checks of whole runs with the real potential: energy conservation of
// a free C60, and bit-for-bit reproducibility.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "core.h"
#include "model.h"
#include "shared_models.h"

using namespace zc;

namespace {

// A free C60 (bonds 1.44 A) in an open 30 A cell, breathing and spinning.
zctest::Files c60_model(int nstep, const char* dt = "2.5e-16") {
  zctest::Model m = zctest::c60(1.44);
  for (const zctest::Atom& a : m.atoms) {
    const double r = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    // 400 m/s outwards plus a spin about z of 300 m/s at the radius.
    m.velocity.push_back({400 * a.x / r - 300 * a.y / r, 400 * a.y / r + 300 * a.x / r,
                          400 * a.z / r});
  }
  m.run = std::string(dt) + " Dt\n" + std::to_string(nstep) + " 1 100 Nstep,Nse,Nsg\n0 Iprob\n";
  return zctest::files(m);
}

struct Trace {
  std::vector<double> eh;
  State last;
};

// The headless runner's loop for n frame steps, Gstep 10; with fresh, the
// pair lists are also rebuilt before every frame step.
Trace run(const zctest::TempModel& m, int frames, bool fresh = false) {
  Trace r;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  m.load();
  sim.Gstep = 10;
  sim.Ns = 0;
  cmd1();
  r.eh.push_back(sim.Eh);
  for (sim.Ns = 1; sim.Ns <= frames; ++sim.Ns) {
    if (fresh) bkeep();
    if (sim.Ns == 1)
      cmd2();
    else
      cmd3();
    eout();
    r.eh.push_back(sim.Eh);
  }
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  r.last = sim;
  return r;
}

} // namespace

TEST(Physics, C60GeometryIsSound) {
  const auto v = zctest::c60(1.44).atoms;
  ASSERT_EQ(v.size(), 60u);
  for (std::size_t i = 0; i < v.size(); ++i) {
    int near = 0;
    for (std::size_t j = 0; j < v.size(); ++j) {
      if (i == j) continue;
      const double d = std::hypot(v[i].x - v[j].x, v[i].y - v[j].y, v[i].z - v[j].z);
      ASSERT_GT(d, 1.43);
      if (d < 1.45) ++near;
    }
    EXPECT_EQ(near, 3) << i;
  }
}

double drift(const Trace& r) {
  double worst = 0.0;
  for (double e : r.eh) worst = std::max(worst, std::fabs(e - r.eh.front()));
  return worst / std::fabs(r.eh.front());
}

TEST(Physics, FreeC60ConservesTotalEnergy) {
  // 100 frame steps of Gstep 10: 4 + 99 * 10 = 994 integration steps of 0.25 fs.
  zctest::TempModel m(c60_model(200));
  Trace r = run(m, 100);
  const double rel = drift(r);
  // The same 250 fs in steps of half the length.
  zctest::TempModel half(c60_model(400, "1.25e-16"));
  const double rel2 = drift(run(half, 199));
  RecordProperty("max_relative_drift", std::to_string(rel));
  std::printf("C60 free run: Eh0 = %.9e J, max |Eh - Eh0| / |Eh0| = %.3e over %zu frames; "
              "%.3e with half the step\n",
              r.eh.front(), rel, r.eh.size() - 1, rel2);
  // 1.37e-9 is measured. It is the truncation error of a smooth trajectory,
  // which rounding-level differences (another libm) move by far less than the
  // margin to 2e-9; a 0.1 % error in a corrector coefficient (3.1e-9) or a
  // wrong Runge-Kutta weight in one stage (2.7e-9 for 2.01 in place of 2)
  // already exceed it.
  EXPECT_LT(rel, 2e-9);
  // The error of a fourth-order method falls 16-fold when the step is halved
  // (27-fold is measured); a lower order would fall 8-fold or less.
  EXPECT_GT(rel / rel2, 12.0);
  // Bound and moving: kinetic energy well above zero, no atom lost.
  EXPECT_GT(r.last.Ek, 0.0);
  EXPECT_EQ(r.last.Km, 90);
}

TEST(Physics, RunsAreReproducibleToTheBit) {
  // Also when the lists are rebuilt at other times than the schedule: pairs
  // are taken in list order, so complete lists give the same sums.
  zctest::TempModel m(c60_model(200));
  Trace a = run(m, 12);
  Trace b = run(m, 12, true);
  ASSERT_EQ(a.eh.size(), b.eh.size());
  for (std::size_t k = 0; k < a.eh.size(); ++k) EXPECT_EQ(a.eh[k], b.eh[k]);
  for (int i = 0; i < 60; ++i) {
    EXPECT_EQ(a.last.X[i], b.last.X[i]);
    EXPECT_EQ(a.last.Vz[i], b.last.Vz[i]);
    EXPECT_EQ(a.last.Sxy[i], b.last.Sxy[i]);
  }
}
