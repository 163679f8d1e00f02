// The stress average, the run driver's schedule and its start-up.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>

#include "core.h"
#include "fakeforce.h"
#include "model.h"

using namespace zc;

namespace {

// Builds the input files for two atoms of one species, a tenth of a cell apart, with opposite x
// velocities so that their momenta cancel. Only Nsg varies, because the stress window is derived
// from it.
zctest::Files model(int nsg) {
  zctest::Files f = zctest::dimer_files();
  f["fort3"] = "2 Nmole\n1.0e-8 1.0e-8 1.0e-8 Celx,Y,Z\n1 1 1 IpbcX,Y,Z\n2.0e-16 Dt\n"
               "100 3 " + std::to_string(nsg) + " Nstep,Nse,Nsg\n0 Iprob\n";
  f["fort1"] = "1 1 0 0 0\n2 1 0.1 0 0\n100 0 0\n-100 0 0\n";
  return f;
}

// Loads a model and runs cmd1 with the streams captured.
struct Started {
  std::string out, err;
  explicit Started(const zctest::TempModel& m, int gstep) {
    m.load();
    fake::reset();
    sim.Gstep = gstep;
    sim.Ns = 0;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    cmd1();
    out = testing::internal::GetCapturedStdout();
    err = testing::internal::GetCapturedStderr();
  }
};

} // namespace

TEST(Stress, WindowOfFourAndOfOne) {
  for (int nstr : {4, 1}) {
    sim = State{};
    sim.Nmole = 1;
    // The window length Nstr comes out as Nsg / 50, so 200 gives 4 and 50 gives 1.
    sim.Nsg = 50 * nstr;
    clearstress();
    ASSERT_EQ(sim.Nstr, nstr);
    std::vector<double> shown;
    // Sampling starts at step 2, so the first window of four holds only 2, 3 and 4, with mean 3.
    // That value stays on display until step 8 completes 5 to 8, giving 6.5.
    for (int ns = 2; ns <= 12; ++ns) {
      sim.Ns = ns;
      sim.Sxx[0] = ns;
      sim.Szx[0] = -ns;
      stress();
      shown.push_back(sim.Sxxdisp[0]);
      EXPECT_EQ(sim.Szxdisp[0], -sim.Sxxdisp[0]);
    }
    if (nstr == 4) {
      // Running mean of the first (short) window, then the mean of each window.
      EXPECT_THAT(shown, testing::ElementsAre(2, 2.5, 3, 3, 3, 3, 6.5, 6.5, 6.5, 6.5, 10.5));
    } else {
      EXPECT_THAT(shown, testing::ElementsAre(2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12));
    }
  }
}

TEST(Driver, Cmd1StartsTheRun) {
  zctest::TempModel m(model(120));
  Started s(m, 10);
  EXPECT_EQ(s.out, "SUBROUTINE INTER\n");
  char line[80];
  std::snprintf(line, sizeof line, "(step/10)0(Sys.temp.)%12.3f\n", sim.Tcur);
  EXPECT_EQ(s.err, line);
  EXPECT_EQ(fake::rebuilds, std::vector<int>{0});
  // 120 / 50 is cut to a whole number.
  EXPECT_EQ(sim.Nstr, 2);
  EXPECT_EQ(sim.Ek0, sim.Ek);
  EXPECT_EQ(sim.Eh0, sim.Ep0 + sim.Ek0);
  EXPECT_EQ(sim.Eh, sim.Eh0);
}

// Lists are rebuilt every 50 / Gstep frame steps, rounded down: 7 gives an interval of 7, and 1
// gives 50, beyond the 12 steps run.
TEST(Driver, ListRebuildSchedule) {
  struct Case {
    int gstep;
    std::vector<int> want;
  } cases[] = {
      {25, {2, 4, 6, 8, 10, 12}},
      {10, {5, 10}},
      {7, {7}},
      {1, {}},
  };
  for (const Case& c : cases) {
    zctest::TempModel m(model(50));
    Started s(m, c.gstep);
    // Drops the rebuild cmd1 made at step 0.
    fake::rebuilds.clear();
    testing::internal::CaptureStderr();
    // sim.Ns itself is the counter, because the fake list builder records it.
    for (sim.Ns = 1; sim.Ns <= 12; ++sim.Ns) {
      if (sim.Ns == 1)
        cmd2();
      else
        cmd3();
    }
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(fake::rebuilds, c.want) << c.gstep;
    // One temperature line per frame step from the second on.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 11) << c.gstep;
    // rfind from position 0 matches only at the very start, so this checks that the line for step
    // 12 does not come first.
    EXPECT_EQ(err.rfind("(step/" + std::to_string(c.gstep) + ")12(Sys.temp.)", 0) == 0,
              false);
    EXPECT_NE(err.find("(step/" + std::to_string(c.gstep) + ")12(Sys.temp.)"),
              std::string::npos);
    // Simulated time after frame step n: (4 + (n - 1) Gstep) Dt.
    EXPECT_NEAR(sim.Times, (4 + 11 * c.gstep) * 2.0e-16, 1e-27) << c.gstep;
  }
}

TEST(Driver, EndReportFormat) {
  zctest::TempModel m(model(50));
  Started s(m, 10);
  sim.Starttime = std::time(nullptr);
  testing::internal::CaptureStdout();
  cmd5();
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_THAT(out, testing::MatchesRegex("CPU TIME    \\[s\\]= +[0-9]+\\.[0-9][0-9]\n"
                                         "ELAPSED TIME\\[s\\]= +[0-9]+\\.[0-9][0-9]\n"));
  // The regex accepts any padding; this fixes the number field at 12 characters.
  EXPECT_EQ(out.find('\n'), std::string("CPU TIME    [s]=").size() + 12);
}
