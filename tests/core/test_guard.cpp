// The force routine's guarded pair lists and its faster formula pieces: after
// any change of the positions (thermal drift, a jump as when dragging, an
// appended atom, an atom far outside a periodic cell, a non-finite
// coordinate) the outputs equal, bit for bit, those of lists built afresh;
// and the shared pieces equal the plain formulas.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "angular.h"
#include "core.h"
#include "lj.h"
#include "nearlist.h"
#include "pow6.h"
#include "pow6ends.h"
#include "shared_models.h"

using namespace zc;
using namespace zctest;

namespace {

// Every output of one force evaluation, as bytes.
std::vector<unsigned char> outputs() {
  const State& s = sim;
  std::vector<unsigned char> b;
  auto add = [&](const void* p, std::size_t n) {
    const unsigned char* c = static_cast<const unsigned char*>(p);
    b.insert(b.end(), c, c + n);
  };
  const std::size_t na = sizeof(double) * NMAX;
  for (const double* a : {s.Fx, s.Fy, s.Fz, s.Epi, s.Sxx, s.Syy, s.Szz, s.Sxy, s.Syz, s.Szx})
    add(a, na);
  add(&s.Ep, sizeof s.Ep);
  add(&s.Km, sizeof s.Km);
  add(s.Il, sizeof(int) * s.Km);
  add(s.Jl, sizeof(int) * s.Km);
  return b;
}

// Evaluates with the lists as the guard keeps them, then with lists rebuilt
// from scratch, and compares.
void expect_as_fresh(const char* what) {
  inter();
  const std::vector<unsigned char> kept = outputs();
  droplists();
  inter();
  EXPECT_TRUE(kept == outputs()) << what;
}

// Both carbon species and copper, in a periodic cell, so that every list
// and every term is exercised.
Model mixed() {
  Model m = graphene(5, 7);
  m.periodic[0] = m.periodic[1] = true;
  m.cell[2] = 30.0;
  Model ball = c60(1.44), cap;
  for (const Atom& a : ball.atoms)
    if (a.z < 0.0) cap.atoms.push_back(a);
  setspecies(cap, 2);
  shift(cap, 0.0, 0.0, 6.5);
  append(m, cap);
  Model cu = copper(3.0);
  shift(cu, 0.0, 0.0, -5.0);
  append(m, cu);
  return m;
}

TEST(Guard, OutputsEqualFreshListsAfterEveryKindOfMove) {
  load(mixed());
  State& s = sim;
  const double aa = s.AA / s.Runit;
  const double lx = s.Celx / s.Runit;
  expect_as_fresh("start");
  // Drift in steps well below half the skin, far past it in all.
  Jitter u(5);
  for (int step = 0; step < 40; ++step) {
    for (int i = 0; i < s.Nmole; ++i) {
      s.X[i] += 0.02 * aa * u();
      s.Y[i] += 0.02 * aa * u();
      s.Z[i] += 0.02 * aa * u();
    }
    expect_as_fresh("drift");
  }
  // One atom dragged onto another's neighbourhood in one jump.
  s.X[3] = s.X[40] + 1.3 * aa;
  s.Y[3] = s.Y[40];
  s.Z[3] = s.Z[40];
  expect_as_fresh("jump");
  // A pair stretched across Rc2 and back by moves within half the skin: the
  // same lists, another set of bonds.
  for (const double d : {1.9, 2.02, 1.98}) {
    s.X[3] = s.X[40];
    s.Y[3] = s.Y[40];
    s.Z[3] = s.Z[40] + d * aa;
    expect_as_fresh("across Rc2");
  }
  // A pair listed by bkeep only after it has come within Rc2: the bond
  // appears with the new candidate list.
  s.Z[3] = s.Z[40] + 2.7 * aa;
  bkeep();
  expect_as_fresh("no candidate");
  s.Z[3] = s.Z[40] + 1.9 * aa;
  expect_as_fresh("near, no candidate");
  bkeep();
  expect_as_fresh("new candidate");
  // An appended atom (as the viewer inserts one) near the sheet.
  const int n = s.Nmole;
  s.Ispe[n] = 1;
  s.X[n] = s.X[0] + 0.2 * aa;
  s.Y[n] = s.Y[0] + 1.4 * aa;
  s.Z[n] = s.Z[0] + 0.3 * aa;
  s.Nmole = n + 1;
  expect_as_fresh("insert");
  // A sheet atom moved by whole cell edges: the same place on the torus.
  s.X[5] += 2.0 * lx;
  expect_as_fresh("outside the cell");
  s.X[5] -= 2.0 * lx;
  expect_as_fresh("back");
  // A non-finite coordinate, then finite again.
  const double keep = s.Y[7];
  s.Y[7] = std::numeric_limits<double>::quiet_NaN();
  expect_as_fresh("nan");
  s.Y[7] = keep;
  expect_as_fresh("finite again");
}

TEST(Guard, SkippedStressLeavesTheArraysAndChangesNothingElse) {
  load(mixed());
  State& s = sim;
  inter();
  const std::vector<double> sxx(s.Sxx, s.Sxx + NMAX);
  s.X[2] += 0.05 * s.AA / s.Runit;
  Skipstress = 1;
  inter();
  Skipstress = 0;
  EXPECT_TRUE(std::equal(sxx.begin(), sxx.end(), s.Sxx));
  std::vector<double> fx(s.Fx, s.Fx + NMAX);
  const double ep = s.Ep;
  inter();
  EXPECT_TRUE(std::equal(fx.begin(), fx.end(), s.Fx));
  EXPECT_EQ(ep, s.Ep);
  EXPECT_FALSE(std::equal(sxx.begin(), sxx.end(), s.Sxx));
}

bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(Formulas, CombinedAngularFunctionEqualsThePlainOnes) {
  const double a0 = 0.011304, c02 = 361.0, d02 = 6.25;
  const AngularConsts k = angularconsts(a0, c02, d02);
  Jitter u(9);
  for (int n = 0; n < 100000; ++n) {
    const double c = n < 3 ? -1.0 + n : u();
    double g, gd;
    angulargdg(c, k, g, gd);
    ASSERT_TRUE(same(g, angularg(c, a0, c02, d02))) << c;
    ASSERT_TRUE(same(gd, angulardg(c, a0, c02, d02))) << c;
  }
}

// Distances of every scale the scaled units produce, integers (exact
// powers), and the ends of the range the fast forms cover, against crpowi.
TEST(Formulas, SixthPowerEqualsPow) {
  Jitter u(10);
  std::vector<double> rs = {1.0, 2.0, 3.0, 0.5, 1e-3, 7.0, 0.1};
  for (double r : zctest::kPow6Ends) rs.push_back(r);
  for (int n = 0; n < 2000000; ++n) rs.push_back(std::ldexp(1.5 + 0.5 * u(), n % 40 - 30));
  for (double r : rs) {
    const double want = crpowi(r, 6);
    ASSERT_TRUE(same(pow6dekker(r), want)) << r;
#if defined(ZC_POW6_FMA)
    if (avx2available()) {
      ASSERT_TRUE(same(pow6fma(r), want)) << r;
    }
#endif
    ASSERT_TRUE(same(ljqfast(r), ljq(r))) << r;
  }
}

} // namespace
