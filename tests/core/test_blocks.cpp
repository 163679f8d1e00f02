// The block kernels of the force routine against the pair-by-pair forms
// they replace: every value must agree to the bit, on whichever form the
// processor runs (four-wide where it can), over inputs that reach every
// branch: list lengths not a multiple of four, cosines past +-1, pow6's
// uncertain and out-of-range cases, NaN, and separations at half an edge.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "core.h"
#include "lj.h"
#include "ljblock.h"
#include "mimage.h"
#include "moveblock.h"
#include "pairblock.h"
#include "pairscan.h"
#include "stressscatter.h"
#include "forcescatter.h"
#include "gearblock.h"
#include "bondterms.h"
#include "nearlines.h"
#include "tripblock.h"
#include "builds.h"
#include "samebits.h"

using namespace zc;

namespace {

using zctest::samebits;

} // namespace

// Each kernel that has two builds, under both.
class PairBlock : public zctest::EachBuild {};
ZC_EACH_BUILD(PairBlock);
class GearBlock : public zctest::EachBuild {};
ZC_EACH_BUILD(GearBlock);
class MoveBlock : public zctest::EachBuild {};
ZC_EACH_BUILD(MoveBlock);
class PairScan : public zctest::EachBuild {};
ZC_EACH_BUILD(PairScan);
class StressScatter : public zctest::EachBuild {};
ZC_EACH_BUILD(StressScatter);
class TripletBlock : public zctest::EachBuild {};
ZC_EACH_BUILD(TripletBlock);
class TripletForces : public zctest::EachBuild {};
ZC_EACH_BUILD(TripletForces);
class BondTerms : public zctest::EachBuild {};
ZC_EACH_BUILD(BondTerms);
class NearLines : public zctest::EachBuild {};
ZC_EACH_BUILD(NearLines);

TEST_P(PairBlock, SeparationsAndDirectionsMatchThePairByPairForms) {
  sim = State{};
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  const int atoms = 40;
  for (int i = 0; i < atoms; ++i) {
    sim.X[i] = 1.0 * u(rng);
    sim.Y[i] = 0.8 * u(rng);
    sim.Z[i] = 0.6 * u(rng);
  }
  // Separations of exactly half an edge stay as they are.
  sim.X[0] = -0.5;
  sim.X[1] = 0.0;
  sim.Y[2] = 0.4;
  sim.Y[3] = 0.0;
  std::vector<int> ia, ib;
  for (int i = 0; i < atoms; ++i)
    for (int j = i + 1; j < atoms; j += 3) {
      ia.push_back(i);
      ib.push_back(j);
    }
  const int n = static_cast<int>(ia.size());
  ASSERT_NE(n % 4, 0);
  for (bool periodic : {true, false}) {
    const Cell c{1.0, 0.8, 0.6, periodic, true, !periodic};
    std::vector<double> dx(n), dy(n), dz(n), r2(n);
    separations(n, ia.data(), ib.data(), c, dx.data(), dy.data(), dz.data(), r2.data());
    for (int p = 0; p < n; ++p) {
      double ex, ey, ez;
      separation(c, ia[p], ib[p], ex, ey, ez);
      EXPECT_TRUE(samebits(dx[p], ex) && samebits(dy[p], ey) && samebits(dz[p], ez)) << p;
      EXPECT_TRUE(samebits(r2[p], ex * ex + ey * ey + ez * ez)) << p;
    }
    std::vector<double> r(n), inv(n), ux(n), uy(n), uz(n);
    unitvectors(n, dx.data(), dy.data(), dz.data(), r2.data(), r.data(), inv.data(), ux.data(),
                uy.data(), uz.data());
    for (int p = 0; p < n; ++p) {
      const double rr = std::sqrt(r2[p]);
      EXPECT_TRUE(samebits(r[p], rr) && samebits(inv[p], 1.0 / rr)) << p;
      EXPECT_TRUE(samebits(ux[p], dx[p] / rr) && samebits(uy[p], dy[p] / rr) &&
                  samebits(uz[p], dz[p] / rr))
          << p;
    }
  }
}

TEST_P(TripletBlock, AngularTermsMatchTheTripletByTripletForm) {
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0), w(0.0, 1.0);
  const AngularConsts k = angularconsts(0.011304, 19.0 * 19.0, 2.5 * 2.5);
  // Triplets draw on a table of entries, in any order and with repeats.
  const int ne = 40, n = 61;
  std::vector<double> tab(7 * ne);
  double* x = tab.data();
  double *y = x + ne, *z = y + ne, *r = z + ne, *inv = r + ne, *f = inv + ne, *fd = f + ne;
  for (int e = 0; e < ne; ++e) {
    x[e] = u(rng), y[e] = u(rng), z[e] = u(rng);
    // Parallel and antiparallel entries, whose rounded cosine can pass +-1.
    if (e % 7 == 1)
      x[e] = 1.3 * x[e - 1], y[e] = 1.3 * y[e - 1], z[e] = 1.3 * z[e - 1];
    if (e % 7 == 2)
      x[e] = -0.7 * x[e - 2], y[e] = -0.7 * y[e - 2], z[e] = -0.7 * z[e - 2];
    r[e] = std::sqrt(x[e] * x[e] + y[e] * y[e] + z[e] * z[e]);
    inv[e] = 1.0 / r[e];
    f[e] = e % 5 == 0 ? 1.0 : w(rng);
    fd[e] = e % 5 == 0 ? 0.0 : -w(rng);
  }
  std::vector<int> eu(n), ev(n);
  for (int p = 0; p < n; ++p) {
    const int m = 7 * static_cast<int>(rng() % 6);
    eu[p] = p % 3 == 0 ? m : static_cast<int>(rng() % ne);
    ev[p] = p % 3 == 0 ? m + 1 + p % 2 : static_cast<int>(rng() % ne);
  }
  std::vector<double> pos(4 * ne);
  for (int e = 0; e < ne; ++e) pos[4 * e] = x[e], pos[4 * e + 1] = y[e], pos[4 * e + 2] = z[e], pos[4 * e + 3] = r[e];
  const TripTable t{pos.data(), inv, f, fd};
  for (bool stress : {false, true}) {
    std::vector<double> o(8 * n, 1.0);
    double* v = o.data();
    TripOut out{v, v + n, v + 2 * n, v + 3 * n, v + 4 * n, v + 5 * n, v + 6 * n, v + 7 * n};
    tripletblock(n, eu.data(), ev.data(), t, k, stress, out);
    int past = 0; // cosines that rounding pushed past +-1
    for (int p = 0; p < n; ++p) {
      const int a = eu[p], b = ev[p];
      double cs = ((x[a] * x[b] + y[a] * y[b] + z[a] * z[b]) / r[a]) * inv[b];
      past += cs > 1.0 || cs < -1.0;
      if (cs > 1.0) cs = 1.0;
      if (cs < -1.0) cs = -1.0;
      const double g = angularg(cs, k.a0, k.c02, k.d02), gd = angulardg(cs, k.a0, k.c02, k.d02);
      EXPECT_TRUE(samebits(out.fg[p], f[b] * g)) << p;
      EXPECT_TRUE(samebits(out.c[p], cs)) << p;
      EXPECT_TRUE(samebits(out.aij[p], -f[b] * gd * inv[a])) << p;
      EXPECT_TRUE(samebits(out.aik[p], -f[b] * gd * inv[b])) << p;
      EXPECT_TRUE(samebits(out.ac[p], -g * fd[b])) << p;
      if (!stress) continue;
      const double rij = r[a], rik = r[b];
      EXPECT_TRUE(samebits(out.qij[p], inv[a] * f[b] * gd * (inv[b] - cs / rij))) << p;
      EXPECT_TRUE(samebits(out.qik[p], inv[b] * (g * fd[b] + f[b] * gd * (inv[a] - cs / rik)))) << p;
      EXPECT_TRUE(samebits(out.qjk[p], -f[b] * gd / (rij * rik))) << p;
    }
    EXPECT_GT(past, 0);
  }
}

// Triplets of a few bonds sharing atoms, with both kinds of side in any
// order and runs of different lengths (none, one, several), against the
// derivative vectors built and added triplet by triplet in order. The
// directions' spare place holds NaN, which must reach no sum of x, y, z; then
// the clearing leaves positive zeros.
TEST_P(TripletForces, PackedSumsMatchTheTripletByTripletForm) {
  std::mt19937_64 rng(4);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const int natom = 9, ne = 12;
  const std::vector<std::pair<int, int>> bond = {{0, 1}, {0, 2}, {1, 2}, {2, 5}, {3, 4}, {0, 8}};
  std::vector<int> il, jl, tk, side, eu, ev;
  std::vector<std::size_t> tfirst;
  for (std::size_t b = 0; b < bond.size(); ++b) {
    il.push_back(bond[b].first);
    jl.push_back(bond[b].second);
    tfirst.push_back(tk.size());
    const int ntrip = b == 4 ? 0 : static_cast<int>(b % 3) * 3 + 1;
    for (int q = 0; q < ntrip; ++q) {
      int k;
      do k = static_cast<int>(rng() % natom);
      while (k == bond[b].first || k == bond[b].second);
      tk.push_back(k);
      side.push_back(static_cast<int>(2 * b + rng() % 2));
      eu.push_back(static_cast<int>(rng() % ne));
      ev.push_back(static_cast<int>(rng() % ne));
    }
  }
  tfirst.push_back(tk.size());
  const std::size_t nt = tk.size();
  std::vector<double> jf(2 * bond.size()), c(nt), aij(nt), aik(nt), ac(nt), dir(4 * ne);
  std::vector<double> f(4 * natom), want;
  for (double& v : jf) v = u(rng);
  for (std::size_t q = 0; q < nt; ++q) c[q] = u(rng), aij[q] = u(rng), aik[q] = u(rng), ac[q] = u(rng);
  for (int e = 0; e < ne; ++e)
    for (int d = 0; d < 4; ++d) dir[4 * e + d] = d == 3 ? std::nan("") : u(rng);
  for (double& v : f) v = u(rng);
  want = f;
  for (std::size_t b = 0; b < bond.size(); ++b)
    for (std::size_t q = tfirst[b]; q < tfirst[b + 1]; ++q) {
      const bool odd = side[q] % 2;
      const int i = odd ? jl[b] : il[b], j = odd ? il[b] : jl[b], k = tk[q];
      const double J = jf[side[q]];
      const double *uh = &dir[4 * eu[q]], *vh = &dir[4 * ev[q]];
      for (int d = 0; d < 3; ++d) {
        const double pij = aij[q] * (vh[d] - c[q] * uh[d]);
        const double pik = aik[q] * (uh[d] - c[q] * vh[d]);
        const double pc = ac[q] * vh[d];
        want[4 * i + d] += J * (pij + pik + pc);
        want[4 * j + d] += -J * pij;
        want[4 * k + d] += -J * (pik + pc);
      }
    }
  tripletforces(TripForces{static_cast<int>(bond.size()), il.data(), jl.data(), tfirst.data(),
                           tk.data(), side.data(), eu.data(), ev.data(), jf.data(), c.data(),
                           aij.data(), aik.data(), ac.data(), dir.data()},
                f.data());
  for (int a = 0; a < natom; ++a)
    for (int d = 0; d < 3; ++d) EXPECT_TRUE(samebits(f[4 * a + d], want[4 * a + d])) << a << " " << d;
  clearforces(natom, f.data());
  for (double e : f) EXPECT_TRUE(samebits(e, 0.0));
}

// The bond terms over a length that is not a multiple of four, with bonds
// inside Rc1 (fc 1, fc' 0) and in the shell, against the formulas of the
// bond energy, -dE/dN and the pair force factor written out bond by bond.
TEST_P(BondTerms, MatchTheBondByBondFormulas) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(0.0, 1.0);
  const int nb = 23;
  std::vector<double> r(nb), f(nb), fd(nb), er(nb), ea(nb), pw(2 * nb), pw1(2 * nb);
  for (int b = 0; b < nb; ++b) {
    r[b] = 0.5 + 0.3 * u(rng);
    const bool inner = b % 3 == 0;
    f[b] = inner ? 1.0 : u(rng);
    fd[b] = inner ? 0.0 : -3.0 * u(rng);
    er[b] = std::exp(-2.0 * u(rng));
    ea[b] = std::exp(-1.5 * u(rng));
  }
  for (int s = 0; s < 2 * nb; ++s) {
    pw[s] = u(rng);
    pw1[s] = pw[s] / (1.0 + u(rng));
  }
  const double vr0 = 1.2, va0 = 2.3, lamr = 21.0, lama = 15.0, delta = 0.80469;
  std::vector<double> eb(nb), jf(2 * nb), g(nb);
  bondterms(nb, BondTermsIn{r.data(), f.data(), fd.data(), er.data(), ea.data(), pw.data(),
                            pw1.data(), vr0, va0, lamr, lama, delta},
            BondTermsOut{eb.data(), jf.data(), g.data()});
  for (int b = 0; b < nb; ++b) {
    const double bbar = (pw[2 * b + 1] + pw[2 * b]) * 0.5;
    EXPECT_TRUE(samebits(eb[b], f[b] * vr0 * er[b] - bbar * (f[b] * va0 * ea[b]))) << b;
    const double va = va0 * f[b] * ea[b];
    for (int s : {2 * b, 2 * b + 1})
      EXPECT_TRUE(samebits(jf[s], va * (-delta) * pw1[s] * 0.5)) << s;
    const double vrd = vr0 * er[b] * (f[b] * (-lamr) + fd[b]);
    const double vad = va0 * ea[b] * (f[b] * (-lama) + fd[b]);
    EXPECT_TRUE(samebits(g[b], (vrd - bbar * vad) / r[b])) << b;
  }
}

// The reversed entries and the lines of a count of entries that is not a
// multiple of four, signed zeros among them: exact negations and copies.
TEST_P(NearLines, NegationsAndLinesMatchTheEntries) {
  std::mt19937_64 rng(8);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const int n = 11;
  std::vector<double> x(2 * n), y(2 * n), z(2 * n), r(n), hx(n), hy(n), hz(n);
  for (int p = 0; p < n; ++p) {
    x[p] = u(rng), y[p] = u(rng), z[p] = p % 4 == 1 ? 0.0 : u(rng);
    r[p] = 1.0 + u(rng), hx[p] = u(rng), hy[p] = u(rng), hz[p] = p % 4 == 2 ? -0.0 : u(rng);
  }
  std::vector<double> pos(8 * n, 9.0), dir(8 * n, 9.0);
  nearlines(n, NearFields{x.data(), y.data(), z.data(), r.data(), hx.data(), hy.data(), hz.data()},
            pos.data(), dir.data());
  for (int p = 0; p < n; ++p) {
    EXPECT_TRUE(samebits(x[n + p], -x[p]) && samebits(y[n + p], -y[p]) && samebits(z[n + p], -z[p])) << p;
    for (int s : {1, -1}) {
      const double* l = &pos[4 * (s > 0 ? p : n + p)];
      const double* d = &dir[4 * (s > 0 ? p : n + p)];
      const double want[4] = {s * x[p], s * y[p], s * z[p], r[p]};
      const double wantd[4] = {s * hx[p], s * hy[p], s * hz[p], 0.0};
      for (int c = 0; c < 4; ++c)
        EXPECT_TRUE(samebits(l[c], want[c]) && samebits(d[c], wantd[c])) << p << " " << s << " " << c;
    }
  }
}

// The Gear steps over a length that is not a multiple of four, with the
// coefficients of a real time step, against the atom-by-atom formulas.
TEST_P(GearBlock, PredictorAndCorrectorMatchTheAtomByAtomForm) {
  std::mt19937_64 rng(5);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const int n = 13;
  double af[6][6] = {};
  const double h = 0.0173;
  af[1][1] = 1.0, af[1][2] = h, af[1][3] = (19 * (h * h)) / 24, af[1][4] = (-10 * (h * h)) / 24;
  af[1][5] = (3 * (h * h)) / 24, af[2][2] = 1.0, af[2][3] = (23 * h) / 12;
  af[2][4] = (-16 * h) / 12, af[2][5] = (5 * h) / 12, af[3][3] = 3.0, af[3][4] = -3.0;
  af[3][5] = 1.0;
  std::vector<double> x(n), v(n), a1(n), a2(n), a3(n), p(n), f(n);
  for (auto* a : {&x, &v, &a1, &a2, &a3, &f})
    for (double& e : *a) e = u(rng);
  const std::vector<double> x0 = x, v0 = v, h1 = a1, h2 = a2, h3 = a3;
  gearpredict(n, af, x.data(), v.data(), a1.data(), a2.data(), a3.data(), p.data());
  for (int i = 0; i < n; ++i) {
    EXPECT_TRUE(samebits(x[i], af[1][1] * x0[i] + af[1][2] * v0[i] + af[1][3] * h3[i] +
                                   af[1][4] * h2[i] + af[1][5] * h1[i])) << i;
    EXPECT_TRUE(samebits(v[i], af[2][2] * v0[i] + af[2][3] * h3[i] + af[2][4] * h2[i] +
                                   af[2][5] * h1[i])) << i;
    EXPECT_TRUE(samebits(p[i], af[3][3] * h3[i] + af[3][4] * h2[i] + af[3][5] * h1[i])) << i;
    EXPECT_TRUE(samebits(a1[i], h2[i]) && samebits(a2[i], h3[i])) << i;
  }
  const double c1 = (19 * (h * h)) / 240, c2 = (3 * h) / 8, c3 = 1.0;
  const std::vector<double> xp = x, vp = v;
  gearcorrect(n, c1, c2, c3, f.data(), p.data(), x.data(), v.data(), a3.data());
  for (int i = 0; i < n; ++i) {
    const double d = f[i] - p[i];
    EXPECT_TRUE(samebits(x[i], xp[i] + c1 * d)) << i;
    EXPECT_TRUE(samebits(v[i], vp[i] + c2 * d)) << i;
    EXPECT_TRUE(samebits(a3[i], p[i] + c3 * d)) << i;
  }
}

// The displacement test against the atom-by-atom form: one atom moved, in
// the four-wide part or the tail, past or within the limit, across a
// periodic edge, or to NaN (which counts as moved only when asked).
TEST_P(MoveBlock, AnswersAsTheAtomByAtomForm) {
  std::mt19937_64 rng(6);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  const Cell c{1.0, 1.2, 1.0, true, true, false};
  const int n = 11;
  const double lim = 0.01, nan = std::numeric_limits<double>::quiet_NaN();
  std::vector<double> x0(n), y0(n), z0(n);
  for (int i = 0; i < n; ++i) x0[i] = u(rng), y0[i] = u(rng), z0[i] = u(rng);
  const struct {
    int atom;
    double dx, dz;
  } cases[] = {{2, 0.05, 0.0}, {2, 0.2, 0.0}, {9, 0.2, 0.0}, {9, 0.0, 0.2}, {4, 0.99, 0.0},
               {4, 0.9, 0.0},  {5, nan, 0.0}, {10, 0.0, nan}, {0, 0.0, 0.0}};
  for (const auto& k : cases) {
    std::vector<double> x = x0, y = y0, z = z0;
    x[k.atom] += k.dx;
    z[k.atom] += k.dz;
    for (bool nanmoves : {false, true}) {
      bool want = false;
      for (int i = 0; i < n; ++i) {
        const double dx = mimage(x[i] - x0[i], c.Lx, c.px), dy = mimage(y[i] - y0[i], c.Ly, c.py);
        const double dz = mimage(z[i] - z0[i], c.Lz, c.pz);
        const double d2 = dx * dx + dy * dy + dz * dz;
        want = want || (nanmoves ? !(d2 <= lim) : d2 > lim);
      }
      EXPECT_EQ(movedbeyond(n, x.data(), y.data(), z.data(), x0.data(), y0.data(), z0.data(), c,
                            lim, nanmoves),
                want)
          << k.atom << " " << k.dx << " " << k.dz << " " << nanmoves;
    }
  }
}

// The candidate search against the pair-by-pair search it replaces, with
// its early outs: mixed species, a periodic and an open axis, pairs across
// the periodic edge, and one pair at exactly the reach, which only the
// inclusive test keeps.
TEST_P(PairScan, ListsMatchThePairByPairSearch) {
  sim = State{};
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> u(-0.5, 0.5);
  const int n = 37;
  const int species[] = {1, 2, 4};
  for (int i = 0; i < n; ++i) {
    sim.Ispe[i] = species[rng() % 3];
    sim.X[i] = u(rng), sim.Y[i] = 0.3 * u(rng), sim.Z[i] = 0.3 * u(rng);
  }
  sim.X[5] = 0.125, sim.Y[5] = 0.0, sim.Z[5] = 0.0, sim.Ispe[5] = 1;
  sim.X[9] = 0.375, sim.Y[9] = 0.0, sim.Z[9] = 0.0, sim.Ispe[9] = 1;
  const double reach2 = 0.25 * 0.25;
  const Cell c{1.0, 1.0, 1.0, true, false, true};
  bool keep[NPCODE] = {};
  keep[2] = keep[3] = keep[8] = true;
  for (bool strict : {true, false}) {
    std::vector<int> oj(NPAIRMAX), ok(NPAIRMAX);
    bool changed = false;
    const int m = pairscan(n, c, keep, reach2, strict, oj.data(), ok.data(), 0, changed);
    EXPECT_TRUE(changed);
    std::vector<std::pair<int, int>> got, want;
    for (int p = 0; p < m; ++p) got.emplace_back(oj[p], ok[p]);
    for (int j = 0; j < n - 1; ++j)
      for (int k = j + 1; k < n; ++k) {
        if (!keep[sim.Ispe[j] + sim.Ispe[k]]) continue;
        const double dx = mimage(sim.X[k] - sim.X[j], c.Lx, c.px);
        if (strict ? dx * dx >= reach2 : dx * dx > reach2) continue;
        const double dy = mimage(sim.Y[k] - sim.Y[j], c.Ly, c.py);
        if (strict ? dy * dy >= reach2 : dy * dy > reach2) continue;
        const double dz = mimage(sim.Z[k] - sim.Z[j], c.Lz, c.pz);
        const double d2 = dx * dx + dy * dy + dz * dz;
        if (strict ? d2 < reach2 : d2 <= reach2) want.emplace_back(j, k);
      }
    EXPECT_EQ(got, want) << strict;
    const bool edge = std::find(got.begin(), got.end(), std::make_pair(5, 9)) != got.end();
    EXPECT_EQ(edge, !strict);
    EXPECT_GT(want.size(), 30u);
    // Again on the same positions: nothing changed; then one pair fewer,
    // and one pair more than a shorter list held.
    changed = false;
    EXPECT_EQ(pairscan(n, c, keep, reach2, strict, oj.data(), ok.data(), m, changed), m);
    EXPECT_FALSE(changed);
    const double x9 = sim.X[9];
    sim.X[9] += 0.01;
    pairscan(n, c, keep, reach2, strict, oj.data(), ok.data(), m, changed);
    EXPECT_EQ(changed, !strict);
    sim.X[9] = x9;
    changed = false;
    pairscan(n, c, keep, reach2, strict, oj.data(), ok.data(), m - 1, changed);
    EXPECT_TRUE(changed);
  }
}

// In a namespace of its own, where the suite's name hides the kernel's type.
namespace held {

class PairForces : public zctest::EachBuild {};
ZC_EACH_BUILD(PairForces);

// Pair forces of bonds in runs by first atom (as the bond list runs), an
// atom that is first in one run and second elsewhere, and a strided vector
// record, against the additions made bond by bond.
TEST_P(PairForces, HeldSumsMatchTheBondByBondForm) {
  std::mt19937_64 rng(8);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const std::vector<std::pair<int, int>> bond = {{0, 1}, {0, 3}, {0, 4}, {1, 2}, {1, 4},
                                                 {3, 4}, {3, 5}, {4, 5}, {2, 0}};
  const int nb = static_cast<int>(bond.size()), natom = 6, stride = 5;
  std::vector<int> il, jl;
  for (const auto& b : bond) il.push_back(b.first), jl.push_back(b.second);
  std::vector<double> g(nb), rec(stride * nb + 1), f(4 * natom);
  for (double& v : g) v = u(rng);
  for (double& v : rec) v = u(rng);
  for (double& v : f) v = u(rng);
  std::vector<double> want = f;
  for (int b = 0; b < nb; ++b)
    for (int c = 0; c < 3; ++c) {
      want[4 * il[b] + c] += g[b] * rec[stride * b + c];
      want[4 * jl[b] + c] -= g[b] * rec[stride * b + c];
    }
  pairforces(zc::PairForces{nb, il.data(), jl.data(), g.data(), rec.data(), stride}, f.data());
  for (int a = 0; a < natom; ++a)
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(samebits(f[4 * a + c], want[4 * a + c])) << a << " " << c;
}

} // namespace held

// The packed stress sums against the component-by-component additions:
// bonds first, then triplets whose atoms recur in every role.
TEST_P(StressScatter, PackedSumsMatchTheComponentByComponentForm) {
  std::mt19937_64 rng(9);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  const int natom = 7, nb = 6, nt = 23, ne = 10, stride = 4;
  std::vector<int> il(nb), jl(nb), ti(nt), tj(nt), tk(nt), side(nt), eu(nt), ev(nt);
  std::vector<double> g(nb), d(stride * nb), jf(2 * nb), qij(nt), qik(nt), qjk(nt);
  std::vector<double> x(ne), y(ne), z(ne), s(kStressRec * natom);
  for (int b = 0; b < nb; ++b) {
    il[b] = b % 4, jl[b] = 4 + b % 3, g[b] = u(rng);
    for (int c = 0; c < stride; ++c) d[stride * b + c] = u(rng);
  }
  for (int q = 0; q < nt; ++q) {
    ti[q] = q % natom, tj[q] = (q + 1 + q % 3) % natom, tk[q] = (q + 5 + q % 3) % natom;
    if (tk[q] == tj[q]) tk[q] = (tk[q] + 1) % natom;
    if (tk[q] == ti[q]) tk[q] = (tk[q] + 2) % natom;
    side[q] = static_cast<int>(rng() % (2 * nb));
    eu[q] = static_cast<int>(rng() % ne), ev[q] = static_cast<int>(rng() % ne);
    qij[q] = u(rng), qik[q] = u(rng), qjk[q] = u(rng);
  }
  for (auto* a : {&jf, &x, &y, &z, &s})
    for (double& e : *a) e = u(rng);
  // xx yy zz xy yz zx of atom a in want[a][0..5].
  std::vector<std::array<double, 6>> want(natom);
  for (int a = 0; a < natom; ++a)
    for (int c = 0; c < 6; ++c) want[a][c] = s[kStressRec * a + c];
  for (int b = 0; b < nb; ++b) {
    const double dx = d[stride * b], dy = d[stride * b + 1], dz = d[stride * b + 2], gb = g[b];
    const double e[6] = {dx * gb * dx, dy * gb * dy, dz * gb * dz,
                         dx * gb * dy, dy * gb * dz, dz * gb * dx};
    for (int c = 0; c < 6; ++c) want[il[b]][c] += e[c], want[jl[b]][c] += e[c];
  }
  auto add = [&](int n, double m, double qa, const double* a, double qb, const double* b) {
    want[n][0] += m * (qa * a[0] * a[0] + qb * b[0] * b[0]);
    want[n][1] += m * (qa * a[1] * a[1] + qb * b[1] * b[1]);
    want[n][2] += m * (qa * a[2] * a[2] + qb * b[2] * b[2]);
    want[n][3] += m * (qa * a[0] * a[1] + qb * b[0] * b[1]);
    want[n][4] += m * (qa * a[1] * a[2] + qb * b[1] * b[2]);
    want[n][5] += m * (qa * a[2] * a[0] + qb * b[2] * b[0]);
  };
  for (int q = 0; q < nt; ++q) {
    const double uu[3] = {x[eu[q]], y[eu[q]], z[eu[q]]}, vv[3] = {x[ev[q]], y[ev[q]], z[ev[q]]};
    const double ww[3] = {vv[0] - uu[0], vv[1] - uu[1], vv[2] - uu[2]};
    const double m = -jf[side[q]];
    add(ti[q], m, qij[q], uu, qik[q], vv);
    add(tj[q], m, qij[q], uu, qjk[q], ww);
    add(tk[q], m, qik[q], vv, qjk[q], ww);
  }
  pairstresses(zc::PairForces{nb, il.data(), jl.data(), g.data(), d.data(), stride}, s.data());
  tripletstresses(TripStress{static_cast<std::size_t>(nt), ti.data(), tj.data(), tk.data(),
                             side.data(), eu.data(), ev.data(), jf.data(), qij.data(), qik.data(),
                             qjk.data(), x.data(), y.data(), z.data()},
                  s.data());
  for (int a = 0; a < natom; ++a)
    for (int c = 0; c < 6; ++c) EXPECT_TRUE(samebits(s[kStressRec * a + c], want[a][c])) << a << " " << c;
  clearstresses(natom, s.data());
  for (double e : s) EXPECT_TRUE(samebits(e, 0.0));
}

// The start-up choice takes the AVX2 build wherever the processor has AVX2
// and FMA, and the tests' switch refuses it elsewhere.
TEST(KernelBuild, AVX2WhereTheProcessorHasIt) {
  const Build start = kernelbuild();
  EXPECT_EQ(start == Build::avx2, avx2available());
  EXPECT_TRUE(usekernelbuild(Build::baseline));
  EXPECT_EQ(kernelbuild(), Build::baseline);
  EXPECT_EQ(usekernelbuild(Build::avx2), avx2available());
  EXPECT_EQ(kernelbuild() == Build::avx2, avx2available());
  usekernelbuild(start);
}
