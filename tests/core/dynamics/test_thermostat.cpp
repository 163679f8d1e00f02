// Kinetic energy, temperature, the velocity-scaling thermostat and its commands.
#include <gtest/gtest.h>

#include <cmath>

#include "core.h"
#include "fakeforce.h"
#include "kinetic.h"
#include "model.h"

using namespace zc;

namespace {

// Three atoms (species 1, 2, 4) with velocities, an optional boundary record.
zctest::Files trio(const std::string& mode, const std::string& bounds) {
  // Starting from the dimer's files keeps its fort12 and param; only the three files below are
  // replaced.
  zctest::Files f = zctest::dimer_files();
  // mode is appended last, so it must begin with the Iprob line and carry any Temp,Dtemp line
  // after it.
  f["fort3"] = "3 Nmole\n1.0e-8 1.0e-8 1.0e-8 Celx,Y,Z\n1 1 1 IpbcX,Y,Z\n2.0e-16 Dt\n"
               "3 1 50 Nstep,Nse,Nsg\n" + mode;
  // After the three atom lines come three velocities in m/s, each along a different axis: 300 on
  // x, -400 on y, 100 on z. A sum that drops an axis therefore loses a whole atom's energy.
  f["fort1"] = "1 1 0 0 0\n2 2 0.1 0 0\n3 4 0.2 0 0\n300 0 0\n0 -400 0\n0 0 100\n";
  f["fort2"] = bounds;
  return f;
}

// Measures again from the present velocities. After tscale this is the way to see the scaled
// temperature, because tscale leaves Tcur at the value from before scaling.
double free_temperature() {
  kinetic();
  return sim.Tcur;
}

} // namespace

TEST(Kinetic, FreeAtomsOfEverySpeciesCount) {
  zctest::TempModel m(trio("0 Iprob\n", ""));
  m.load();
  kinetic();
  const double v = sim.Tunit / sim.Runit;
  // Ekmas is indexed by species and already holds the factor 1/2 and the unit conversion, so
  // scaled velocities give joules directly.
  const double ek = sim.Ekmas[1] * (300 * v) * (300 * v) + sim.Ekmas[2] * (400 * v) * (400 * v) +
                    sim.Ekmas[4] * (100 * v) * (100 * v);
  EXPECT_NEAR(sim.Ek, ek, 1e-12 * ek);
  // In physical terms: 1/2 m v^2 with the atomic masses.
  const double u = 1.6605e-27;
  // The squares are 300, 400 and 100 m/s squared. Species 1 and 2 share the mass 12.011, species 4
  // has 63.546.
  EXPECT_NEAR(sim.Ek, 0.5 * u * (12.011 * 9e4 + 12.011 * 16e4 + 63.546 * 1e4), 1e-9 * ek);
  EXPECT_NEAR(sim.Tcur, (2.0 / 3.0) * sim.Ek / (sim.BOLTZ * 3), 1e-12 * sim.Tcur);
}

TEST(Kinetic, BoundaryAtomsAreLeftOutOnceEach) {
  // Atom 1 named twice: the denominator counts free atoms, not records.
  zctest::TempModel m(trio("0 Iprob\n", "1 0 0 0 0 0 0\n1 0 0 0 0 0 0\n"));
  m.load();
  kinetic();
  // Two free atoms remain. Subtracting both records from three would leave one and double the
  // temperature.
  EXPECT_NEAR(sim.Tcur, (2.0 / 3.0) * sim.Ek / (sim.BOLTZ * 2), 1e-12 * sim.Tcur);
  // With no free atom the formula would be 0/0. Both results must be exactly zero, and a NaN would
  // fail the comparison.
  zctest::TempModel all(trio("0 Iprob\n", "1 0 0 0 0 0 0\n2 0 0 0 0 0 0\n3 0 0 0 0 0 0\n"));
  all.load();
  kinetic();
  EXPECT_EQ(sim.Ek, 0.0);
  EXPECT_EQ(sim.Tcur, 0.0);
}

TEST(Thermostat, LineAndModes) {
  // The ramp target is the start value plus rate times time: 100 + 1.0e15 * 2e-13 = 300 K. With
  // the negative rate it comes to -100 K, which is held at 0.
  struct Case {
    const char* what;
    std::string mode;
    double times;
    double want; // temperature after scaling; < 0: unscaled
  } cases[] = {
      {"free", "0 Iprob\n", 0.0, -1},
      {"fixed", "1 Iprob\n300.0 0.0 Temp,Dtemp\n", 0.0, 300.0},
      {"fixed, any positive mode", "7 Iprob\n50.0 0.0 Temp,Dtemp\n", 0.0, 50.0},
      {"ramp", "2 Iprob\n100.0 1.0e15 Temp,Dtemp\n", 2e-13, 300.0},
      {"ramp floor", "2 Iprob\n100.0 -1.0e15 Temp,Dtemp\n", 2e-13, 0.0},
  };
  for (const Case& c : cases) {
    zctest::TempModel m(trio(c.mode, ""));
    m.load();
    // The ramp counts from Temp0, not from Temp, so the start value has to be in place before
    // tscale runs.
    sim.Temp0 = sim.Temp;
    sim.Times = c.times;
    sim.Gstep = 10;
    sim.Ns = 7;
    // Measured before the call, since the printed line and Tcur must both show this unscaled
    // value.
    const double before = free_temperature();
    testing::internal::CaptureStderr();
    tscale();
    const std::string err = testing::internal::GetCapturedStderr();
    char line[80];
    std::snprintf(line, sizeof line, "(step/10)7(Sys.temp.)%12.3f\n", before);
    EXPECT_EQ(err, line) << c.what;
    EXPECT_EQ(sim.Tcur, before) << c.what; // the measured value, not the scaled one
    const double after = free_temperature();
    // Free mode must leave the velocities untouched, hence exact equality. The + 1 keeps the
    // tolerance above zero when the target is 0 K.
    if (c.want < 0)
      EXPECT_EQ(after, before) << c.what;
    else
      EXPECT_NEAR(after, c.want, 1e-9 * (c.want + 1)) << c.what;
  }
}

TEST(Thermostat, CannotHeatFromRest) {
  zctest::TempModel m(trio("1 Iprob\n300.0 0.0 Temp,Dtemp\n", ""));
  m.load();
  // At zero temperature the ratio 300/0 is infinite, and infinity times a zero velocity is NaN.
  // The exact checks below fail on that.
  for (int i = 0; i < 3; ++i) sim.Vx[i] = sim.Vy[i] = sim.Vz[i] = 0.0;
  testing::internal::CaptureStderr();
  tscale();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(sim.Tcur, 0.0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(sim.Vx[i], 0.0);
}

TEST(Thermostat, BoundaryAtomsAreNotScaled) {
  zctest::TempModel m(trio("1 Iprob\n10.0 0.0 Temp,Dtemp\n", "3 0 0 0 0 0 0\n"));
  m.load();
  const double vz = sim.Vz[2];
  testing::internal::CaptureStderr();
  tscale();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(sim.Vz[2], vz);
  // The two free atoms start near 60 K, so a 10 K target has to change their velocities.
  EXPECT_NE(sim.Vx[0], 300.0 * (sim.Tunit / sim.Runit));
}

TEST(Thermostat, Commands) {
  zctest::TempModel m(trio("1 Iprob\n300.0 0.0 Temp,Dtemp\n", "3 0 0 0 0 0 0\n"));
  m.load();
  const double vx = sim.Vx[0], vz = sim.Vz[2];
  // The commands run in sequence on one model, so temp and factor are totals since loading.
  // Heating gives 4 * 300 = 1200 K and speeds times 2; the first Quenching returns to 300 K and
  // the second reaches 75 K and half speed.
  struct Case {
    void (*cmd)();
    const char* line;
    double iprob, temp, factor;
  } cases[] = {
      {Tempfree, "******** Temperature free ********\n", 0.0, 300.0, 1.0},
      {Tempfix, "******** Temperature fix ********\n", 1.0, 300.0, 1.0},
      {Heating, "********  Heating  ********\n", 1.0, 1200.0, 2.0},
      {Quenching, "********  Quenching  ********\n", 1.0, 300.0, 1.0},
      {Quenching, "********  Quenching  ********\n", 1.0, 75.0, 0.5},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    c.cmd();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    EXPECT_EQ(sim.Iprob, c.iprob);
    // Exact equality holds because the factors 4, 2 and their inverses are powers of two, which
    // round nothing here.
    EXPECT_EQ(sim.Temp, c.temp);
    // Boundary atoms are scaled by the commands too.
    EXPECT_EQ(sim.Vx[0], vx * c.factor);
    EXPECT_EQ(sim.Vz[2], vz * c.factor);
  }
}

TEST(Thermostat, HeatingInRampModeLeavesOnlyATransient) {
  zctest::TempModel m(trio("2 Iprob\n100.0 0.0 Temp,Dtemp\n", ""));
  m.load();
  sim.Temp0 = sim.Temp;
  Heating();
  EXPECT_EQ(sim.Temp, 400.0);
  testing::internal::CaptureStderr();
  tscale();
  testing::internal::GetCapturedStderr();
  // tscale works the target out afresh as Temp0 + 0 * Times = 100 K, which overwrites the 400 K
  // set by Heating.
  EXPECT_EQ(sim.Temp, 100.0);
  EXPECT_NEAR(free_temperature(), 100.0, 1e-9);
}

// Heating stops, with one line and nothing changed, before the target passes
// 1e6 K or an atom 1e5 m/s; the trio's fastest atom moves at 400 m/s.
TEST(Thermostat, HeatingStopsShortOfAbsurdTargetsAndSpeeds) {
  // Heating multiplies the target by 4 and speeds by 2: 4 * 2.5e5 is exactly 1e6 and passes, and 2
  // * 126 * 400 = 1.008e5 m/s is refused. In the last case 6e302 still fits a double but its
  // square does not, hence inf.
  struct Case {
    const char* name;
    double temp, speedup; // start target (K), factor on the start velocities
    const char* line;
  } cases[] = {
      {"target at the bound", 2.5e5, 1.0, "********  Heating  ********\n"},
      {"target past the bound", 2.6e5, 1.0,
       "(Heating refused: the target would be 1.040e+06 K, above 1e+06 K.)\n"},
      {"target not a number", std::nan(""), 1.0,
       "(Heating refused: the target would be nan K, above 1e+06 K.)\n"},
      {"speed past the bound", 300.0, 126.0,
       "(Heating refused: atom 2 would move at 1.008e+05 m/s, above 1e+05 m/s.)\n"},
      {"speed overflows", 300.0, 1e300,
       "(Heating refused: atom 1 would move at inf m/s, above 1e+05 m/s.)\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zctest::TempModel m(trio("1 Iprob\n300.0 0.0 Temp,Dtemp\n", ""));
    m.load();
    // Set after loading, so that the NaN target never has to pass through the text of fort3.
    sim.Temp = c.temp;
    for (int i = 0; i < 3; ++i) {
      sim.Vx[i] *= c.speedup;
      sim.Vy[i] *= c.speedup;
      sim.Vz[i] *= c.speedup;
    }
    const double vy = sim.Vy[1];
    // Refusal lines open with a parenthesis and the normal line with an asterisk, so the expected
    // text also tells which outcome to check.
    const bool refused = c.line[0] == '(';
    testing::internal::CaptureStderr();
    Heating();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
    EXPECT_EQ(sim.Vy[1], refused ? vy : 2.0 * vy);
    if (!refused) {
      EXPECT_EQ(sim.Temp, 4.0 * c.temp);
    }
  }
}
