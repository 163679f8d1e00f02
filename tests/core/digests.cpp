// The record's models and runs (digests.h).
#include "digests.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "core.h"
#include "crmath.h"
#include "glparam.h"
#include "model.h"

namespace fs = std::filesystem;

namespace zctest::record {

namespace {

#ifdef _WIN32
constexpr const char* kNull = "NUL";
#else
constexpr const char* kNull = "/dev/null";
#endif

// FNV-1a over 64-bit words: fast enough to run after every frame step.
class Digest {
public:
  void add(const void* p, std::size_t bytes) {
    const unsigned char* c = static_cast<const unsigned char*>(p);
    std::size_t i = 0;
    for (; i + 8 <= bytes; i += 8) {
      std::uint64_t w;
      std::memcpy(&w, c + i, 8);
      mix(w);
    }
    for (; i < bytes; ++i) mix(c[i]);
  }
  template <class T> void add(const T& v) { add(&v, sizeof v); }
  std::uint64_t value() const { return h_; }

private:
  void mix(std::uint64_t w) { h_ = (h_ ^ w) * 0x100000001b3ULL; }
  std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

// Every field of the shared state except the clocks and the file names,
// member by member (so that padding and new members elsewhere do not count).
// Per-atom arrays over their full capacity, lists up to their counts.
void addstate(Digest& d) {
  const zc::State& s = zc::sim;
  const std::size_t na = sizeof(double) * zc::NMAX;
  const double* atomd[] = {s.X,     s.Y,     s.Z,      s.Vx,      s.Vy,      s.Vz,
                           s.Fx,    s.Fy,    s.Fz,     s.Ax1,     s.Ay1,     s.Az1,
                           s.Ax2,   s.Ay2,   s.Az2,    s.Ax3,     s.Ay3,     s.Az3,
                           s.Epi,   s.Sxx,   s.Syy,    s.Szz,     s.Sxy,     s.Syz,
                           s.Szx,   s.Sxxta, s.Syyta,  s.Szzta,   s.Sxyta,   s.Syzta,
                           s.Szxta, s.Sxxdisp, s.Syydisp, s.Szzdisp, s.Sxydisp, s.Syzdisp,
                           s.Szxdisp, s.xx,  s.yy,     s.zz};
  for (const double* a : atomd) d.add(a, na);
  for (const int* a : {s.Ispe, s.Ibflag, s.Nkvr}) d.add(a, sizeof(int) * zc::NMAX);
  const double scal[] = {s.AVOGAD, s.BOLTZ,  s.CALK,    s.UNITM,    s.EV,       s.AA,
                         s.Dcc,    s.Scc,    s.Beta,    s.Re0,      s.Rc1,      s.Rc2,
                         s.Delta,  s.Alpha0, s.C02,     s.D02,      s.Rcljc,    s.Rcljccu,
                         s.Rcljccuc, s.Rcljccul, s.Facrx, s.Runit,  s.Tunit,    s.Unite,
                         s.Unitm,  s.Celx,   s.Cely,    s.Celz,     s.Dt,       s.Dtd,
                         s.Iprob,  s.Temp,   s.Dtemp,   s.Temp0,    s.Tcur,     s.Times,
                         s.Ek,     s.Ep,     s.Eh,      s.Ep0,      s.Ek0,      s.Eh0,
                         s.sphere0, s.stress0};
  d.add(scal);
  d.add(s.Alj);
  d.add(s.Blj);
  d.add(s.Tmas);
  d.add(s.Avol);
  d.add(s.Gmas);
  d.add(s.Ekmas);
  d.add(s.Af);
  d.add(s.Saf);
  const int ints[] = {s.Nmole, s.Ipbcx, s.Ipbcy, s.Ipbcz, s.Nstep, s.Nse,   s.Nsg,
                      s.Nbound, s.Kkv,  s.Kkm,   s.Kkljm, s.Km,    s.Ns,    s.Nstr,
                      s.Nstave, s.Gstep, s.Nshow, s.spdiv};
  d.add(ints);
  d.add(s.Ibound);
  d.add(s.Ibx);
  d.add(s.Iby);
  d.add(s.Ibz);
  d.add(s.Vbx);
  d.add(s.Vby);
  d.add(s.Vbz);
  d.add(s.Kvmax);
  d.add(s.Nkv);
  d.add(s.Ishow);
  d.add(s.Ill, sizeof(int) * s.Kkm);
  d.add(s.Jll, sizeof(int) * s.Kkm);
  d.add(s.Illlj, sizeof(int) * s.Kkljm);
  d.add(s.Jlllj, sizeof(int) * s.Kkljm);
  d.add(s.Il, sizeof(int) * s.Km);
  d.add(s.Jl, sizeof(int) * s.Km);
}

// Both streams go to /dev/null for the length of a run.
class Silence {
public:
  Silence() {
    std::fflush(stdout);
    std::fflush(stderr);
    out_ = dup(1);
    err_ = dup(2);
    const int null = open(kNull, O_WRONLY);
    dup2(null, 1);
    dup2(null, 2);
    close(null);
  }
  ~Silence() {
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(out_, 1);
    dup2(err_, 2);
    close(out_);
    close(err_);
  }

private:
  int out_, err_;
};

// Velocities of a Maxwell-Boltzmann distribution at temperature t for atoms of
// the given mass (amu), from a repeatable generator (Box-Muller).
void thermal(Model& m, double t, std::uint64_t seed) {
  Jitter u(seed);
  auto gauss = [&] {
    const double a = 0.5 * (u() + 1.0), b = 0.5 * (u() + 1.0);
    // Correctly rounded, so that the model is the same on every machine.
    return std::sqrt(-2.0 * zc::crlog(1.0 - a)) * zc::crcos(6.283185307179586 * b);
  };
  for (const Atom& a : m.atoms) {
    const double mass = a.spe == 4 ? 63.546 : 12.011;
    const double sd = std::sqrt(1.380658e-23 * t / (mass * 1.6605e-27));
    m.velocity.push_back({sd * gauss(), sd * gauss(), sd * gauss()});
  }
}

Model hotdiamond() {
  Model m = diamond(5.4);
  thermal(m, 5000.0, 11);
  m.run = "2.5e-16 Dt\n1000000 1 100 Nstep,Nse,Nsg\n0 Iprob\n";
  return m;
}

// A C60 (species 2) at 25 km/s onto a periodic 140-atom sheet.
Model impact() {
  Model m = graphene(5, 7);
  m.periodic[0] = m.periodic[1] = true;
  m.cell[2] = 40.0;
  m.velocity.assign(m.atoms.size(), {0.0, 0.0, 0.0});
  Model ball = c60(1.44);
  setspecies(ball, 2);
  shift(ball, 0.0, 0.0, 8.0);
  append(m, ball);
  m.velocity.resize(m.atoms.size(), {0.0, 0.0, -25000.0});
  m.run = "2.5e-16 Dt\n1000000 1 100 Nstep,Nse,Nsg\n0 Iprob\n";
  return m;
}

// A copper cluster and a graphene flake above it, at 1500 K under the thermostat.
Model hotcopper() {
  Model m = copper(5.6);
  Model f = flake(4.5);
  shift(f, 0.0, 0.0, 8.8);
  append(m, f);
  thermal(m, 1500.0, 12);
  m.run = "2.5e-16 Dt\n1000000 1 100 Nstep,Nse,Nsg\n1 Iprob\n1500.0 0.0 Temp,Dtemp\n";
  return m;
}



// Start-up as the headless runner does it, in the model's directory.
void startup(const Case& c, const std::string& dir) {
  const fs::path old = fs::current_path();
  fs::current_path(dir);
  zc::sim = zc::State{};
  zc::setpaths();
  double ex, ey, ez;
  if (c.dir) zc::glparam(ex, ey, ez);
  zc::cmd0();
  if (c.gstep) zc::sim.Gstep = c.gstep;
  zc::sim.Starttime = 0;
  zc::sim.Ns = 0;
  zc::cmd1();
  fs::current_path(old);
}

} // namespace

const Case kCases[14] = {
    {"example_c60", "examples/c60", nullptr, 0},
    {"example_c60_on_graphene", "examples/c60-on-graphene", nullptr, 0},
    {"example_carbon_on_copper", "examples/carbon-on-copper", nullptr, 0},
    {"example_graphene_flake", "examples/graphene-flake", nullptr, 0},
    {"example_nanotube", "examples/nanotube", nullptr, 0},
    {"fixture_c60_spin", "tests/batch/fixtures/c60-spin", nullptr, 0},
    {"fixture_dimer", "tests/batch/fixtures/dimer", nullptr, 0},
    {"fixture_mixed", "tests/batch/fixtures/mixed", nullptr, 0},
    {"fixture_nstep0", "tests/batch/fixtures/nstep0", nullptr, 0},
    {"hot_diamond", nullptr, hotdiamond, 10},
    {"c60_impact", nullptr, impact, 10},
    {"hot_copper_graphene", nullptr, hotcopper, 10},
    {"gstep1_c60_on_graphene", "examples/c60-on-graphene", nullptr, 1},
    {"gstep7_c60_on_graphene", "examples/c60-on-graphene", nullptr, 7},
};

// The chained digest at every checkpoint: frame 0 (after start-up), then
// every kEvery frame steps. Frames run past Nstep as the run would with a
// larger one.
std::vector<std::uint64_t> digests(const Case& c, int frames, const std::string& source) {
  Silence quiet;
  std::unique_ptr<TempModel> tmp;
  std::string dir;
  if (c.dir) {
    dir = source + "/" + c.dir;
  } else {
    Files f = files(c.build());
    f["param"] = "0.5 1.0e10 0.0 0.0 60.0 10\n";
    tmp = std::make_unique<TempModel>(f);
    dir = tmp->dir();
  }
  startup(c, dir);
  Digest chain;
  std::vector<std::uint64_t> marks;
  addstate(chain);
  marks.push_back(chain.value());
  zc::State& s = zc::sim;
  s.Ns = 1;
  for (int f = 1; f <= frames; ++f) {
    if (s.Ns >= 2)
      zc::cmd3();
    else
      zc::cmd2();
    s.Ns += 1;
    addstate(chain);
    if (f % kEvery == 0 || f == frames) marks.push_back(chain.value());
  }
  return marks;
}

std::string lines(const Case& c, const std::vector<std::uint64_t>& marks) {
  std::string out;
  for (std::size_t i = 0; i < marks.size(); ++i) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%s %d %016llx\n", c.name, static_cast<int>(i) * kEvery,
                  static_cast<unsigned long long>(marks[i]));
    out += buf;
  }
  return out;
}

} // namespace zctest::record
