// Physics checks of whole runs with the real potential: energy conservation of
// a free C60, and bit-for-bit reproducibility.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core.h"
#include "model.h"

using namespace zc;

namespace {

// The 60 vertices of a truncated icosahedron: the cyclic permutations of
// (0, +-1, +-3p), (+-1, +-(2+p), +-2p), (+-p, +-2, +-(2p+1)), edge 2.
std::vector<std::array<double, 3>> c60(double edge) {
  const double p = (1 + std::sqrt(5.0)) / 2;
  const double base[3][3] = {{0, 1, 3 * p}, {1, 2 + p, 2 * p}, {p, 2, 2 * p + 1}};
  std::vector<std::array<double, 3>> v;
  for (const auto& b : base)
    for (int sx : {1, -1})
      for (int sy : {1, -1})
        for (int sz : {1, -1}) {
          if ((b[0] == 0 && sx < 0)) continue;
          const double q[3] = {sx * b[0], sy * b[1], sz * b[2]};
          for (int r = 0; r < 3; ++r)
            v.push_back({q[r % 3] * edge / 2, q[(r + 1) % 3] * edge / 2, q[(r + 2) % 3] * edge / 2});
        }
  return v;
}

// A free C60 in an open 30 A cell, breathing and spinning.
zctest::Files c60_model(int nstep) {
  const double cel = 30e-10;
  auto v = c60(1.44);
  std::string atoms, vels;
  char buf[160];
  for (std::size_t i = 0; i < v.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%zu 1 %.12f %.12f %.12f\n", i + 1, v[i][0] * 1e-10 / cel,
                  v[i][1] * 1e-10 / cel, v[i][2] * 1e-10 / cel);
    atoms += buf;
    const double r = std::sqrt(v[i][0] * v[i][0] + v[i][1] * v[i][1] + v[i][2] * v[i][2]);
    // 400 m/s outwards plus a spin about z of 300 m/s at the radius.
    std::snprintf(buf, sizeof buf, "%.9f %.9f %.9f\n", 400 * v[i][0] / r - 300 * v[i][1] / r,
                  400 * v[i][1] / r + 300 * v[i][0] / r, 400 * v[i][2] / r);
    vels += buf;
  }
  zctest::Files f = zctest::dimer_files();
  f["fort3"] = "60 Nmole\n3.0e-9 3.0e-9 3.0e-9 Celx,Y,Z\n1 1 1 IpbcX,Y,Z\n2.5e-16 Dt\n" +
               std::to_string(nstep) + " 1 100 Nstep,Nse,Nsg\n0 Iprob\n";
  f["fort1"] = atoms + vels;
  return f;
}

struct Trace {
  std::vector<double> eh;
  State last;
};

// The headless runner's loop for n frame steps, Gstep 10.
Trace run(const zctest::TempModel& m, int frames) {
  Trace r;
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  m.load();
  sim.Gstep = 10;
  sim.Ns = 0;
  showatoms();
  cmd1();
  r.eh.push_back(sim.Eh);
  for (sim.Ns = 1; sim.Ns <= frames; ++sim.Ns) {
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
  auto v = c60(1.44);
  ASSERT_EQ(v.size(), 60u);
  for (std::size_t i = 0; i < v.size(); ++i) {
    int near = 0;
    for (std::size_t j = 0; j < v.size(); ++j) {
      if (i == j) continue;
      const double d = std::hypot(v[i][0] - v[j][0], v[i][1] - v[j][1], v[i][2] - v[j][2]);
      ASSERT_GT(d, 1.43);
      if (d < 1.45) ++near;
    }
    EXPECT_EQ(near, 3) << i;
  }
}

TEST(Physics, FreeC60ConservesTotalEnergy) {
  // 100 frame steps of Gstep 10: 4 + 99 * 10 = 994 integration steps of 0.25 fs.
  zctest::TempModel m(c60_model(200));
  Trace r = run(m, 100);
  double worst = 0.0;
  for (double e : r.eh) worst = std::max(worst, std::fabs(e - r.eh.front()));
  const double rel = worst / std::fabs(r.eh.front());
  RecordProperty("max_relative_drift", std::to_string(rel));
  std::printf("C60 free run: Eh0 = %.9e J, max |Eh - Eh0| / |Eh0| = %.3e over %zu frames\n",
              r.eh.front(), rel, r.eh.size() - 1);
  EXPECT_LT(rel, 1e-4);
  // Bound and moving: kinetic energy well above zero, no atom lost.
  EXPECT_GT(r.last.Ek, 0.0);
  EXPECT_EQ(r.last.Km, 90);
}

TEST(Physics, RunsAreReproducibleToTheBit) {
  zctest::TempModel m(c60_model(200));
  Trace a = run(m, 12);
  Trace b = run(m, 12);
  ASSERT_EQ(a.eh.size(), b.eh.size());
  for (std::size_t k = 0; k < a.eh.size(); ++k) EXPECT_EQ(a.eh[k], b.eh[k]);
  for (int i = 0; i < 60; ++i) {
    EXPECT_EQ(a.last.X[i], b.last.X[i]);
    EXPECT_EQ(a.last.Vz[i], b.last.Vz[i]);
    EXPECT_EQ(a.last.Sxy[i], b.last.Sxy[i]);
  }
}
