// Candidate lists rebuilt when atoms have moved, not only on the fixed
// schedule: a dragged atom and a fast one get their bond at once.
#include <gtest/gtest.h>

#include <cmath>

#include "core.h"
#include "mimage.h"
#include "shared_models.h"

using namespace zc;

namespace {

// Pairs closer than the bond cutoff, counted over all pairs.
int bonds_by_hand() {
  const Cell c = cell();
  int n = 0;
  for (int i = 0; i < sim.Nmole; ++i)
    for (int j = i + 1; j < sim.Nmole; ++j) {
      double dx, dy, dz;
      separation(c, i, j, dx, dy, dz);
      if (std::sqrt(dx * dx + dy * dy + dz * dz) < sim.Rc2) ++n;
    }
  return n;
}

// Two carbon atoms on x, b at distance d (A) from a moving at v (m/s) along x,
// Gstep 10: the schedule rebuilds the lists at frame steps 5, 10, ...
void start(double d, double v) {
  zctest::Model m;
  m.atoms = {{1, 0.0, 0.0, 0.0}, {1, d, 0.0, 0.0}};
  m.velocity = {{0.0, 0.0, 0.0}, {v, 0.0, 0.0}};
  m.run = "2.0e-16 Dt\n100 1 50 Nstep,Nse,Nsg\n0 Iprob\n";
  zctest::load(m);
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  sim.Gstep = 10;
  sim.Ns = 0;
  cmd1();
  sim.Ns = 1;
  cmd2();
}

void frames(int last) {
  for (sim.Ns = 2; sim.Ns <= last; ++sim.Ns) cmd3();
  testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
}

} // namespace

TEST(ListMove, DraggedAtomIsBondedAtTheNextFrameStep) {
  start(3.0, 0.0);
  ASSERT_EQ(sim.Kkm, 0); // 3 A: beyond the lists' 2.6 A reach
  // What a drag does between frames: b is put 1.6 A from a.
  sim.X[1] = 1.6 * zctest::angstrom();
  frames(2); // frame step 2 is not on the schedule
  EXPECT_EQ(bonds_by_hand(), 1);
  EXPECT_EQ(sim.Km, 1);
}

TEST(ListMove, FastAtomIsBondedBeforeTheScheduledRebuild) {
  // 1.5e4 m/s covers 0.03 A a step: from 2.7 A to about 1.7 A by frame
  // step 4, before the first scheduled rebuild at 5.
  start(2.7, -1.5e4);
  ASSERT_EQ(sim.Kkm, 0);
  frames(4);
  EXPECT_EQ(bonds_by_hand(), 1);
  EXPECT_EQ(sim.Km, 1);
  EXPECT_LT(sim.Ep, 0.0); // the bond's energy is counted
}
