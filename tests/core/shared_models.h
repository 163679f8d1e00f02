// Atomic models shared by the force and conservation tests, the LAMMPS peer
// tests and the core benchmarks: geometry in angstrom, written as model files
// and loaded into the core in-process.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core.h"
#include "crmath.h"
#include "model.h"

namespace zctest {

struct Atom {
  int spe;
  double x, y, z; // angstrom
};

struct Model {
  std::vector<Atom> atoms;
  double cell[3] = {30.0, 30.0, 30.0}; // angstrom
  bool periodic[3] = {false, false, false};
  std::string fort2; // boundary records
  // Velocities in m/s, one per atom; none means all at rest.
  std::vector<std::array<double, 3>> velocity;
  // fort3 from the time step on: time step, steps and intervals, thermostat.
  std::string run = "2.0e-16 Dt\n10 1 50 Nstep,Nse,Nsg\n0 Iprob\n";
};

// Repeatable uniform numbers in [-1, 1), the same on every platform.
class Jitter {
public:
  explicit Jitter(std::uint64_t seed) : g_(seed) {}
  double operator()() { return static_cast<double>(g_() >> 11) * 0x1.0p-52 - 1.0; }

private:
  std::mt19937_64 g_;
};

inline void jitter(Model& m, double amp, std::uint64_t seed) {
  Jitter u(seed);
  for (Atom& a : m.atoms) {
    a.x += amp * u();
    a.y += amp * u();
    a.z += amp * u();
  }
}

inline void shift(Model& m, double dx, double dy, double dz) {
  for (Atom& a : m.atoms) {
    a.x += dx;
    a.y += dy;
    a.z += dz;
  }
}

// Rotation about z by a, then about x by b.
inline void rotate(Model& m, double a, double b) {
  for (Atom& t : m.atoms) {
    double x = zc::crcos(a) * t.x - zc::crsin(a) * t.y, y = zc::crsin(a) * t.x + zc::crcos(a) * t.y;
    double z = t.z;
    t.x = x;
    t.y = zc::crcos(b) * y - zc::crsin(b) * z;
    t.z = zc::crsin(b) * y + zc::crcos(b) * z;
  }
}

inline void append(Model& m, const Model& o) {
  m.atoms.insert(m.atoms.end(), o.atoms.begin(), o.atoms.end());
}

inline void setspecies(Model& m, int spe) {
  for (Atom& a : m.atoms) a.spe = spe;
}

// A flat graphene sheet of nx x ny rectangular cells (4 atoms each) of bond
// length bond, in the plane z = 0, centred on the origin; its periodic cell
// is 3 nx bond by sqrt(3) ny bond.
inline Model graphene(int nx, int ny, double bond = 1.42) {
  Model m;
  const double h = std::sqrt(3.0) * bond;
  const double base[4][2] = {{0.0, 0.0}, {bond, 0.0}, {1.5 * bond, 0.5 * h}, {2.5 * bond, 0.5 * h}};
  const double lx = 3.0 * bond * nx, ly = h * ny;
  for (int i = 0; i < nx; ++i)
    for (int j = 0; j < ny; ++j)
      for (const auto& b : base)
        m.atoms.push_back({1, b[0] + 3.0 * bond * i - lx / 2 + 0.25 * bond,
                           b[1] + h * j - ly / 2 + 0.25 * h, 0.0});
  m.cell[0] = lx;
  m.cell[1] = ly;
  return m;
}

// A sheet of nx x ny cells repeating along x and y in a cell of the given
// height, its atoms jittered by up to amp (seeded).
inline Model periodic_sheet(int nx, int ny, double height, double amp = 0.0,
                            std::uint64_t seed = 0) {
  Model m = graphene(nx, ny);
  if (amp != 0.0) jitter(m, amp, seed);
  m.periodic[0] = m.periodic[1] = true;
  m.cell[2] = height;
  return m;
}

// The atoms of a sheet within radius r of the origin.
inline Model flake(double r, double bond = 1.42) {
  Model s = graphene(12, 20, bond), m;
  for (const Atom& a : s.atoms)
    if (a.x * a.x + a.y * a.y < r * r) m.atoms.push_back(a);
  return m;
}

// C60 with all bonds of length bond, centred on the origin: the even
// permutations of (0, +-1, +-3p), (+-1, +-(2+p), +-2p), (+-p, +-2, +-(2p+1)),
// which have edge 2.
inline Model c60(double bond = 1.42) {
  const double p = (1.0 + std::sqrt(5.0)) / 2.0;
  const double gen[3][3] = {{0.0, 1.0, 3.0 * p}, {1.0, 2.0 + p, 2.0 * p}, {p, 2.0, 2.0 * p + 1.0}};
  Model m;
  const double s = bond / 2.0;
  for (const auto& g : gen)
    for (int sg = 0; sg < 8; ++sg) {
      double v[3] = {g[0], g[1], g[2]};
      bool dup = false;
      for (int c = 0; c < 3; ++c) {
        if (sg & (1 << c)) {
          if (v[c] == 0.0) dup = true;
          v[c] = -v[c];
        }
      }
      if (dup) continue;
      for (int r = 0; r < 3; ++r)
        m.atoms.push_back({1, s * v[r % 3], s * v[(r + 1) % 3], s * v[(r + 2) % 3]});
    }
  return m;
}

// A C60 of species 2 resting 3.3 A above a periodic 140-atom sheet of species 1.
inline Model c60_on_sheet() {
  Model m = periodic_sheet(5, 7, 30.0);
  Model ball = c60();
  setspecies(ball, 2);
  shift(ball, 0.0, 0.0, 3.55 + 3.3);
  append(m, ball);
  return m;
}

// Sites of a cubic lattice with the given basis (in units of a) within
// radius r of the origin.
inline Model cluster(const std::vector<std::array<double, 3>>& basis, double a, double r,
                     int spe) {
  Model m;
  const int n = static_cast<int>(std::ceil(r / a)) + 1;
  for (int i = -n; i <= n; ++i)
    for (int j = -n; j <= n; ++j)
      for (int k = -n; k <= n; ++k)
        for (const auto& b : basis) {
          double x = (i + b[0]) * a, y = (j + b[1]) * a, z = (k + b[2]) * a;
          if (x * x + y * y + z * z <= r * r) m.atoms.push_back({spe, x, y, z});
        }
  return m;
}

inline Model diamond(double r) {
  return cluster({{0, 0, 0},
                  {0, 0.5, 0.5},
                  {0.5, 0, 0.5},
                  {0.5, 0.5, 0},
                  {0.25, 0.25, 0.25},
                  {0.25, 0.75, 0.75},
                  {0.75, 0.25, 0.75},
                  {0.75, 0.75, 0.25}},
                 3.567, r, 1);
}

inline Model copper(double r) {
  return cluster({{0, 0, 0}, {0, 0.5, 0.5}, {0.5, 0, 0.5}, {0.5, 0.5, 0}}, 3.615, r, 4);
}

// Adds n random atoms of species spe in a ball of radius r, none closer than
// dmin to an atom already there.
inline void scatter(Model& m, int spe, int n, double r, double dmin, Jitter& u) {
  for (int placed = 0; placed < n;) {
    Atom a{spe, r * u(), r * u(), r * u()};
    if (a.x * a.x + a.y * a.y + a.z * a.z > r * r) continue;
    bool ok = true;
    for (const Atom& b : m.atoms) {
      double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
      if (dx * dx + dy * dy + dz * dz < dmin * dmin) ok = false;
    }
    if (ok) {
      m.atoms.push_back(a);
      ++placed;
    }
  }
}

// A dense disordered cluster of both carbon species (bonds across the whole
// cutoff range, many triplets) with copper atoms around it.
inline Model disordered(std::uint64_t seed) {
  Jitter u(seed);
  Model m;
  scatter(m, 1, 12, 3.5, 1.25, u);
  scatter(m, 2, 12, 3.5, 1.25, u);
  scatter(m, 4, 6, 6.5, 2.3, u);
  return m;
}

// The model files; positions are fractions of the x edge.
inline Files files(const Model& m) {
  const double aa = 1e-10;
  char buf[256];
  std::string f3, f1, v;
  std::snprintf(buf, sizeof buf, "%zu Nmole\n", m.atoms.size());
  f3 += buf;
  std::snprintf(buf, sizeof buf, "%.17g %.17g %.17g Celx,Y,Z\n", m.cell[0] * aa, m.cell[1] * aa,
                m.cell[2] * aa);
  f3 += buf;
  std::snprintf(buf, sizeof buf, "%d %d %d IpbcX,Y,Z\n", m.periodic[0] ? 0 : 1,
                m.periodic[1] ? 0 : 1, m.periodic[2] ? 0 : 1);
  f3 += buf;
  f3 += m.run;
  const double cx = m.cell[0];
  int n = 0;
  for (const Atom& a : m.atoms) {
    std::snprintf(buf, sizeof buf, "%d %d %.17g %.17g %.17g\n", n + 1, a.spe, a.x / cx, a.y / cx,
                  a.z / cx);
    f1 += buf;
    if (m.velocity.empty()) {
      v += "0 0 0\n";
    } else {
      const auto& u = m.velocity[n];
      std::snprintf(buf, sizeof buf, "%.17g %.17g %.17g\n", u[0], u[1], u[2]);
      v += buf;
    }
    ++n;
  }
  return {{"fort3", f3}, {"fort1", f1 + v}, {"fort12", "0\n"}, {"fort2", m.fort2}};
}

// Silences the echo lines of parame and input.
class Quiet {
public:
  Quiet() {
    std::fflush(stderr);
    saved_ = dup(2);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, 2);
    close(null);
  }
  ~Quiet() {
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
  }

private:
  int saved_;
};

// Resets the state, reads the model through input and builds the pair lists.
inline void load(const Model& m) {
  TempModel t(files(m));
  {
    Quiet q;
    t.load();
  }
  zc::bkeep();
}

// Unit conversions of the loaded model.
inline double angstrom() { return zc::sim.AA / zc::sim.Runit; } // one angstrom, scaled
inline double ev() { return zc::sim.EV; }
// Scaled force of a carbon atom (or mass-weighted acceleration) to eV/A.
inline double force_ev_a() { return zc::sim.Unite / ev() * zc::sim.AA / zc::sim.Runit; }

} // namespace zctest
