// The readers against valid files of the forms the runner, ASE, OVITO and
// LAMMPS write, with expected values worked out by hand, and against a table
// of malformed ones, each of which must be refused with its reason.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "framelimits.h"
#include "tmpfile.h"
#include "trajectory.h"

using zc::frames::Frame;
using zc::frames::Trajectory;

namespace {

// Feeds hand-written trajectory text through a real file and compares what Trajectory makes of it
// with values worked out beforehand. Each text goes through openText, which writes it to a
// temporary file, opens it and waits for frame 0; the result carries the trajectory, that frame
// and the error text together. Tests of good input look at positions, cell, kinds and quantities,
// and some choose a quantity and wait for the frame again to see its values. Tests of bad input
// expect no trajectory and look for a fragment of the reason in the error.
struct Opened {
  std::unique_ptr<Trajectory> t;
  // Stays null when the open was refused, so a test asserts t before it dereferences this.
  std::shared_ptr<const Frame> f;
  std::string err;
};

// The temporary file is removed when this returns, while the trajectory lives on in the result. A
// later choose and wait therefore has to work without the path, from what the trajectory already
// holds.
Opened openText(const std::string& text) {
  ftest::TempFile file(text);
  Opened o;
  // The empty function drops the lines the trajectory would report; only the reason for a refused
  // open is kept, in err.
  o.t = Trajectory::open(file.path(), o.err, [](const std::string&) {});
  if (o.t) o.f = o.t->wait(0);
  return o;
}

// Positions lie in one flat array, three floats an atom: atom 2 is at pos[6], pos[7] and pos[8].
// The expected doubles are narrowed to float first, so that they round as a stored coordinate does
// and a value like 0.96 still compares.
void expectPos(const Frame& f, long long a, double x, double y, double z) {
  EXPECT_FLOAT_EQ(f.pos[3 * a], static_cast<float>(x)) << "atom " << a;
  EXPECT_FLOAT_EQ(f.pos[3 * a + 1], static_cast<float>(y)) << "atom " << a;
  EXPECT_FLOAT_EQ(f.pos[3 * a + 2], static_cast<float>(z)) << "atom " << a;
}

} // namespace

TEST(Readers, RunnerExtxyzGivesCellStepTimeSpeciesAndBodies) {
  const std::string text =
      "3\n"
      "Lattice=\"10 0 0 0 12 0 0 0 14\" Origin=\"-5 -6 -7\" "
      "Properties=species:S:1:type:I:1:pos:R:3:velo:R:3:energies:R:1 pbc=\"T T F\" step=40 "
      "time=20.5 energy=-7.25\n"
      "C  1 0.5 -1.25 2.0 3 4 0 -7.0\n"
      "C  2 1.5 +1.0E+00 -2 0 0 0 -6.5\n"
      "Cu 4 -3 2 1 1 2 2 -3.5\n";
  Opened o = openText(text);
  ASSERT_TRUE(o.t) << o.err;
  const Frame& f = *o.f;
  EXPECT_EQ(f.n, 3);
  EXPECT_EQ(f.step, 40);
  EXPECT_DOUBLE_EQ(f.time, 20.5);
  ASSERT_TRUE(f.cell);
  EXPECT_DOUBLE_EQ(f.edge[1][1], 12.0);
  EXPECT_DOUBLE_EQ(f.origin[2], -7.0);
  expectPos(f, 0, 0.5, -1.25, 2.0);
  // The file writes this y as +1.0E+00, so a leading plus and an exponent have to parse.
  expectPos(f, 1, 1.5, 1.0, -2.0);
  const auto kinds = o.t->kinds();
  // A kind is a name together with a type: C of type 1 and C of type 2 are two kinds, and Cu of
  // type 4 is the third.
  ASSERT_EQ(kinds.size(), 3u);
  EXPECT_EQ(kinds[f.kind[0]].name, "C");
  EXPECT_EQ(kinds[f.kind[0]].type, 1);
  EXPECT_EQ(kinds[f.kind[1]].type, 2);
  EXPECT_EQ(kinds[f.kind[2]].name, "Cu");
  // The quantities offered: the scalar column and the vector's length.
  const auto& q = o.t->quantities();
  // Species, type and pos are not offered, which leaves velo and energies, in the order of their
  // columns.
  ASSERT_EQ(q.size(), 2u);
  EXPECT_EQ(q[0], "|velo|");
  EXPECT_EQ(q[1], "energies");
  // The choice affects frames waited for afterwards, so frame 0 is asked for again; f still refers
  // to the frame read before it.
  o.t->choose(0);
  auto g = o.t->wait(0);
  ASSERT_TRUE(g);
  ASSERT_EQ(g->value.size(), 3u);
  EXPECT_FLOAT_EQ(g->value[0], 5.0f); // |(3, 4, 0)|
  EXPECT_FLOAT_EQ(g->value[2], 3.0f); // |(1, 2, 2)|
}

TEST(Readers, AseOvitoAndPlainXyz) {
  struct Case {
    const char* what;
    std::string text;
    long long n;
    // The second atom is the one compared because its coordinates differ from each other in each
    // case, which shows up swapped columns; the first often sits at the origin.
    double x1, y1, z1; // the second atom
    const char* species1;
  };
  const std::vector<Case> cases = {
      {"ASE, no origin, pbc and forces",
       "2\nLattice=\"5.0 0.0 0.0 0.0 5.0 0.0 0.0 0.0 5.0\" Properties=species:S:1:pos:R:3:"
       "forces:R:3 energy=-1.0 pbc=\"T T T\"\nC 0 0 0 0.1 0.2 0.3\nH 1.09 0.0 -0.5 0 0 0\n",
       2, 1.09, 0.0, -0.5, "H"},
      {"OVITO, Time and a quoted unused value",
       "2\nLattice=\"4 0 0 0 4 0 0 0 4\" Origin=\"0 0 0\" Time=12.5 note=\"a b c\" "
       "Properties=species:S:1:pos:R:3:Color:R:3\nSi 0 0 0 1 0 0\nO 1 2 3 0 1 0\n",
       2, 1, 2, 3, "O"},
      {"plain XYZ with CRLF ends and more columns",
       "2\r\nwater\r\nO 0 0 0\r\nH 0.96 0.25 -1e-1 extra\r\n", 2, 0.96, 0.25, -0.1, "H"},
      {"blank lines after the frame", "2\n\nC 1 1 1\nC 2 3 4\n\n\n", 2, 2, 3, 4, "C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Opened o = openText(c.text);
    ASSERT_TRUE(o.t) << o.err;
    ASSERT_EQ(o.f->n, c.n);
    expectPos(*o.f, 1, c.x1, c.y1, c.z1);
    EXPECT_EQ(o.t->kinds()[o.f->kind[1]].name, c.species1);
    // The count is final only once the background index has reached the end of the file. In the
    // last case it must still be 1: the blank lines after the frame are not the start of another.
    o.t->waitindexed();
    EXPECT_EQ(o.t->count(), 1);
  }
}

TEST(Readers, LammpsDumpSortsByIdAndUnscales) {
  // Scaled positions in a 10 x 20 x 40 box from (-5, 0, 10): x = -5 + 10 xs, ...
  const std::string text = "ITEM: TIMESTEP\n250\n"
                           "ITEM: NUMBER OF ATOMS\n3\n"
                           "ITEM: BOX BOUNDS pp pp mm\n-5 5\n0 20\n10 50\n"
                           "ITEM: ATOMS id type element xs ys zs vx vy vz c_pe\n"
                           "3 3 Cu 0.5 0.5 0.5 0 0 2 -3.5\n"
                           "1 1 C 0 0 0 1 2 2 -7\n"
                           "2 2 C 1 0.25 0.75 0 0 0 -6\n";
  Opened o = openText(text);
  ASSERT_TRUE(o.t) << o.err;
  const Frame& f = *o.f;
  EXPECT_EQ(o.t->format(), zc::frames::Format::LammpsDump);
  EXPECT_EQ(f.step, 250);
  expectPos(f, 0, -5, 0, 10);
  // Id 2 is the last line of the file but the second atom here: x = -5 + 10 * 1 = 5, y = 0 + 20 *
  // 0.25 = 5, z = 10 + 40 * 0.75 = 40.
  expectPos(f, 1, 5, 5, 40);
  expectPos(f, 2, 0, 10, 30);
  const auto kinds = o.t->kinds();
  EXPECT_EQ(kinds[f.kind[0]].name, "C");
  EXPECT_EQ(kinds[f.kind[1]].type, 2);
  EXPECT_EQ(kinds[f.kind[2]].name, "Cu");
  EXPECT_TRUE(f.id.empty()); // ids 1 .. n: the index is the id
  const auto& q = o.t->quantities();
  // The quantities are looked up by name, so the test does not depend on their order; -1 means not
  // offered, and the assertions below stop the test before such an index reaches choose.
  int pe = -1, v = -1;
  for (std::size_t k = 0; k < q.size(); ++k) {
    if (q[k] == "c_pe") pe = static_cast<int>(k);
    if (q[k] == "|v|") v = static_cast<int>(k);
  }
  ASSERT_GE(pe, 0);
  ASSERT_GE(v, 0);
  o.t->choose(v);
  auto g = o.t->wait(0);
  ASSERT_TRUE(g);
  EXPECT_FLOAT_EQ(g->value[0], 3.0f); // atom id 1: |(1, 2, 2)|
  // Values are sorted along with the atoms: index 2 is id 3, the first atom line of the file, with
  // velocity (0, 0, 2).
  EXPECT_FLOAT_EQ(g->value[2], 2.0f);
}

TEST(Readers, LammpsTiltedBoxAndIdsThatAreNotOneToN) {
  // Bounds enclose the tilted cell: xlo_bound = xlo + min(0, xy, xz, xy + xz).
  const std::string text = "ITEM: TIMESTEP\n0\nITEM: TIME\n0.5\n"
                           "ITEM: NUMBER OF ATOMS\n2\n"
                           "ITEM: BOX BOUNDS xy xz yz pp pp pp\n-1 12 -1\n0 10 2\n0 10 3\n"
                           "ITEM: ATOMS id type xu yu zu\n"
                           "20 1 1 2 3\n10 1 4 5 6\n";
  Opened o = openText(text);
  ASSERT_TRUE(o.t) << o.err;
  const Frame& f = *o.f;
  // The TIME item is optional and stands between the step and the atom count here; the other dumps
  // in these tests go without it.
  EXPECT_DOUBLE_EQ(f.time, 0.5);
  // xy = -1, xz = 2, yz = 3: xlo = -1 - min(0, -1, 2, 1) = 0, xhi = 12 - max(...) = 10;
  // ylo = 0 - min(0, 3) = 0, yhi = 10 - max(0, 3) = 7.
  EXPECT_DOUBLE_EQ(f.origin[0], 0.0);
  EXPECT_DOUBLE_EQ(f.edge[0][0], 10.0);
  // The tilts are the off-diagonal parts of the edge vectors: the second edge is (xy, 7, 0) and
  // the third is (xz, yz, 10).
  EXPECT_DOUBLE_EQ(f.edge[1][0], -1.0);
  EXPECT_DOUBLE_EQ(f.edge[1][1], 7.0);
  EXPECT_DOUBLE_EQ(f.edge[2][0], 2.0);
  EXPECT_DOUBLE_EQ(f.edge[2][1], 3.0);
  EXPECT_DOUBLE_EQ(f.edge[2][2], 10.0);
  ASSERT_EQ(f.id.size(), 2u); // kept in file order, with their ids
  EXPECT_EQ(f.id[0], 20);
  // Index 1 is the atom with id 10, the second line. The xu, yu, zu columns are taken as they
  // stand, without the scaling that xs, ys, zs need.
  expectPos(f, 1, 4, 5, 6);
}

TEST(Readers, ManyAtomsReadOnSeveralThreadsKeepTheirOrder) {
  // Enough lines for the parse to split; every value follows from the line number.
  const int n = 70000;
  std::string text = std::to_string(n) + "\nProperties=species:S:1:pos:R:3\n";
  // Atom a gets x = a, y = -a with \".5\" appended, and z = a % 97, so an atom that lands in the
  // wrong place shows at once.
  for (int a = 0; a < n; ++a)
    text += (a % 3 == 0 ? "Cu " : "C ") + std::to_string(a) + " " + std::to_string(-a) + ".5 " +
            std::to_string(a % 97) + "\n";
  Opened o = openText(text);
  ASSERT_TRUE(o.t) << o.err;
  ASSERT_EQ(o.f->n, n);
  const auto kinds = o.t->kinds();
  // Both ends, and the atoms on either side of the middle, where a split into equal halves would
  // join.
  for (int a : {0, 1, 2, 12345, 34999, 35000, 35001, 69999}) {
    // Minus zero prints as \"0\", so atom 0 has y = 0.5, while atom 1 has \"-1.5\", which is -1 -
    // 0.5. The inner condition turns the sign of the half for atom 0 alone.
    expectPos(*o.f, a, a, -a - 0.5 * (a == 0 ? -1 : 1) , a % 97);
    EXPECT_EQ(kinds[o.f->kind[a]].name, a % 3 == 0 ? "Cu" : "C");
  }
}

TEST(Readers, MalformedFirstFramesAreRefusedWithTheirReason) {
  // Ten characters past the cap before anything is put around it. The expected reasons spell the
  // cap out as 65536, so a change to LINEMAX must change them too.
  const std::string longline(zc::frames::LINEMAX + 10, 'x');
  std::string kinds65 = "65\nProperties=species:S:1:pos:R:3\n";
  // The names E0 to E64 are 65 different species, one more than the limit; the atom lines are
  // otherwise valid.
  for (int k = 0; k < 65; ++k) kinds65 += "E" + std::to_string(k) + " 0 0 " + std::to_string(k) + "\n";
  struct Case {
    const char* what;
    std::string text;
    // A fragment that may stand anywhere in the message, so the rest of the wording is free to
    // change.
    const char* reason;
  };
  // The binary case passes its length, 8, because the text contains zero bytes that would
  // otherwise end it. Its literal is split after \x7f since the E that follows is a hex digit and
  // would be taken into the escape.
  const std::vector<Case> cases = {
      {"empty", "", "holds no frame"},
      {"only blanks", "\n  \n\t\n", "holds no frame"},
      {"count not a number", "two\n\nC 0 0 0\n", "is not a number"},
      {"negative count", "-1\n\n", "atom count of -1"},
      {"count over the cap", "10000001\n\n", "at most 10000000"},
      {"count beyond long long", "99999999999999999999999\n\n", "is not a number"},
      {"ends after the count", "1\n", "ends after the atom count"},
      {"fewer lines than atoms", "3\n\nC 0 0 0\nC 1 1 1\n", "ends after 2 of its 3"},
      {"claims far more atoms than the file holds", "9000000\n\nC 0 0 0\n", "too short"},
      {"NaN coordinate", "1\n\nC nan 0 0\n", "not a finite number"},
      {"infinite coordinate", "1\n\nC 0 -inf 0\n", "not a finite number"},
      {"overflowing coordinate", "1\n\nC 0 1e400 0\n", "not a finite number"},
      {"coordinate beyond the cap", "1\n\nC 0 0 2e7\n", "beyond"},
      {"too few columns", "1\nProperties=species:S:1:pos:R:3:forces:R:3\nC 0 0 0 1\n",
       "5 columns where the header asks for 7"},
      {"too many columns", "1\nProperties=species:S:1:pos:R:3\nC 0 0 0 1\n",
       "5 columns where the header asks for 4"},
      {"line over the cap", "1\n\nC 0 0 " + longline + "\n", "longer than 65536"},
      {"comment over the cap", "1\n" + longline + "\nC 0 0 0\n", "longer than 65536"},
      {"Properties without pos", "1\nProperties=species:S:1:x:R:1\nC 0\n", "has no pos"},
      {"Properties cut short", "1\nProperties=species:S\nC 0 0 0\n", "not a list"},
      {"Properties count 0", "1\nProperties=species:S:0:pos:R:3\nC 0 0 0\n", "not a list"},
      {"Properties count huge", "1\nProperties=species:S:1:pos:R:3:f:R:99999999999\nC 0 0 0\n",
       "not a list"},
      {"unclosed quote", "1\nLattice=\"1 0 0 0 1 0 0 0 1\nC 0 0 0\n", "unclosed quote"},
      {"Lattice with eight numbers", "1\nLattice=\"1 0 0 0 1 0 0 0\"\nC 0 0 0\n", "nine finite"},
      {"Lattice with inf", "1\nLattice=\"inf 0 0 0 1 0 0 0 1\"\nC 0 0 0\n", "nine finite"},
      {"species name too long", "1\n\nCCCCCCCCCCCCCCCCCCCC 0 0 0\n", "is not a name"},
      {"65 species", kinds65, "more than 64 species"},
      {"type not a number", "1\nProperties=species:S:1:type:I:1:pos:R:3\nC x 0 0 0\n",
       "the type"},
      {"binary", std::string("\x7f" "ELF\0\0\0\x01", 8), "is not a number"},
      {"dump without count", "ITEM: TIMESTEP\n0\nITEM: BOX BOUNDS pp pp pp\n0 1\n0 1\n0 1\n"
                             "ITEM: ATOMS id x y z\n", "before the atom count"},
      {"dump without positions", "ITEM: TIMESTEP\n0\nITEM: NUMBER OF ATOMS\n1\n"
                                 "ITEM: BOX BOUNDS pp pp pp\n0 1\n0 1\n0 1\nITEM: ATOMS id q\n1 0\n",
       "no position columns"},
      {"dump box line short", "ITEM: TIMESTEP\n0\nITEM: NUMBER OF ATOMS\n1\n"
                              "ITEM: BOX BOUNDS pp pp pp\n0 1\n0\n0 1\nITEM: ATOMS x y z\n0 0 0\n",
       "without 2 numbers"},
      {"dump unknown item", "ITEM: TIMESTEP\n0\nITEM: WHAT\n", "where an ITEM line should be"},
      {"dump step not a number", "ITEM: TIMESTEP\nzero\n", "is not a number"},
      {"dump atom line short", "ITEM: TIMESTEP\n0\nITEM: NUMBER OF ATOMS\n1\n"
                               "ITEM: BOX BOUNDS pp pp pp\n0 1\n0 1\n0 1\nITEM: ATOMS id x y z\n1 0 0\n",
       "3 columns where the header asks for 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Opened o = openText(c.text);
    EXPECT_FALSE(o.t);
    EXPECT_NE(o.err.find(c.reason), std::string::npos) << o.err;
    // One line that names the file.
    EXPECT_NE(o.err.find("/traj"), std::string::npos) << o.err;
    // The message must stay on one line even when the file's own text, quoted in it, is odd.
    EXPECT_EQ(o.err.find('\n'), std::string::npos) << o.err;
  }
}

// The temporary file only lends its folder here: the folder itself exists but is no regular file,
// and \"none\" was never created inside it.
TEST(Readers, WhatIsNotARegularFileIsRefused) {
  ftest::TempFile file("");
  std::string err;
  EXPECT_FALSE(Trajectory::open(file.dir(), err));
  EXPECT_NE(err.find("not a regular file"), std::string::npos) << err;
  EXPECT_FALSE(Trajectory::open(file.dir() + "/none", err));
  EXPECT_NE(err.find("cannot open"), std::string::npos) << err;
}
