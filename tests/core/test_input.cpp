// Model input: echo lines, numbering conventions, and the refusal of bad input.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "core.h"
#include "glparam.h"
#include "model.h"

using namespace zc;
using zctest::Files;
using zctest::TempModel;

namespace {

std::string fmt(const char* f, double v) {
  char b[64];
  // The buffer bounds the result: snprintf would cut a longer text at 63 characters. The number
  // formats used with this helper stay well below that.
  std::snprintf(b, sizeof b, f, v);
  return b;
}

// Five atoms in a line, open cell; groups and boundary records as given.
Files five(const std::string& groups, const std::string& bounds, const std::string& iprob) {
  // Starts from the dimer's complete set of files, so an input that is not replaced here keeps its
  // dimer contents. The four files set below are the ones that must agree with a count of five
  // atoms.
  Files f = zctest::dimer_files();
  // Each value line ends with a label naming its entries. The Iprob part comes last and is
  // supplied by the caller, because whether a temperature line must follow depends on its value.
  f["fort3"] = "5 Nmole\n2.0e-9 2.0e-9 2.0e-9 Celx,Y,Z\n1 1 1 IpbcX,Y,Z\n2.0e-16 Dt\n"
               "3 1 50 Nstep,Nse,Nsg\n" + iprob;
  // First the rows of atom number, species and position, then one velocity row per atom in the
  // same order. Positions are in units of the x edge, so with 2 nm edges a step of 0.1 puts
  // neighbours 2 A apart. The species codes 1, 2 and 4 all occur.
  f["fort1"] = "1 1 -0.2 0 0\n2 2 -0.1 0 0\n3 1 0 0 0\n4 4 0.1 0 0\n5 1 0.2 0 0\n"
               "100 0 0\n0 200 0\n0 0 300\n0 0 0\n-50 0 0\n";
  f["fort12"] = groups;
  f["fort2"] = bounds;
  return f;
}

} // namespace

TEST(Input, EchoLinesExactly) {
  TempModel m(five("0", "", "2 Iprob\n300.0 -10.0 Temp,Dtemp\n"));
  // The echo goes to stderr, so the capture must start before load() and end before the text is
  // compared.
  testing::internal::CaptureStderr();
  m.load();
  std::string err = testing::internal::GetCapturedStderr();
  // Drops whatever was printed before the first echo line. If "Nmole" is missing altogether,
  // find() gives npos and substr() throws, which also fails the test.
  err = err.substr(err.find("Nmole"));
  // The fixed text pins both the column widths and the values. Runit comes out as the 2 nm x edge.
  // The last three lines are formatted from the loaded state itself, so they pin the layout and
  // the order of the echo but not the size of Tunit or Ekmas.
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
  // The third velocity row, 0 0 300, belongs to atom 3, which is index 2 in the arrays.
  EXPECT_EQ(sim.Vz[2], 300.0 * (sim.Tunit / sim.Runit));
  // The species code is stored as written in the file, here 4, and is not renumbered to a dense
  // index.
  EXPECT_EQ(sim.Ispe[3], 4);
}

TEST(Input, FreeModeNeedsNoTemperatureEntry) {
  TempModel m(five("0", "", "0 Iprob\n"));
  m.load();
  EXPECT_EQ(sim.Iprob, 0.0);
  // sim is shared by all tests of the process, and another test loads 300 K with a ramp of -10.
  // Zeros here therefore also show that load() leaves no temperature behind from an earlier model
  // when the entry is absent.
  EXPECT_EQ(sim.Temp, 0.0);
  EXPECT_EQ(sim.Dtemp, 0.0);
}

TEST(Input, GroupsAndBoundaryCountFromOneShownAtomsFromZero) {
  // Group file: two groups, the first with one member (atom 5), the second with two (atoms 2 and
  // 5). Boundary file: a record is an atom number, three axis flags and three velocities, and both
  // records name atom 3. These files count atoms from one, while the arrays checked below count
  // from zero.
  TempModel m(five("2\n1 5\n2 2 5\n", "3 1 0 1 10.0 0 -20.0\n3 0 1 0 0 5.0 0\n", "0 Iprob\n"));
  // The list of shown atoms counts from zero, unlike the other files: one entry, 4, which is the
  // fifth atom.
  m.write("fort13", "1 4\n");
  m.load();
  EXPECT_EQ(sim.Kkv, 2);
  EXPECT_EQ(sim.Kvmax[0], 1);
  EXPECT_EQ(sim.Nkv[0], 4);
  // Members lie in rows of NGMEM entries, one row for each group, so the second group starts at
  // NGMEM however few members the first one has.
  EXPECT_EQ(sim.Nkv[NGMEM + 0], 1);
  EXPECT_EQ(sim.Nkv[NGMEM + 1], 4);
  // An atom in two groups keeps the later one.
  EXPECT_EQ(sim.Nkvr[4], 1);
  EXPECT_EQ(sim.Nkvr[1], 1);
  // Atom 1 is in no group, which is marked by -1 because 0 is a valid group index.
  EXPECT_EQ(sim.Nkvr[0], -1);
  // Both records of atom 3 are kept and counted.
  EXPECT_EQ(sim.Nbound, 2);
  EXPECT_EQ(sim.Ibound[0], 2);
  EXPECT_EQ(sim.Ibound[1], 2);
  // Ibflag is indexed by atom, not by record or axis: atom 3 (index 2) has a record and is marked,
  // atom 1 is not. Read as the axis flags of the first record, 1 0 1, entry 0 would have to be 1.
  // The velocities below are indexed by record instead.
  EXPECT_EQ(sim.Ibflag[2], 1);
  EXPECT_EQ(sim.Ibflag[0], 0);
  EXPECT_EQ(sim.Vbz[0], -20.0 * (sim.Tunit / sim.Runit));
  EXPECT_EQ(sim.Vby[1], 5.0 * (sim.Tunit / sim.Runit));

  // showatoms() finds data/fort13 relative to the working directory, so the test moves into the
  // model's directory and goes back afterwards. The directory belongs to the whole process, and
  // staying there would affect the tests that follow.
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
  // Goes back before the ASSERT below, which returns from the test when it fails and would
  // otherwise leave the process in the model's directory.
  std::filesystem::current_path(old);
  ASSERT_EQ(sim.Nshow, 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(sim.Ishow[i], i);
}

namespace {

// One refused input. The name becomes part of the test's name, so it must be unique and made of
// letters and digits.
struct Refusal {
  const char* name;
  const char* file; // below data/; "" removes nothing
  // New contents; or "<missing>" to delete the file, "<fifo>", "<dir>",
  // "<devzero>" (a link to /dev/zero) or "<huge>" (a regular file of 1 MiB + 1)
  std::string text;
  // Compared with the end of stderr, so it must include the closing newline. Text printed earlier,
  // such as echo lines, does not matter, but nothing may follow the message.
  std::string line; // the expected message line
};

// Test names stay the same from build to build (no dump of the strings' bytes).
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

std::string repeat(const std::string& s, int n) {
  std::string r;
  for (int i = 0; i < n; ++i) r += s;
  return r;
}

// A parameter file with the three flags at 1, which means open axes, and no temperature entry. The
// arguments are pasted in as text, so a row can also pass a malformed number.
std::string fort3(const std::string& nmole, const std::string& cell, const std::string& dt,
                  const std::string& steps) {
  return nmole + " Nmole\n" + cell + " Celx,Y,Z\n1 1 1 IpbcX,Y,Z\n" + dt + " Dt\n" + steps +
         " Nstep,Nse,Nsg\n0 Iprob\n";
}

// Edges of 10 A. Positions are in units of the x edge, so in this cell a coordinate of 0.1 is 1 A.
const std::string kCell = "1e-9 1e-9 1e-9";

// The dimer's parameter file with the periodicity flags given.
std::string periodic(const std::string& cell, const std::string& flags) {
  // A flag of 0 makes the axis periodic and 1 leaves it open, so "0 1 1" is periodic along x
  // alone.
  return "2 Nmole\n" + cell + " Celx,Y,Z\n" + flags +
         " IpbcX,Y,Z\n2e-16 Dt\n3 1 50 Nstep,Nse,Nsg\n0 Iprob\n";
}

// Two atoms (species a and b) at the positions given, at rest.
std::string pair(int a, const std::string& pa, int b, const std::string& pb) {
  // The positions are in units of the x edge on all three axes, also where y or z is longer. With
  // edges of 1, 2 and 1 nm, the y limit is half an edge (1 nm) plus the margin of 100 nm, which is
  // 101 units: -101.01 is refused and 100.99 is accepted.
  return "1 " + std::to_string(a) + " " + pa + "\n2 " + std::to_string(b) + " " + pb +
         "\n0 0 0\n0 0 0\n";
}

// Each row alters one or two files of the valid dimer model, so a row must pass the checks that
// come before the one it is meant for. Distances use the nearest image on periodic axes: in
// AtomsCoincideCellsApart, z = -2.0 and 1.02 differ by 3.02 edges, three whole edges drop out, and
// 0.02 of 10 A leaves 0.2 A. LongTokenCut has about 200000 bytes, below the file size limit, so
// its token is what gets refused.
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
      // Values that parse but cannot be computed.
      {"EdgeUnderflows", "fort3", fort3("2", "1e-300 1e-9 1e-9", "2e-16", "3 1 50"),
       "data/fort3 : cell edge 1e-300 m is outside 1e-10..1e-06 m.\n"},
      {"EdgeTooLong", "fort3", fort3("2", "1e-9 1e-9 2e-6", "2e-16", "3 1 50"),
       "data/fort3 : cell edge 2e-06 m is outside 1e-10..1e-06 m.\n"},
      {"DtHuge", "fort3", fort3("2", kCell, "1e200", "3 1 50"),
       "data/fort3 : Dt 1e+200 is above 1e-14 s.\n"},
      {"TargetBelowZero", "fort3",
       "2 Nmole\n1e-9 1e-9 1e-9 Celx,Y,Z\n1 1 1 IpbcX,Y,Z\n2e-16 Dt\n3 1 50 Nstep,Nse,Nsg\n"
       "1 Iprob\n-5 0 Temp,Dtemp\n",
       "data/fort3 : Temp -5 is below 0 K.\n"},
      {"TargetAboveTheLimit", "fort3",
       "2 Nmole\n1e-9 1e-9 1e-9 Celx,Y,Z\n1 1 1 IpbcX,Y,Z\n2e-16 Dt\n3 1 50 Nstep,Nse,Nsg\n"
       "1 Iprob\n1e308 0 Temp,Dtemp\n",
       "data/fort3 : Temp 1e+308 is above 1e+06 K.\n"},
      {"RampTooSteep", "fort3",
       "2 Nmole\n1e-9 1e-9 1e-9 Celx,Y,Z\n1 1 1 IpbcX,Y,Z\n2e-16 Dt\n3 1 50 Nstep,Nse,Nsg\n"
       "2 Iprob\n300 -1.01e16 Temp,Dtemp\n",
       "data/fort3 : Dtemp -1.01e+16 is outside -1e+16..1e+16 K/s.\n"},
      // Positions within the cell widened by 1e-7 m: here 100 x-edges on every side.
      {"PositionFarOutside", "fort1", pair(1, "-1e308 0 0", 1, "0.2 0 0"),
       "data/fort1 : atom 1: x -1e+308 lies more than 1e-07 m outside the cell.\n"},
      {"PositionBeyondTheMarginOfALongEdge", "fort3+fort1",
       periodic("1e-9 2e-9 1e-9", "1 1 1") + "|" + pair(1, "0 0 0", 1, "0 -101.01 0"),
       "data/fort1 : atom 2: y -101.01 lies more than 1e-07 m outside the cell.\n"},
      {"PositionBeyondTheMarginOfAPeriodicAxis", "fort3+fort1",
       periodic("1e-9 1e-9 1e-9", "1 1 0") + "|" + pair(1, "0 0 100.51", 1, "0 0 0"),
       "data/fort1 : atom 1: z 100.51 lies more than 1e-07 m outside the cell.\n"},
      {"VelocityOverflows", "fort1", "1 1 0 0 0\n2 1 0.1315 0 0\n0 0 0\n1e154 0 0\n",
       "data/fort1 : atom 2: the velocity is not below the speed of light.\n"},
      {"VelocityOfLight", "fort1", "1 1 0 0 0\n2 1 0.1315 0 0\n0 3e8 0\n0 0 0\n",
       "data/fort1 : atom 1: the velocity is not below the speed of light.\n"},
      {"BoundaryVelocityOfLight", "fort2", "1 1 1 1 0 0 -3e8\n",
       "data/fort2 : boundary record 1: the velocity is not below the speed of light.\n"},
      // Atoms on top of each other, also through the periodic image.
      {"AtomsCoincide", "fort1", pair(1, "0.1 0.2 0.3", 2, "0.1 0.2 0.3"),
       "data/fort1 : atoms 1 and 2 are 0.0000 A apart, closer than 0.5 A.\n"},
      {"AtomsAlmostCoincide", "fort1", pair(1, "0 0 0", 4, "0.049 0 0"),
       "data/fort1 : atoms 1 and 2 are 0.4900 A apart, closer than 0.5 A.\n"},
      // fort3 of the dimer is open; the other cases set their cell in fort3.
      {"AtomsCoincideByTheImage", "fort3+fort1", periodic(kCell, "0 1 1") + "|" +
                                                     pair(1, "-0.5 0 0", 1, "0.5 0 0"),
       "data/fort1 : atoms 1 and 2 are 0.0000 A apart, closer than 0.5 A.\n"},
      {"AtomsCoincideCellsApart", "fort3+fort1", periodic(kCell, "1 1 0") + "|" +
                                                     pair(1, "0 0 -2.0", 1, "0 0 1.02"),
       "data/fort1 : atoms 1 and 2 are 0.2000 A apart, closer than 0.5 A.\n"},
      // Periodic edges shorter than twice the longest cutoff present.
      {"EdgeBelowTwiceTheBond", "fort3", periodic("3.9e-10 1e-9 1e-9", "0 1 1"),
       "data/fort3 : the periodic x edge 3.9000 A is shorter than twice the 2.0000 A cutoff of "
       "the model.\n"},
      {"EdgeBelowTwiceTheCarbonBodies", "fort3+fort1",
       periodic("1.7e-9 1.7e-9 1.706e-9", "1 1 0") + "|" + pair(1, "0 0 0", 2, "0.2 0 0"),
       "data/fort3 : the periodic z edge 17.0600 A is shorter than twice the 8.5304 A cutoff of "
       "the model.\n"},
      {"EdgeBelowTwiceCopper", "fort3+fort1", periodic("1.1e-9 1.2e-9 1.2e-9", "0 0 0") + "|" +
                                                  pair(4, "0 0 0", 4, "0.25 0 0"),
       "data/fort3 : the periodic x edge 11.0000 A is shorter than twice the 5.7000 A cutoff of "
       "the model.\n"},
      // Anything that is not a regular file of bounded size.
      {"DeviceAsBoundaryFile", "fort2", "<devzero>", "data/fort2 : not a regular file.\n"},
      {"FifoAsGroupFile", "fort12", "<fifo>", "data/fort12 : not a regular file.\n"},
      {"DirectoryAsCoordinates", "fort1", "<dir>", "data/fort1 : not a regular file.\n"},
      {"HugeParameterFile", "fort3", "<huge>", "data/fort3 : larger than 1048576 bytes.\n"},
      // Raw bytes of a token are shown escaped, and long tokens cut.
      {"ControlBytesEscaped", "fort3", "\x1b[2J\x07\\ Nmole\n",
       "data/fort3 : Nmole: '\\x1b[2J\\x07\\\\' is not an integer.\n"},
      {"LongTokenCut", "fort3", std::string(200000, '7') + "x Nmole\n",
       "data/fort3 : Nmole: '" + std::string(48, '7') + "...' is not an integer.\n"},
  };
}

// Carries no state of its own; it gives the parameterized test below access to its row of the
// table.
class Refused : public testing::TestWithParam<Refusal> {};

} // namespace

namespace {

// Puts one altered input into the model's data directory. It returns void because the ASSERT
// inside needs that; a failing ASSERT leaves this function but not the calling test.
void prepare(const TempModel& m, const std::string& file, const std::string& text) {
  namespace fs = std::filesystem;
  const fs::path p = fs::path(m.dir()) / "data" / file;
  const auto bar = text.find('|');
  const auto plus = file.find('+');
  // The split is at the first '|', so a two-file text must contain one: without it both files
  // would get the whole text. The special words in angle brackets are not recognised in this form.
  if (plus != std::string::npos) { // two files: "a+b" with "text of a|text of b"
    m.write(file.substr(0, plus), text.substr(0, bar));
    m.write(file.substr(plus + 1), text.substr(bar + 1));
    return;
  }
  // The dimer's own file has to go first, since mkfifo, create_directory and create_symlink do not
  // replace an existing file. Removing a path that does not exist is no error, which covers
  // optional inputs.
  fs::remove(p);
  if (text == "<fifo>") {
    // Nobody opens the pipe for writing, so a reader that simply opened it would block and the
    // test would hang instead of failing.
    ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
  } else if (text == "<dir>") {
    fs::create_directory(p);
  } else if (text == "<devzero>") {
    // A status query that follows the link finds a character device. Read without a bound, it
    // would never come to an end.
    fs::create_symlink("/dev/zero", p);
  } else if (text == "<huge>") {
    // 2^20 spaces and one more give 1048577 bytes, one above the limit. The temporary stream is
    // closed at the end of the statement, so the file is complete before it is loaded.
    std::ofstream(p) << std::string(1 << 20, ' ') << ' ';
  } else if (text != "<missing>") {
    // "<missing>" reaches no branch, so the removal above is all that happens.
    m.write(file, text);
  }
}

} // namespace

TEST_P(Refused, OneLineAndStatusMinusOne) {
  const Refusal& r = GetParam();
  TempModel m(zctest::dimer_files());
  prepare(m, r.file, r.text);
  // load() ends the process on bad input, so it runs in a child process and the shared state of
  // this one stays untouched. An exit status of -1 is seen by the parent as its low eight bits,
  // 255.
  EXPECT_EXIT(m.load(), testing::ExitedWithCode(255), testing::EndsWith(r.line));
}

// The counterpart of the refusals, showing that the limits are not too strict. At the image,
// -0.4745 and 0.4745 are 0.949 edges apart, which leaves 0.051 of 10 A, or 0.51 A. Copper needs 2
// x 5.7 = 11.4 A, exactly the edge given. Copper with species 2 passes at 12 A although twice the
// carbon bodies' cutoff is about 17.06 A, because that term needs species 1 and 2 together.
TEST(Input, AcceptedAtTheBounds) {
  // Just outside each refusal: a pair 0.51 A apart, even through the image;
  // periodic edges of twice each cutoff; the extreme edges; a speed just below light.
  struct Case {
    const char* what;
    std::string fort3, fort1;
  } cases[] = {
      {"pair at 0.51 A through the image", periodic("1e-9 1e-9 1e-9", "0 1 1"),
       pair(1, "-0.4745 0 0", 1, "0.4745 0 0")},
      {"edge of twice the bond", periodic("4e-10 1e-9 1e-9", "0 1 1"),
       pair(1, "0 0 0", 1, "0 0.1315 0")},
      {"edge of twice the carbon bodies' term", periodic("1.7061e-9 1.7e-9 1.7e-9", "0 1 1"),
       pair(1, "0 0 0", 2, "0 0.2 0")},
      {"edges of twice copper", periodic("1.14e-9 1.14e-9 1.14e-9", "0 0 0"),
       pair(4, "0 0 0", 1, "0.2 0 0")},
      {"copper with one carbon body", periodic("1.2e-9 1.2e-9 1.2e-9", "0 0 0"),
       pair(4, "0 0 0", 2, "0.2 0 0")},
      {"edge bounds", periodic("1e-10 1e-6 1e-6", "1 1 1"), pair(1, "0 0 0", 1, "6 0 0")},
      {"below light", periodic("1e-9 1e-9 1e-9", "1 1 1"),
       "1 1 0 0 0\n2 1 0.2 0 0\n2.9e8 0 0\n0 0 0\n"},
      {"positions just within the margin", periodic("1e-9 2e-9 1e-9", "1 1 0"),
       pair(1, "-100.49 100.99 0", 1, "0 -100.99 100.49")},
      {"target and ramp at their limits",
       "2 Nmole\n1e-9 1e-9 1e-9 Celx,Y,Z\n1 1 1 IpbcX,Y,Z\n2e-16 Dt\n3 1 50 Nstep,Nse,Nsg\n"
       "2 Iprob\n1e6 -1e16 Temp,Dtemp\n",
       pair(1, "0 0 0", 1, "0.2 0 0")},
  };
  for (const Case& c : cases) {
    TempModel m(zctest::dimer_files());
    m.write("fort3", c.fort3);
    m.write("fort1", c.fort1);
    testing::internal::CaptureStderr();
    // Runs in this process, without a child: a wrong refusal would end the whole test program with
    // status 255 rather than fail one expectation.
    m.load();
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(sim.Nmole, 2) << c.what;
  }
}

// Names each case after its row instead of its index, so inserting a row does not rename the
// others.
INSTANTIATE_TEST_SUITE_P(Input, Refused, testing::ValuesIn(refusals()),
                         [](const testing::TestParamInfo<Refusal>& i) { return i.param.name; });

// The dimer has two atoms and the list counts from zero, so index 2 is the first one outside. "2
// 0" announces two atoms but gives one.
TEST(Input, ShownAtomsRefused) {
  struct Case {
    std::string text, line;
  } cases[] = {
      {"1 2\n", "data/fort13 : shown atom 2 is outside 0..1.\n"},
      {"201\n", "data/fort13 : Nshow 201 is outside 0..200.\n"},
      {"2 0\n", "data/fort13 : file ends before shown atom 2.\n"},
      {"<fifo>", "data/fort13 : not a regular file.\n"}, // optional, but not waited on
  };
  for (const Case& c : cases) {
    TempModel m(zctest::dimer_files());
    prepare(m, "fort13", c.text);
    // Loading in the parent is enough: the child starts with a copy of sim, so showatoms() there
    // can check the list against the atom count.
    m.load();
    // The change of directory happens in the child and ends with it, so nothing has to be restored
    // here.
    EXPECT_EXIT(
        {
          std::filesystem::current_path(m.dir());
          showatoms();
        },
        testing::ExitedWithCode(255), testing::EndsWith(c.line))
        << c.text;
  }
}

// The entries are separated by blanks, so "0.5,1e10" is a single token and is refused as a whole.
// "nan" does parse as a number and is refused for not being finite.
TEST(Input, PictureFileEntries) {
  // Each entry is refused under its own name; an entry that cannot be read at
  // all still keeps its start value (here Gstep stays 0 and is refused).
  struct Case {
    std::string text, line;
  } cases[] = {
      {"nan 1e10 0 0 60 10\n", "data/param : sphere0 is not a finite number.\n"},
      {"0.5 10abc 0 0 60 10\n", "data/param : stress0 '10abc' is not a number.\n"},
      {"0.5 1e10 0 0 60x 10\n", "data/param : Eyez '60x' is not a number.\n"},
      {"0.5,1e10 0 0 60 10\n", "data/param : sphere0 '0.5,1e10' is not a number.\n"},
      {"-1 xyz\n", "(Gstep)0\ndata/param : Gstep 0 is outside 1..50.\n"},
  };
  for (const Case& c : cases) {
    TempModel m(zctest::dimer_files());
    m.write("param", c.text);
    // If glparam() accepts the entries, the child exits with 0 and the expected 255 is missed. The
    // eye position is an array because a declaration such as "double x, y, z" has commas that
    // braces do not protect, and the macro would take them as separators of its arguments.
    EXPECT_EXIT(
        {
          std::filesystem::current_path(m.dir());
          double eye[3];
          glparam(eye[0], eye[1], eye[2]);
          std::exit(0);
        },
        testing::ExitedWithCode(255), testing::EndsWith(c.line))
        << c.text;
  }
  // Below 0, also minus infinity, is the default radius.
  TempModel m(zctest::dimer_files());
  m.write("param", "-inf 1e10 0 0 60 10\n");
  // This input is accepted, so glparam() returns and its results are needed here. It runs in this
  // process, and the working directory has to be restored by hand.
  std::filesystem::path old = std::filesystem::current_path();
  std::filesystem::current_path(m.dir());
  testing::internal::CaptureStderr();
  double ex, ey, ez;
  glparam(ex, ey, ez);
  testing::internal::GetCapturedStderr();
  std::filesystem::current_path(old);
  // 0.5 is the default radius put in place of minus infinity. The entries after it are still read
  // from the file, as the eye distance of 60 and the Gstep of 10 show.
  EXPECT_EQ(sim.sphere0, 0.5);
  EXPECT_EQ(ez, 60.0);
  EXPECT_EQ(sim.Gstep, 10);
}
