// The force routine: forces as minus the energy gradient, the stress as the
// strain derivative of the energy, and the cases at the edges of the terms.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core.h"
#include "cutoff.h"
#include "mimage.h"
#include "shared_models.h"

using namespace zc;
using namespace zctest;

namespace {

constexpr double kEv = 1.60218e-19, kBoltz = 1.380658e-23;
constexpr double kSigCC = 3.414776173, kEpsCC = 27.8121994 * kBoltz;
constexpr double kSigCuCu = 2.327548166, kEpsCuCu = 5213.029203 * kBoltz;

// Lennard-Jones 12-6 energy in joules, r in angstrom.
double lj(double sigma, double eps, double r) {
  const double s6 = std::pow(sigma / r, 6);
  return 4.0 * eps * (s6 * s6 - s6);
}
double ljmixed(double r) {
  return lj((kSigCC + kSigCuCu) / 2, std::sqrt(kEpsCC * kEpsCuCu), r);
}

// Two atoms r angstrom apart along a direction with all components non-zero.
Model pair(int s1, int s2, double r) {
  Model m;
  const double n[3] = {0.48, 0.6, 0.64};
  m.atoms = {{s1, 0.2, -0.3, 0.1}, {s2, 0.2 + r * n[0], -0.3 + r * n[1], 0.1 + r * n[2]}};
  return m;
}

double maxabs(const double* a, int n) {
  double m = 0.0;
  for (int i = 0; i < n; ++i) m = std::max(m, std::abs(a[i]));
  return m;
}

double maxforce() {
  return std::max({maxabs(sim.Fx, sim.Nmole), maxabs(sim.Fy, sim.Nmole), maxabs(sim.Fz, sim.Nmole)});
}

double maxstress() {
  const int n = sim.Nmole;
  return std::max({maxabs(sim.Sxx, n), maxabs(sim.Syy, n), maxabs(sim.Szz, n), maxabs(sim.Sxy, n),
                   maxabs(sim.Syz, n), maxabs(sim.Szx, n)});
}

double massratio(int a) { return sim.Tmas[sim.Ispe[a]] / sim.Tmas[1]; }

} // namespace

TEST(Inter, DimerAtRe0HasTheBondEnergyAndNoForce) {
  load(pair(1, 1, 1.315));
  inter();
  EXPECT_EQ(sim.Km, 1);
  EXPECT_NEAR(sim.Ep, -6.325 * kEv, 1e-14 * 6.325 * kEv);
  EXPECT_NEAR(sim.Epi[0], -0.5, 1e-14);
  EXPECT_NEAR(sim.Epi[1], -0.5, 1e-14);
  EXPECT_LT(maxforce(), 1e-13);
  // The stress in pascals over the atomic volume: 1e-13 of Unite/Avol.
  EXPECT_LT(maxstress() * sim.Avol[1] / sim.Unite, 1e-13);
}

TEST(Inter, BondsAtTheEdgeOfTheCutoff) {
  struct Case {
    double r;
    int km;
    bool energy;
  } cases[] = {{1.9, 1, true}, {2.0, 1, false}, {2.1, 0, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.r);
    load(pair(1, 1, c.r));
    inter();
    EXPECT_EQ(sim.Kkm, 1);
    ASSERT_EQ(sim.Km, c.km);
    if (c.km) {
      EXPECT_EQ(sim.Il[0], 0);
      EXPECT_EQ(sim.Jl[0], 1);
    }
    if (c.energy) {
      // 0 < fc < 1 scales the pair energy, which binds less than at Re0.
      EXPECT_LT(sim.Ep, 0.0);
      EXPECT_GT(sim.Ep, -6.325 * kEv * fcut(1.9 * angstrom(), sim.Rc1, sim.Rc2));
      EXPECT_GT(maxforce(), 0.0);
    } else {
      EXPECT_EQ(sim.Ep, 0.0);
      EXPECT_EQ(maxforce(), 0.0);
      EXPECT_EQ(maxstress(), 0.0);
    }
  }
}

// Rounding puts the cosine of these straight and folded angles just past -1
// and +1; the clamp keeps the energy that of the limiting angle.
TEST(Inter, StraightAnglesAreClampedToTheLimit) {
  struct Case {
    double th, ph;
    bool folded; // third atom beyond the partner on the same ray
  } cases[] = {{0.7, 2.59, false}, {1.1, 4.07, false}, {0.9, 3.33, true}, {1.5, 5.55, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.th);
    const double n[3] = {std::sin(c.th) * std::cos(c.ph), std::sin(c.th) * std::sin(c.ph),
                         std::cos(c.th)};
    // A small turn of the last atom about the first, keeping its distance.
    auto build = [&](double bend) {
      const double o[3] = {0.1, 0.2, 0.3};
      const double d1 = 1.4, d2 = c.folded ? 1.9 : -1.4;
      double e[3] = {-n[1], n[0], 0.0};
      const double en = std::sqrt(e[0] * e[0] + e[1] * e[1]);
      Model m;
      m.atoms.push_back({1, o[0], o[1], o[2]});
      m.atoms.push_back({1, o[0] + d1 * n[0], o[1] + d1 * n[1], o[2] + d1 * n[2]});
      double p[3];
      for (int x = 0; x < 3; ++x)
        p[x] = o[x] + d2 * (std::cos(bend) * n[x] + std::sin(bend) * e[x] / en);
      m.atoms.push_back({1, p[0], p[1], p[2]});
      return m;
    };
    load(build(0.0));
    {
      // The fixture really rounds past the limit at the first atom.
      const Cell cl = cell();
      double u[3], v[3];
      separation(cl, 0, 1, u[0], u[1], u[2]);
      separation(cl, 0, 2, v[0], v[1], v[2]);
      const double ru = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
      const double rv = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      const double cs = ((u[0] * v[0] + u[1] * v[1] + u[2] * v[2]) / ru) * (1.0 / rv);
      ASSERT_GT(std::abs(cs), 1.0);
    }
    inter();
    const double straight = sim.Ep;
    load(build(1e-7));
    inter();
    EXPECT_NEAR(straight, sim.Ep, 1e-11 * std::abs(sim.Ep));
  }
}

TEST(Inter, CopperNeverEntersATriplet) {
  // A copper atom 1.8 A from both atoms of a 1.4 A bond.
  const double h = std::sqrt(1.8 * 1.8 - 0.7 * 0.7);
  Model m;
  m.atoms = {{1, -0.7, 0.0, 0.0}, {1, 0.7, 0.0, 0.0}, {4, 0.0, h, 0.0}};
  load(m);
  inter();
  const double all = sim.Ep;
  EXPECT_EQ(sim.Km, 1);
  m.atoms.pop_back();
  load(m);
  inter();
  const double bond = sim.Ep;
  load(pair(1, 4, 1.8));
  inter();
  const double cupair = sim.Ep;
  EXPECT_NEAR(all, bond + 2.0 * cupair, 1e-13 * std::abs(cupair));
}

TEST(Inter, CarbonLennardJonesActsBetweenTheTwoSpeciesOnly) {
  struct Case {
    int s1, s2;
    double r;
  } cases[] = {{1, 2, 8.5}, {1, 2, 8.6}, {2, 1, 4.0}, {2, 2, 4.0}, {1, 1, 4.0}, {1, 2, 1.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s1 << "-" << c.s2 << " at " << c.r);
    // The bond-order part of the same geometry.
    load(pair(1, 1, c.r));
    inter();
    const double bo = sim.Ep;
    load(pair(c.s1, c.s2, c.r));
    inter();
    const bool lj_on = c.s1 + c.s2 == 3 && c.r < 8.530355226;
    const double want = bo + (lj_on ? lj(kSigCC, kEpsCC, c.r) : 0.0);
    EXPECT_NEAR(sim.Ep, want, 1e-12 * std::abs(want) + 1e-40);
    if (!lj_on && bo == 0.0) {
      EXPECT_EQ(maxforce(), 0.0);
    }
  }
  load(pair(1, 2, 8.5));
  inter();
  EXPECT_NEAR(sim.Ep, -6.43e-24, 0.005e-24);
}

TEST(Inter, CopperTermsFadeOutBetween52And57) {
  struct Case {
    int s1, s2;
    double r, s;
  } cases[] = {{1, 4, 5.0, 1.0},  {4, 1, 5.2, 1.0},  {2, 4, 5.45, 0.25},
               {4, 4, 5.45, 0.25}, {1, 4, 5.7, 0.0}, {4, 4, 6.0, 0.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.s1 << "-" << c.s2 << " at " << c.r);
    load(pair(c.s1, c.s2, c.r));
    inter();
    const double full = c.s1 + c.s2 == 8 ? lj(kSigCuCu, kEpsCuCu, c.r) : ljmixed(c.r);
    EXPECT_NEAR(sim.Ep, c.s * full, 1e-12 * std::abs(full));
    if (c.s == 0.0) {
      EXPECT_EQ(maxforce(), 0.0);
      EXPECT_EQ(maxstress(), 0.0);
      EXPECT_EQ(sim.Epi[0], 0.0);
      EXPECT_EQ(sim.Epi[1], 0.0);
    }
  }
  // The force goes to zero continuously at the outer end.
  load(pair(1, 4, 5.45));
  inter();
  const double mid = maxforce();
  load(pair(1, 4, 5.7 - 1e-6));
  inter();
  EXPECT_LT(maxforce(), 1e-9 * mid);
}

TEST(Inter, CopperForcesCarryTheMassRatioButTheStressDoesNot) {
  load(pair(1, 4, 3.0));
  inter();
  const double ratio = 12.011 / 63.546;
  const double* f[3] = {sim.Fx, sim.Fy, sim.Fz};
  for (int x = 0; x < 3; ++x) EXPECT_NEAR(f[x][1], -ratio * f[x][0], 1e-15 * std::abs(f[x][0]));
  // Equal virial shares: the stresses differ by the atomic volumes alone.
  const double* s[6] = {sim.Sxx, sim.Syy, sim.Szz, sim.Sxy, sim.Syz, sim.Szx};
  for (int x = 0; x < 6; ++x)
    EXPECT_NEAR(s[x][0] * sim.Avol[1], s[x][1] * sim.Avol[4], 1e-14 * std::abs(s[x][0] * sim.Avol[1]));
  load(pair(4, 4, 3.0));
  inter();
  for (int x = 0; x < 3; ++x) EXPECT_EQ(f[x][1], -f[x][0]);
}

TEST(Inter, EndsWithTheBoundaryConditions) {
  Model m = pair(1, 1, 1.6);
  m.fort2 = "1 1 1 0 0.0 0.0 0.0\n";
  load(m);
  inter();
  EXPECT_EQ(sim.Fx[0], 0.0);
  EXPECT_EQ(sim.Fy[0], 0.0);
  EXPECT_NE(sim.Fz[0], 0.0);
  EXPECT_NE(sim.Fx[1], 0.0);
}

// Third atoms come from the current positions, not from the candidate list.
TEST(Inter, FindsThirdAtomsOutsideTheCandidateList) {
  Model m;
  m.atoms = {{1, 0.0, 0.0, 0.0}, {1, 1.4, 0.0, 0.0}, {1, -1.0, 6.0, 0.0}};
  load(m);
  sim.Y[2] = 1.5 * angstrom();
  inter();
  EXPECT_EQ(sim.Kkm, 1);
  EXPECT_EQ(sim.Km, 1);
  const double withk = sim.Ep;
  sim.Y[2] = 6.0 * angstrom();
  inter();
  // The third atom weakens the bond.
  EXPECT_GT(withk, sim.Ep);
  EXPECT_LT(withk, 0.0);
}

TEST(Inter, RebuildsEveryOutputAtEachCall) {
  load(disordered(3));
  inter();
  const State first = sim;
  inter();
  const int n = sim.Nmole;
  EXPECT_EQ(sim.Ep, first.Ep);
  EXPECT_EQ(sim.Km, first.Km);
  for (int a = 0; a < n; ++a) {
    EXPECT_EQ(sim.Fx[a], first.Fx[a]);
    EXPECT_EQ(sim.Fz[a], first.Fz[a]);
    EXPECT_EQ(sim.Epi[a], first.Epi[a]);
    EXPECT_EQ(sim.Sxy[a], first.Sxy[a]);
  }
  // Spread out beyond every cutoff, with the old candidate lists.
  for (int a = 0; a < n; ++a) {
    sim.X[a] *= 10.0;
    sim.Y[a] *= 10.0;
    sim.Z[a] *= 10.0;
  }
  inter();
  EXPECT_EQ(sim.Km, 0);
  EXPECT_EQ(sim.Ep, 0.0);
  EXPECT_EQ(maxforce(), 0.0);
  EXPECT_EQ(maxstress(), 0.0);
  EXPECT_EQ(maxabs(sim.Epi, n), 0.0);
}

TEST(Inter, ForcesBalanceAndAtomEnergiesAddUp) {
  load(disordered(4));
  inter();
  double sum[3] = {0, 0, 0}, epi = 0.0;
  for (int a = 0; a < sim.Nmole; ++a) {
    sum[0] += massratio(a) * sim.Fx[a];
    sum[1] += massratio(a) * sim.Fy[a];
    sum[2] += massratio(a) * sim.Fz[a];
    epi += sim.Epi[a];
  }
  for (double s : sum) EXPECT_LT(std::abs(s), 1e-12 * maxforce());
  EXPECT_NEAR(epi * sim.Unite, sim.Ep, 1e-12 * std::abs(sim.Ep));
}

namespace {

// Largest deviation of the forces from minus the central-difference gradient
// of Ep, relative to the largest force.
double gradient_error(double h) {
  inter();
  const int n = sim.Nmole;
  std::vector<double> f(3 * n);
  for (int a = 0; a < n; ++a) {
    f[3 * a] = massratio(a) * sim.Fx[a];
    f[3 * a + 1] = massratio(a) * sim.Fy[a];
    f[3 * a + 2] = massratio(a) * sim.Fz[a];
  }
  double* pos[3] = {sim.X, sim.Y, sim.Z};
  double err = 0.0, fmax = 0.0;
  for (int a = 0; a < n; ++a)
    for (int x = 0; x < 3; ++x) {
      const double p0 = pos[x][a];
      pos[x][a] = p0 + h;
      inter();
      const double ep = sim.Ep;
      pos[x][a] = p0 - h;
      inter();
      const double em = sim.Ep;
      pos[x][a] = p0;
      const double fd = -(ep - em) / (2.0 * h) / sim.Unite;
      err = std::max(err, std::abs(fd - f[3 * a + x]));
      fmax = std::max(fmax, std::abs(f[3 * a + x]));
    }
  return err / fmax;
}

} // namespace

TEST(Inter, ForcesAreMinusTheEnergyGradient) {
  Model sheet = graphene(3, 4);
  jitter(sheet, 0.15, 5);
  sheet.periodic[0] = sheet.periodic[1] = true;
  sheet.cell[2] = 20.0;
  const Model models[] = {disordered(1), disordered(2), sheet};
  for (const Model& m : models) {
    load(m);
    // Bonds in the cutoff shell, where the peer check cannot reach.
    int shell = 0;
    inter();
    for (int b = 0; b < sim.Km; ++b) {
      double dx, dy, dz;
      separation(cell(), sim.Il[b], sim.Jl[b], dx, dy, dz);
      const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (r > sim.Rc1 && r < sim.Rc2) ++shell;
    }
    EXPECT_GT(shell, 0);
    const double e = gradient_error(1e-5 * angstrom());
    std::printf("gradient check: %d atoms, %d bonds (%d in the cutoff shell): %.2e\n", sim.Nmole,
                sim.Km, shell, e);
    EXPECT_LT(e, 1e-6);
  }
}

// The summed atomic virial is the derivative of the energy under a uniform
// deformation x_a += e x_b of an open cluster.
TEST(Inter, StressIsTheStrainDerivativeOfTheEnergy) {
  load(disordered(6));
  inter();
  const int n = sim.Nmole;
  const double* s[6] = {sim.Sxx, sim.Syy, sim.Szz, sim.Sxy, sim.Syz, sim.Szx};
  const int ax[6][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 1}, {1, 2}, {2, 0}};
  double w[6] = {0, 0, 0, 0, 0, 0};
  for (int c = 0; c < 6; ++c)
    for (int a = 0; a < n; ++a) w[c] += s[c][a] * sim.Avol[sim.Ispe[a]];
  std::vector<double> p0(sim.X, sim.X + n), p1(sim.Y, sim.Y + n), p2(sim.Z, sim.Z + n);
  const std::vector<double>* orig[3] = {&p0, &p1, &p2};
  double* pos[3] = {sim.X, sim.Y, sim.Z};
  const double h = 1e-6;
  double err = 0.0, wmax = 0.0;
  for (int c = 0; c < 6; ++c) {
    double e[2];
    for (int k = 0; k < 2; ++k) {
      const double eps = k == 0 ? h : -h;
      for (int a = 0; a < n; ++a) pos[ax[c][0]][a] = (*orig[ax[c][0]])[a] + eps * (*orig[ax[c][1]])[a];
      inter();
      e[k] = sim.Ep;
      for (int a = 0; a < n; ++a) pos[ax[c][0]][a] = (*orig[ax[c][0]])[a];
    }
    const double de = (e[0] - e[1]) / (2.0 * h);
    err = std::max(err, std::abs(de - w[c]));
    wmax = std::max(wmax, std::abs(w[c]));
  }
  std::printf("strain derivative check: %.2e\n", err / wmax);
  EXPECT_LT(err / wmax, 1e-6);
}
