// The force routine against LAMMPS on the same configurations: total energy,
// per-atom forces and the total virial (the atomic stresses times the atomic
// volumes, summed). The bond-order term is tersoff/mod, exact wherever no
// carbon-carbon distance lies between R1 and R2, and plain tersoff for lone
// pairs at any distance, with the parameters mapped by tools/zcmodel/tersoff.py
// from those of the loaded model.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core.h"
#include "cutoff.h"
#include "mimage.h"
#include "peer.h"
#include "shared_models.h"

namespace fs = std::filesystem;
using namespace zctest;

namespace {

// LAMMPS metal units: bar A^3 per eV.
constexpr double kNktv2p = 1.6021765e6;

struct Result {
  double pe = 0.0;                          // eV
  std::vector<std::array<double, 3>> f;     // eV/A
  std::array<double, 6> w{};                // eV, xx yy zz xy xz yz, tension positive
};

bool have_lmp() { return on_path("lmp"); }

class TempDir {
public:
  TempDir() {
    std::string t = (fs::temp_directory_path() / "zc-lammps-XXXXXX").string();
    if (!mkdtemp(t.data())) throw std::runtime_error("mkdtemp failed");
    dir_ = t;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path operator/(const std::string& n) const { return fs::path(dir_) / n; }
  const std::string& str() const { return dir_; }

private:
  std::string dir_;
};

// Parameters of the loaded model in eV and angstrom.
struct Phys {
  double de, s, beta, re, r1, r2, delta, a0, c02, d02;
  double vr0, va0, lamr, lama;
};

Phys phys() {
  const zc::State& s = zc::sim;
  const double ra = s.Runit / s.AA;
  Phys p;
  p.de = s.Dcc * s.Unite / s.EV;
  p.s = s.Scc;
  p.beta = s.Beta / ra;
  p.re = s.Re0 * ra;
  p.r1 = s.Rc1 * ra;
  p.r2 = s.Rc2 * ra;
  p.delta = s.Delta;
  p.a0 = s.Alpha0;
  p.c02 = s.C02;
  p.d02 = s.D02;
  p.vr0 = p.de / (p.s - 1.0);
  p.va0 = p.de * p.s / (p.s - 1.0);
  p.lamr = std::sqrt(2.0 * p.s) * p.beta;
  p.lama = std::sqrt(2.0 / p.s) * p.beta;
  return p;
}

// The tersoff/mod or plain tersoff file for these parameters, written by the
// Python tools' mapping; false when that fails.
bool tersoff_file(const char* form, const Phys& p, const fs::path& to) {
  char args[512];
  std::snprintf(args, sizeof args, " %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g",
                p.de, p.s, p.beta, p.re, p.r1, p.r2, p.delta, p.a0, p.c02, p.d02);
  const std::string cmd = std::string("'") + ZC_PYTHON3 + "' '" + ZC_TERSOFF + "' " + form + args +
                          " > '" + to.string() + "'";
  return std::system(cmd.c_str()) == 0;
}

// Lennard-Jones coefficients of pair code n in eV A^6 and eV A^12.
void ljcoef(int n, double& a, double& b) {
  const zc::State& s = zc::sim;
  const double ra = s.Runit / s.AA;
  a = s.Alj[n] * s.Unite * std::pow(ra, 6) / s.EV;
  b = s.Blj[n] * s.Unite * std::pow(ra, 12) / s.EV;
}

constexpr int kTable = 80000;
constexpr double kTableLo = 1.5, kTableHi = 5.7;

// The switched copper term of pair code n, tabulated evenly in r^2.
void cutable(std::ostream& o, const char* name, int n) {
  double a, b;
  ljcoef(n, a, b);
  const double lo = kTableLo;
  const double fplo = -(156.0 * b * std::pow(lo, -14) - 42.0 * a * std::pow(lo, -8));
  char line[256];
  std::snprintf(line, sizeof line, "%s\nN %d RSQ %.17g %.17g FPRIME %.17g 0.0\n\n", name, kTable,
                kTableLo, kTableHi, fplo);
  o << line;
  for (int k = 0; k < kTable; ++k) {
    const double r2 = kTableLo * kTableLo +
                      (kTableHi * kTableHi - kTableLo * kTableLo) * k / (kTable - 1);
    const double r = k == kTable - 1 ? kTableHi : std::sqrt(r2);
    const double x = 2.0 * (r - 5.2);
    const double e = b * std::pow(r, -12) - a * std::pow(r, -6);
    const double de = -12.0 * b * std::pow(r, -13) + 6.0 * a * std::pow(r, -7);
    const double sw = zc::cuswitch(x), swd = zc::cuswitchd(x);
    std::snprintf(line, sizeof line, "%d %.17g %.17g %.17g\n", k + 1, r, sw * e,
                  -(2.0 * swd * e + sw * de));
    o << line;
  }
}

// inter on the loaded model, in the units LAMMPS reports.
Result ours() {
  zc::inter();
  const zc::State& s = zc::sim;
  Result r;
  r.pe = s.Ep / s.EV;
  const double fu = s.Unite / s.Runit * s.AA / s.EV;
  for (int i = 0; i < s.Nmole; ++i) {
    const double m = s.Tmas[s.Ispe[i]] / s.Tmas[1];
    r.f.push_back({s.Fx[i] * m * fu, s.Fy[i] * m * fu, s.Fz[i] * m * fu});
    const double v = s.Avol[s.Ispe[i]] / s.EV;
    r.w[0] += s.Sxx[i] * v;
    r.w[1] += s.Syy[i] * v;
    r.w[2] += s.Szz[i] * v;
    r.w[3] += s.Sxy[i] * v;
    r.w[4] += s.Szx[i] * v;
    r.w[5] += s.Syz[i] * v;
  }
  return r;
}

enum class Style { Full, LonePair };

// LAMMPS on the loaded model's positions.
Result peer(Style style) {
  const zc::State& s = zc::sim;
  const Phys p = phys();
  TempDir dir;
  const double ra = s.Runit / s.AA;
  const double* pos[3] = {s.X, s.Y, s.Z};
  const double cel[3] = {s.Celx / s.AA, s.Cely / s.AA, s.Celz / s.AA};
  const bool per[3] = {s.Ipbcx == 0, s.Ipbcy == 0, s.Ipbcz == 0};
  bool cu = false;
  for (int i = 0; i < s.Nmole; ++i) cu = cu || s.Ispe[i] == 4;

  {
    std::ofstream d(dir / "data.lmp");
    char b[256];
    d << "zarncarbon model\n\n" << s.Nmole << " atoms\n3 atom types\n\n";
    for (int x = 0; x < 3; ++x) {
      double lo = -cel[x] / 2, hi = cel[x] / 2;
      if (!per[x]) {
        lo = 1e30;
        hi = -1e30;
        for (int i = 0; i < s.Nmole; ++i) {
          lo = std::min(lo, pos[x][i] * ra);
          hi = std::max(hi, pos[x][i] * ra);
        }
        lo -= 20.0;
        hi += 20.0;
      }
      const char* nm[3] = {"x", "y", "z"};
      std::snprintf(b, sizeof b, "%.17g %.17g %slo %shi\n", lo, hi, nm[x], nm[x]);
      d << b;
    }
    d << "\nMasses\n\n1 12.011\n2 12.011\n3 63.546\n\nAtoms # atomic\n\n";
    for (int i = 0; i < s.Nmole; ++i) {
      const int type = s.Ispe[i] == 4 ? 3 : s.Ispe[i];
      std::snprintf(b, sizeof b, "%d %d %.17g %.17g %.17g\n", i + 1, type, s.X[i] * ra,
                    s.Y[i] * ra, s.Z[i] * ra);
      d << b;
    }
  }

  std::ostringstream in;
  in << "units metal\natom_style atomic\natom_modify map array\nboundary";
  for (int x = 0; x < 3; ++x) in << (per[x] ? " p" : " f");
  in << "\nread_data data.lmp\n";
  if (style == Style::LonePair) {
    if (!tersoff_file("plain", p, dir / "C.tersoff")) {
      ADD_FAILURE() << "no tersoff file";
      return {};
    }
    in << "pair_style hybrid tersoff\npair_coeff * * tersoff C.tersoff C C NULL\n"
          "pair_coeff 1 3 none\npair_coeff 2 3 none\npair_coeff 3 3 none\n";
  } else {
    if (!tersoff_file("mod", p, dir / "C.tersoff.mod")) {
      ADD_FAILURE() << "no tersoff/mod file";
      return {};
    }
    double a, b;
    ljcoef(3, a, b);
    char lj[256];
    std::snprintf(lj, sizeof lj, "pair_coeff 1 2 lj/cut %.17g %.17g\n", a * a / (4.0 * b),
                  std::pow(b / a, 1.0 / 6.0));
    in << "pair_style hybrid/overlay tersoff/mod lj/cut 8.530355226";
    if (cu) in << " table spline " << kTable;
    in << "\npair_coeff * * tersoff/mod C.tersoff.mod C C NULL\n" << lj;
    if (cu) {
      std::ofstream t(dir / "cu.table");
      cutable(t, "CUC", 5);
      cutable(t, "CUCU", 8);
      in << "pair_coeff 1 3 table cu.table CUC\npair_coeff 2 3 table cu.table CUC\n"
            "pair_coeff 3 3 table cu.table CUCU\n";
    } else {
      in << "pair_coeff 1 3 none\npair_coeff 2 3 none\npair_coeff 3 3 none\n";
    }
  }
  in << "compute sa all stress/atom NULL virial\n"
        "thermo_style custom step pe\n"
        "dump d all custom 1 atoms.dump id fx fy fz c_sa[1] c_sa[2] c_sa[3] c_sa[4] c_sa[5] "
        "c_sa[6]\n"
        "dump_modify d sort id format float %.17g\n"
        "run 0\n"
        "print \"$(pe:%.17g)\" file pe.txt\n";
  std::ofstream(dir / "in.lmp") << in.str();

  std::string why;
  const int status = run_peer({"lmp", "-in", "in.lmp", "-log", "none", "-screen", "none"},
                              dir.str(), (dir / "lmp.out").string(), why);
  if (status != 0) {
    std::ifstream o(dir / "lmp.out");
    std::stringstream ss;
    ss << o.rdbuf();
    ADD_FAILURE() << "lmp failed (" << (status < 0 ? why : "status " + std::to_string(status))
                  << "):\n" << ss.str();
    return {};
  }

  Result r;
  std::ifstream(dir / "pe.txt") >> r.pe;
  std::ifstream du(dir / "atoms.dump");
  std::string line;
  while (std::getline(du, line) && line.rfind("ITEM: ATOMS", 0) != 0) {
  }
  r.f.resize(s.Nmole);
  for (int n = 0; n < s.Nmole; ++n) {
    int id;
    double f[3], sa[6];
    du >> id >> f[0] >> f[1] >> f[2];
    for (double& v : sa) du >> v;
    r.f[id - 1] = {f[0], f[1], f[2]};
    for (int c = 0; c < 6; ++c) r.w[c] += sa[c] / kNktv2p;
  }
  return r;
}

struct Agreement {
  double energy, force, virial;
};

Agreement compare(const Result& a, const Result& b) {
  Agreement g{std::abs(a.pe - b.pe) / std::abs(b.pe), 0.0, 0.0};
  double fmax = 0.0, df = 0.0, wmax = 0.0, dw = 0.0;
  for (std::size_t i = 0; i < b.f.size() && i < a.f.size(); ++i)
    for (int c = 0; c < 3; ++c) {
      fmax = std::max(fmax, std::abs(b.f[i][c]));
      df = std::max(df, std::abs(a.f[i][c] - b.f[i][c]));
    }
  for (int c = 0; c < 6; ++c) {
    wmax = std::max(wmax, std::abs(b.w[c]));
    dw = std::max(dw, std::abs(a.w[c] - b.w[c]));
  }
  g.force = df / fmax;
  g.virial = dw / wmax;
  return g;
}

// Smallest and largest off-diagonal share of the total virial, to show the
// models test the off-diagonal parts.
double offdiag(const Result& r) {
  const double d = std::max({std::abs(r.w[0]), std::abs(r.w[1]), std::abs(r.w[2])});
  return std::max({std::abs(r.w[3]), std::abs(r.w[4]), std::abs(r.w[5])}) / d;
}

// Carbon-carbon distances in (R1, R2), where tersoff/mod's cutoff differs.
int in_cutoff_shell() {
  const zc::State& s = zc::sim;
  const zc::Cell c = zc::cell();
  int n = 0;
  for (int a = 0; a < s.Nmole; ++a)
    for (int b = a + 1; b < s.Nmole; ++b) {
      if (s.Ispe[a] > 2 || s.Ispe[b] > 2) continue;
      double dx, dy, dz;
      zc::separation(c, a, b, dx, dy, dz);
      const double r = std::sqrt(dx * dx + dy * dy + dz * dz);
      if (r > s.Rc1 && r < s.Rc2) ++n;
    }
  return n;
}

struct Case {
  const char* name;
  Model (*build)();
  double tol; // relative, for energy, forces and virial
};

Model graphene_flake() {
  Model m = flake(6.0);
  jitter(m, 0.05, 11);
  return m;
}

Model graphene_sheet() { return periodic_sheet(4, 6, 20.0, 0.06, 12); }

Model fullerene() {
  Model m = c60();
  rotate(m, 0.3, 0.7);
  jitter(m, 0.04, 13);
  return m;
}

// Both carbon species mixed, so bonded pairs of different species get both
// the bond-order and the Lennard-Jones term.
Model diamond_mixed() {
  Model m = diamond(4.0);
  jitter(m, 0.05, 14);
  Jitter u(15);
  for (Atom& a : m.atoms) a.spe = u() < 0.0 ? 1 : 2;
  return m;
}

Model carbon_copper() {
  Model m = flake(7.0);
  Model cu = copper(3.7);
  jitter(cu, 0.1, 16);
  shift(cu, 0.4, 0.3, 3.615 + 2.9);
  append(m, cu);
  jitter(m, 0.02, 17);
  return m;
}

Model two_body() {
  Model m = flake(7.5);
  Model ball = fullerene();
  setspecies(ball, 2);
  shift(ball, 0.5, -0.3, 3.55 + 3.2);
  append(m, ball);
  return m;
}

const Case kCases[] = {
    {"graphene flake", graphene_flake, 1e-9},
    {"periodic graphene sheet", graphene_sheet, 1e-9},
    {"C60", fullerene, 1e-9},
    {"diamond cluster, mixed species", diamond_mixed, 1e-9},
    {"two-body carbon", two_body, 1e-9},
    // The copper terms go through LAMMPS's spline table, which smooths the kink
    // of the switched force's slope at 5.2 A: 1e-10 .. 1e-8 depending on where
    // the pairs fall between the knots.
    {"carbon-copper", carbon_copper, 1e-6},
};

class Peer : public ::testing::Test {
protected:
  void SetUp() override {
    if (!have_lmp()) GTEST_SKIP() << "lmp (LAMMPS) is not on PATH; the cross-check needs it";
  }
};

TEST_F(Peer, AgreesWithTersoffModLjAndTable) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    load(c.build());
    ASSERT_EQ(in_cutoff_shell(), 0) << "the mapping is exact only outside (R1, R2)";
    const Result a = ours(), b = peer(Style::Full);
    ASSERT_EQ(b.f.size(), a.f.size());
    const Agreement g = compare(a, b);
    std::printf("%-32s atoms %3d  bonds %3d  energy %.2e  forces %.2e  virial %.2e  "
                "(off-diagonal share %.2f)\n",
                c.name, zc::sim.Nmole, zc::sim.Km, g.energy, g.force, g.virial, offdiag(b));
    EXPECT_LT(g.energy, c.tol);
    EXPECT_LT(g.force, c.tol);
    EXPECT_LT(g.virial, c.tol);
  }
}

// Lone pairs across the whole cutoff range, far apart. Our cutoff function
// takes pi rounded to single precision, which LAMMPS does not: within
// (R1, R2) they differ by about 1e-8 of the bond energy.
TEST_F(Peer, LonePairsAgreeWithPlainTersoffAtAnyDistance) {
  const double rs[] = {1.2, 1.315, 1.5, 1.7, 1.72, 1.8, 1.85, 1.9, 1.95, 1.99, 2.0, 2.05};
  Model m;
  double x = 0.0;
  for (double r : rs) {
    m.atoms.push_back({1, x, 0.3 * x / 15.0, 0.0});
    m.atoms.push_back({1, x + r * 0.8, 0.3 * x / 15.0 + r * 0.6, 0.0});
    x += 15.0;
  }
  m.cell[0] = 200.0;
  load(m);
  const Result a = ours(), b = peer(Style::LonePair);
  ASSERT_EQ(b.f.size(), a.f.size());
  double de = std::abs(a.pe - b.pe) / 6.325, df = 0.0, fmax = 0.0, dw = 0.0, wmax = 0.0;
  for (std::size_t i = 0; i < a.f.size(); ++i)
    for (int c = 0; c < 3; ++c) {
      df = std::max(df, std::abs(a.f[i][c] - b.f[i][c]));
      fmax = std::max(fmax, std::abs(b.f[i][c]));
    }
  for (int c = 0; c < 6; ++c) {
    dw = std::max(dw, std::abs(a.w[c] - b.w[c]));
    wmax = std::max(wmax, std::abs(b.w[c]));
  }
#ifdef ZC_DOUBLE_PI
  const double tol = 1e-9;
#else
  const double tol = 1e-7;
#endif
  std::printf("lone pairs 1.2..2.05 A: energy %.2e (of the bond energy)  forces %.2e  virial "
              "%.2e\n",
              de, df / fmax, dw / wmax);
  EXPECT_LT(de, tol);
  EXPECT_LT(df / fmax, tol);
  EXPECT_LT(dw / wmax, tol);
}

} // namespace
