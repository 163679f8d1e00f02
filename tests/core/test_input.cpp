// Model input: echo lines, numbering conventions, and the refusal of bad input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "core.h"
#include "model.h"

using namespace zc;
using zctest::Files;
using zctest::TempModel;

namespace {

std::string fmt(const char* f, double v) {
  char b[64];
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// Five atoms in a line, open cell; groups and boundary records as given.
Files five(const std::string& groups, const std::string& bounds, const std::string& iprob) {
  Files f = zctest::dimer_files();
  f["fort3"] = "5 Nmole\n2.0e-9 2.0e-9 2.0e-9 Celx,Y,Z\n1 1 1 IpbcX,Y,Z\n2.0e-16 Dt\n"
               "3 1 50 Nstep,Nse,Nsg\n" + iprob;
  f["fort1"] = "1 1 -0.2 0 0\n2 2 -0.1 0 0\n3 1 0 0 0\n4 4 0.1 0 0\n5 1 0.2 0 0\n"
               "100 0 0\n0 200 0\n0 0 300\n0 0 0\n-50 0 0\n";
  f["fort12"] = groups;
  f["fort2"] = bounds;
  return f;
}

} // namespace

TEST(Input, EchoLinesExactly) {
  TempModel m(five("0", "", "2 Iprob\n300.0 -10.0 Temp,Dtemp\n"));
  testing::internal::CaptureStderr();
  m.load();
  std::string err = testing::internal::GetCapturedStderr();
  err = err.substr(err.find("Nmole"));
  const std::string expect = "Nmole       5\n"
                             "Celx,Y,Z  2.00000e-09  2.00000e-09  2.00000e-09\n"
                             "IpbcX,Y,Z   1   1   1\n"
                             "Dt  2.00000e-16\n"
                             "Nstep,Nse,Nsg       3       1      50\n"
                             "Temp,Dtemp  3.00000e+02 -1.00000e+01\n"
                             "Runit=  2.00000e-09\n"
                             "Unite=  1.01338e-18\n" +
                             fmt("Tunit= %12.5e\n", sim.Tunit) +
                             fmt("Ekmas[1]= %12.5e\n", sim.Ekmas[1]) +
                             fmt("Ekmas[4]= %12.5e\n", sim.Ekmas[4]);
  EXPECT_EQ(err, expect);
  EXPECT_EQ(sim.Iprob, 2.0);
  EXPECT_EQ(sim.Temp, 300.0);
  EXPECT_EQ(sim.Dtemp, -10.0);
  // Velocities become scaled with the factor formed first.
  EXPECT_EQ(sim.Vx[0], 100.0 * (sim.Tunit / sim.Runit));
  EXPECT_EQ(sim.Vz[2], 300.0 * (sim.Tunit / sim.Runit));
  EXPECT_EQ(sim.Ispe[3], 4);
}

TEST(Input, FreeModeNeedsNoTemperatureEntry) {
  TempModel m(five("0", "", "0 Iprob\n"));
  m.load();
  EXPECT_EQ(sim.Iprob, 0.0);
  EXPECT_EQ(sim.Temp, 0.0);
  EXPECT_EQ(sim.Dtemp, 0.0);
}

TEST(Input, GroupsAndBoundaryCountFromOneShownAtomsFromZero) {
  TempModel m(five("2\n1 5\n2 2 5\n", "3 1 0 1 10.0 0 -20.0\n3 0 1 0 0 5.0 0\n", "0 Iprob\n"));
  m.write("fort13", "1 4\n");
  m.load();
  EXPECT_EQ(sim.Kkv, 2);
  EXPECT_EQ(sim.Kvmax[0], 1);
  EXPECT_EQ(sim.Nkv[0], 4);
  EXPECT_EQ(sim.Nkv[NGMEM + 0], 1);
  EXPECT_EQ(sim.Nkv[NGMEM + 1], 4);
  // An atom in two groups keeps the later one.
  EXPECT_EQ(sim.Nkvr[4], 1);
  EXPECT_EQ(sim.Nkvr[1], 1);
  EXPECT_EQ(sim.Nkvr[0], -1);
  // Both records of atom 3 are kept and counted.
  EXPECT_EQ(sim.Nbound, 2);
  EXPECT_EQ(sim.Ibound[0], 2);
  EXPECT_EQ(sim.Ibound[1], 2);
  EXPECT_EQ(sim.Ibflag[2], 1);
  EXPECT_EQ(sim.Ibflag[0], 0);
  EXPECT_EQ(sim.Vbz[0], -20.0 * (sim.Tunit / sim.Runit));
  EXPECT_EQ(sim.Vby[1], 5.0 * (sim.Tunit / sim.Runit));

  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(m.dir());
  testing::internal::CaptureStderr();
  showatoms();
  std::string err = testing::internal::GetCapturedStderr();
  std::filesystem::current_path(old);
  EXPECT_EQ(err, "Max. visualized atoms is Nshow=1\n");
  EXPECT_EQ(sim.Nshow, 1);
  EXPECT_EQ(sim.Ishow[0], 4);
}

TEST(Input, AllAtomsShownWithoutTheListSilently) {
  TempModel m(five("", "", "0 Iprob\n"));
  m.load();
  EXPECT_EQ(sim.Kkv, 0); // an empty group file has no groups
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(m.dir());
  testing::internal::CaptureStderr();
  showatoms();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  std::filesystem::current_path(old);
  ASSERT_EQ(sim.Nshow, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sim.Ishow[i], i);
}

namespace {

struct Refusal {
  const char* name;
  const char* file; // below data/; "" removes nothing
  std::string text; // new contents, or "<missing>" to delete the file
  const char* line; // the expected message line
};

std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

std::string fort3(const std::string& nmole, const std::string& cell, const std::string& dt,
                  const std::string& steps) {
  return nmole + " Nmole\n" + cell + " Celx,Y,Z\n1 1 1 IpbcX,Y,Z\n" + dt + " Dt\n" + steps +
         " Nstep,Nse,Nsg\n0 Iprob\n";
}

const std::string kCell = "1e-9 1e-9 1e-9";

std::vector<Refusal> refusals() {
  return {
      {"MissingCoordinates", "fort1", "<missing>", "data/fort1 : no such file.\n"},
      {"MissingGroups", "fort12", "<missing>", "data/fort12 : no such file.\n"},
      {"NotAnInteger", "fort3", "two Nmole\n", "data/fort3 : Nmole: 'two' is not an integer.\n"},
      {"NotANumber", "fort3", fort3("2", "1e-9 1x-9 1e-9", "2e-16", "3 1 50"),
       "data/fort3 : Cely: '1x-9' is not a number.\n"},
      {"ParamCutShort", "fort3", "2 Nmole\n1e-9 1e-9 1e-9 Celx,Y,Z\n1 1\n",
       "data/fort3 : file ends before IpbcZ.\n"},
      {"TooManyAtoms", "fort3", fort3("201", kCell, "2e-16", "3 1 50"),
       "data/fort3 : Nmole 201 is outside 0..200.\n"},
      {"EdgeNotPositive", "fort3", fort3("2", "1e-9 0 1e-9", "2e-16", "3 1 50"),
       "data/fort3 : a cell edge is not positive.\n"},
      {"DtNotPositive", "fort3", fort3("2", kCell, "-1e-16", "3 1 50"),
       "data/fort3 : Dt -1e-16 is not positive.\n"},
      {"NseBelowOne", "fort3", fort3("2", kCell, "2e-16", "3 0 50"),
       "data/fort3 : Nse 0 is below 1.\n"},
      {"NsgBelowFifty", "fort3", fort3("2", kCell, "2e-16", "3 1 49"),
       "data/fort3 : Nsg 49 is below 50.\n"},
      {"TemperatureMissing", "fort3",
       "2 Nmole\n1e-9 1e-9 1e-9 Celx,Y,Z\n1 1 1 IpbcX,Y,Z\n2e-16 Dt\n3 1 50 Nstep,Nse,Nsg\n1 Iprob\n",
       "data/fort3 : file ends before Temp.\n"},
      {"CoordinatesCutShort", "fort1", "1 1 0 0 0\n2 1 0.1 0 0\n0 0 0\n0 0\n",
       "data/fort1 : file ends before the velocity of atom 2.\n"},
      {"BadSpecies", "fort1", "1 1 0 0 0\n2 3 0.1 0 0\n0 0 0\n0 0 0\n",
       "data/fort1 : atom 2: species code 3 is not 1, 2 or 4.\n"},
      {"GroupAtomOutside", "fort12", "1\n2 1 3\n", "data/fort12 : group 1: atom 3 is outside 1..2.\n"},
      {"TooManyGroups", "fort12", "6\n", "data/fort12 : 6 groups is outside 0..5.\n"},
      {"GroupTooLarge", "fort12", "1\n201\n", "data/fort12 : group 1: 201 members is outside 0..200.\n"},
      {"GroupCutShort", "fort12", "1\n2 1\n", "data/fort12 : file ends before member 2 of group 1.\n"},
      {"BoundaryAtomOutside", "fort2", "0 1 1 1 0 0 0\n",
       "data/fort2 : boundary record 1: atom 0 is outside 1..2.\n"},
      {"BoundaryCutShort", "fort2", "1 1 1 1 0 0 0\n2 1 1\n",
       "data/fort2 : file ends before boundary record 2.\n"},
      {"TooManyBoundaryRecords", "fort2", repeat("1 1 1 1 0 0 0\n", 51),
       "data/fort2 : more than 50 boundary records.\n"},
  };
}

class Refused : public testing::TestWithParam<Refusal> {};

} // namespace

TEST_P(Refused, OneLineAndStatusMinusOne) {
  const Refusal& r = GetParam();
  TempModel m(zctest::dimer_files());
  if (r.text == "<missing>")
    std::filesystem::remove(std::filesystem::path(m.dir()) / "data" / r.file);
  else
    m.write(r.file, r.text);
  EXPECT_EXIT(m.load(), testing::ExitedWithCode(255), testing::EndsWith(r.line));
}

INSTANTIATE_TEST_SUITE_P(Input, Refused, testing::ValuesIn(refusals()),
                         [](const testing::TestParamInfo<Refusal>& i) { return i.param.name; });

TEST(Input, ShownAtomsRefused) {
  struct Case {
    std::string text, line;
  } cases[] = {
      {"1 2\n", "data/fort13 : shown atom 2 is outside 0..1.\n"},
      {"201\n", "data/fort13 : Nshow 201 is outside 0..200.\n"},
      {"2 0\n", "data/fort13 : file ends before shown atom 2.\n"},
  };
  for (const Case& c : cases) {
    TempModel m(zctest::dimer_files());
    m.write("fort13", c.text);
    m.load();
    EXPECT_EXIT(
        {
          std::filesystem::current_path(m.dir());
          showatoms();
        },
        testing::ExitedWithCode(255), testing::EndsWith(c.line))
        << c.text;
  }
}
