// The loaded model as a LAMMPS run with the KIM model: units metal, the cell
// and its periodic axes, masses and species, velocities, the boundary records
// as fixes and the thermostat as the nearest LAMMPS fix.
#include "lammps_export.h"

#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>
#include <vector>

#include "core.h"

namespace zc {

namespace {

// LAMMPS metal units: bar A^3 per eV.
constexpr double kNktv2p = 1.6021765e6;
// LAMMPS atom ids are 32-bit by default.
constexpr long long kMaxAtoms = 2147483647LL;

// Text going to a file, written out in blocks: a replicated model can be far
// larger than is worth holding in memory.
class Sink {
public:
  // Borrows f: the caller opens and closes it. Nothing is written on destruction, so flush() must
  // run before the file is closed or the last partial block is lost.
  explicit Sink(std::FILE* f) : f_(f) {}
  Sink& operator+=(const std::string& t) {
    buf_ += t;
    if (buf_.size() >= kBlock) flush();
    return *this;
  }
  Sink& operator+=(const char* t) { return *this += std::string(t); }
  // False if any write failed.
  bool flush() {
    // A short write clears ok_ for good, and the buffer is emptied even then, so later text cannot
    // pile up in memory and the final flush() still reports an early failure.
    if (!buf_.empty() && std::fwrite(buf_.data(), 1, buf_.size(), f_) != buf_.size()) ok_ = false;
    buf_.clear();
    return ok_;
  }

private:
  static constexpr std::size_t kBlock = 1 << 20;
  std::FILE* f_;
  std::string buf_;
  bool ok_ = true;
};

std::string format(const char* fmt, va_list ap) {
  va_list again;
  va_copy(again, ap);
  char b[512];
  const int n = std::vsnprintf(b, sizeof b, fmt, ap);
  std::string out;
  if (n < 0) {
    out = "?";
  } else if (n < static_cast<int>(sizeof b)) {
    out = b;
  } else {
    // n leaves out the terminator: 511 characters still fit in b, 512 do not. The string is made
    // one longer for the null byte vsnprintf writes, then cut back to n.
    out.assign(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(out.data(), out.size(), fmt, again);
    out.resize(static_cast<std::size_t>(n));
  }
  va_end(again);
  return out;
}

// Works for a Sink and for a std::string alike, since both have +=. Text is appended, so a reason
// string should be empty beforehand. The attribute makes the compiler check the arguments against
// the format.
template <class Out> void add(Out& o, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
template <class Out> void add(Out& o, const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  o += format(fmt, ap);
  va_end(ap);
}

// Closes the gap in the species numbers, as data_file() declares three types. prepare() lets
// through only species 1, 2 and 4, so the result is 1, 2 or 3.
int lammps_type(int spe) { return spe == 4 ? 3 : spe; }

// What one atom's boundary records prescribe, the later record winning.
struct Prescription {
  bool set[3] = {false, false, false};
  double v[3] = {0.0, 0.0, 0.0}; // A/ps
  auto key() const {
    return std::make_tuple(set[0], set[1], set[2], set[0] ? v[0] : 0.0, set[1] ? v[1] : 0.0,
                           set[2] ? v[2] : 0.0);
  }
};

struct Model {
  const State& s = sim;
  double ang = 0.0;   // scaled length -> A
  double vel = 0.0;   // scaled velocity -> A/ps
  double frc = 0.0;   // acceleration of species 1 -> eV/A
  double edge[3] = {0.0, 0.0, 0.0}; // A
  bool per[3] = {false, false, false};
  int rep[3] = {1, 1, 1};
  long long natoms = 0;
  std::vector<int> held;                  // prescription index per atom, -1 free
  std::vector<Prescription> prescriptions;
  long long steps = 0;
};

double pos(const Model& m, int axis, int i) {
  const double* p[3] = {m.s.X, m.s.Y, m.s.Z};
  return p[axis][i] * m.ang;
}

bool finite_state(const State& s) {
  for (int i = 0; i < s.Nmole; ++i) {
    const double v[] = {s.X[i], s.Y[i], s.Z[i], s.Vx[i], s.Vy[i], s.Vz[i], s.Fx[i], s.Fy[i],
                        s.Fz[i], s.Epi[i], s.Sxx[i], s.Syy[i], s.Szz[i], s.Sxy[i], s.Syz[i],
                        s.Szx[i]};
    for (double x : v)
      if (!std::isfinite(x)) return false;
  }
  return true;
}

// Fills m and refuses models that cannot be expressed, before export_lammps() touches the disk.
// The order of checks matters: counts of at least 1 keep the later division by rep[a] defined, and
// known species keep lammps_type() and the mass lookups in range.
bool prepare(Model& m, const int rep[3], std::string& why) {
  const State& s = m.s;
  m.ang = s.Runit / s.AA;
  // 1 m/s is 1e10 A per 1e12 ps, hence the factor 1e-2.
  m.vel = s.Runit / s.Tunit * 1e-2;
  m.frc = s.Unite / s.Runit / s.EV * s.AA;
  const double cel[3] = {s.Celx, s.Cely, s.Celz};
  const int flag[3] = {s.Ipbcx, s.Ipbcy, s.Ipbcz};
  const char* axis = "xyz";
  for (int a = 0; a < 3; ++a) {
    m.edge[a] = cel[a] / s.AA;
    m.per[a] = flag[a] == 0;
    m.rep[a] = rep[a];
    if (rep[a] < 1) {
      why = "a replication count is below 1.";
      return false;
    }
    if (rep[a] > 1 && !m.per[a]) {
      add(why, "cannot replicate along the open %c axis.", axis[a]);
      return false;
    }
  }
  if (s.Nmole < 1) {
    why = "the model has no atoms.";
    return false;
  }
  for (int i = 0; i < s.Nmole; ++i)
    if (s.Ispe[i] != 1 && s.Ispe[i] != 2 && s.Ispe[i] != 4) {
      add(why, "atom %d has species %d, which the KIM model does not know.", i + 1, s.Ispe[i]);
      return false;
    }
  if (!finite_state(s)) {
    why = "the start-up state holds a non-finite number.";
    return false;
  }
  // Periodic edges shorter than twice the longest cutoff present, where
  // LAMMPS would count more images than the one zarncarbon sees, were refused
  // when the model was read.
  m.natoms = s.Nmole;
  for (int a = 0; a < 3; ++a) {
    // Dividing the limit instead of multiplying first avoids overflow. With 1000 atoms and a count
    // of 3000000 the quotient is 715, so the model is refused before the product is formed.
    if (m.natoms > kMaxAtoms / rep[a]) {
      add(why, "the replicated model would hold more than LAMMPS's %lld atoms.", kMaxAtoms);
      return false;
    }
    m.natoms *= rep[a];
  }

  // One prescription per distinct set of prescribed components.
  std::vector<Prescription> per_atom(s.Nmole);
  // Marks atoms that have a record even if it sets no component. Such an atom gets a prescription
  // with all three components free, and so stays out of the free group and its temperature.
  std::vector<bool> named(s.Nmole, false);
  for (int k = 0; k < s.Nbound; ++k) {
    const int j = s.Ibound[k];
    if (j < 0 || j >= s.Nmole) continue;
    named[j] = true;
    const int f[3] = {s.Ibx[k], s.Iby[k], s.Ibz[k]};
    const double v[3] = {s.Vbx[k], s.Vby[k], s.Vbz[k]};
    // Only components flagged 1 are overwritten, so records for one atom add up: one setting x and
    // a later one setting y leave both set.
    for (int a = 0; a < 3; ++a)
      if (f[a] == 1) {
        per_atom[j].set[a] = true;
        per_atom[j].v[a] = v[a] * m.vel;
      }
  }
  std::map<decltype(Prescription{}.key()), int> index;
  m.held.assign(s.Nmole, -1);
  for (int i = 0; i < s.Nmole; ++i) {
    if (!named[i]) continue;
    // The size before the insertion is the index the new entry will get, so prescriptions are
    // numbered in the order in which atoms first need them.
    auto [it, fresh] = index.try_emplace(per_atom[i].key(), static_cast<int>(m.prescriptions.size()));
    if (fresh) m.prescriptions.push_back(per_atom[i]);
    m.held[i] = it->second;
  }
  // The first frame step counts 4 steps and each later one Gstep: Nstep 10 with Gstep 50 gives 4 +
  // 9 * 50 = 454. The cast widens the product before it can overflow an int.
  m.steps = s.Nstep >= 1 ? 4 + static_cast<long long>(s.Nstep - 1) * s.Gstep : 0;
  return true;
}

// Calls f(id, atom, shift) for every atom of every image, ids from 1.
template <class F> void each_atom(const Model& m, F&& f) {
  // The order is the same on every call, so an id names one atom in the positions, velocities,
  // groups and step-0 file. The z image runs faster than y and x: with 200 atoms tiled 1 x 1 x 2,
  // atom 5 has ids 5 and 205.
  long long id = 1;
  for (int a = 0; a < m.rep[0]; ++a)
    for (int b = 0; b < m.rep[1]; ++b)
      for (int c = 0; c < m.rep[2]; ++c) {
        const double sh[3] = {a * m.edge[0], b * m.edge[1], c * m.edge[2]};
        for (int i = 0; i < m.s.Nmole; ++i) f(id++, i, sh);
      }
}

void box(const Model& m, int a, double& lo, double& hi) {
  if (m.per[a]) {
    // The cell is centred on 0 and images are shifted only towards positive values, so the lower
    // bound stays put: an edge of 24.6 A tiled twice spans -12.3 to 36.9.
    lo = -m.edge[a] / 2;
    hi = lo + m.rep[a] * m.edge[a];
    return;
  }
  // Open axes are shrink-wrapped with these bounds as the least extent: the
  // cell, or the atoms, and never thinner than LAMMPS's neighbour bins allow.
  lo = -m.edge[a] / 2;
  hi = m.edge[a] / 2;
  for (int i = 0; i < m.s.Nmole; ++i) {
    // Each atom keeps at least 1 A of room to the bound. No image shift is needed, as prepare()
    // allows only one image along an open axis.
    lo = std::fmin(lo, pos(m, a, i) - 1.0);
    hi = std::fmax(hi, pos(m, a, i) + 1.0);
  }
  constexpr double kLeast = 24.0;
  // Widens about the middle: bounds of -5 and 5 become -12 and 12.
  if (hi - lo < kLeast) {
    const double mid = (lo + hi) / 2;
    lo = mid - kLeast / 2;
    hi = mid + kLeast / 2;
  }
}

void data_file(Sink& d, const Model& m) {
  const State& s = m.s;
  add(d, "zarncarbon model, %d atoms tiled %d x %d x %d\n\n", s.Nmole, m.rep[0], m.rep[1],
      m.rep[2]);
  add(d, "%lld atoms\n3 atom types\n\n", m.natoms);
  const char* nm[3] = {"x", "y", "z"};
  for (int a = 0; a < 3; ++a) {
    double lo, hi;
    box(m, a, lo, hi);
    add(d, "%.17g %.17g %slo %shi\n", lo, hi, nm[a], nm[a]);
  }
  add(d, "\nMasses\n\n1 %.17g # C, carbon of the first body (species 1)\n"
         "2 %.17g # C, carbon of the second body (species 2)\n"
         "3 %.17g # Cu, copper (species 4)\n",
      s.Tmas[1], s.Tmas[2], s.Tmas[4]);
  add(d, "\nAtoms # atomic\n\n");
  each_atom(m, [&](long long id, int i, const double* sh) {
    add(d, "%lld %d %.17g %.17g %.17g\n", id, lammps_type(s.Ispe[i]), pos(m, 0, i) + sh[0],
        pos(m, 1, i) + sh[1], pos(m, 2, i) + sh[2]);
  });
  add(d, "\nVelocities\n\n");
  each_atom(m, [&](long long id, int i, const double*) {
    add(d, "%lld %.17g %.17g %.17g\n", id, s.Vx[i] * m.vel, s.Vy[i] * m.vel, s.Vz[i] * m.vel);
  });
}

// "group NAME id ..." lines of at most 20 ids; group adds to what it holds.
void group_ids(Sink& o, const Model& m, const char* name, int pres) {
  int on_line = 0;
  each_atom(m, [&](long long id, int i, const double*) {
    if (pres >= 0 ? m.held[i] != pres : m.held[i] < 0) return;
    if (on_line == 0) add(o, "group %s id", name);
    add(o, " %lld", id);
    if (++on_line == 20) {
      o += "\n";
      on_line = 0;
    }
  });
  if (on_line) o += "\n";
}

// Shared by the dump command and the header of the step-0 file so that both have the same columns.
// c_pe and c_sa name the computes pe and sa that input_script() defines, and step0_file() must
// print its values in this order.
constexpr const char* kDumpColumns =
    "id type element x y z vx vy vz fx fy fz c_pe c_sa[1] c_sa[2] c_sa[3] c_sa[4] c_sa[5] c_sa[6]";

// The run commands: whole, or with the free atoms stopped every frame step
// while the target is 0 K (temp/rescale refuses a zero temperature).
void runs(Sink& o, const Model& m) {
  const State& s = m.s;
  const long long steps = m.steps;
  const double dtps = s.Dt * 1e12;
  const bool fixed = s.Iprob > 0.0 && s.Iprob != 2.0;
  const bool ramp = s.Iprob == 2.0;
  auto zero_runs = [&](long long n) {
    if (n > 0)
      add(o, "run %lld every %d \"velocity free set 0.0 0.0 0.0\"\n", n, s.Gstep);
  };
  if (s.Iprob <= 0.0) {
    o += "# Thermostat off: NVE.\n";
    add(o, "run %lld\n", steps);
  } else if (fixed && s.Temp > 0.0) {
    add(o,
        "# Thermostat: velocity scaling of the free atoms to %.17g K every frame step\n"
        "# (%d steps), as zarncarbon does; LAMMPS scales at multiples of %d steps, zarncarbon\n"
        "# after its first frame step of 4 steps and then every %d.\n",
        s.Temp, s.Gstep, s.Gstep, s.Gstep);
    // The window of 0.0 and the fraction of 1.0 make each rescaling go all the way to the target,
    // however small the deviation. The fix_modify line makes it measure tfree, so that compute
    // must already be defined.
    add(o, "fix thermostat free temp/rescale %d %.17g %.17g 0.0 1.0\n", s.Gstep, s.Temp, s.Temp);
    o += "fix_modify thermostat temp tfree\n";
    add(o, "run %lld\n", steps);
  } else if (fixed) {
    o += "# Thermostat at 0 K: the free atoms are stopped every frame step.\n";
    zero_runs(steps);
  } else if (ramp) {
    // Temp0 + Dtemp t, stopping at 0 K.
    const double t0 = s.Temp0, rate = s.Dtemp * 1e-12; // K/ps
    long long n1 = steps;
    if (rate < 0.0) {
      // Whole steps until the target reaches 0: from 300 K at -70 K/ps with 0.001 ps steps, 300 /
      // 70 / 0.001 is 4285.7, so 4285 steps are ramped and the rest run at 0 K. The comparison is
      // made in double because a very slow ramp can give a number too large for a long long.
      const double reach = t0 > 0.0 ? std::floor(t0 / (-rate) / dtps) : 0.0;
      if (reach < static_cast<double>(n1)) n1 = static_cast<long long>(reach);
    }
    const double t1 = std::fmax(0.0, t0 + rate * dtps * static_cast<double>(n1));
    add(o,
        "# Thermostat: velocity scaling of the free atoms every frame step (%d steps) to a\n"
        "# target ramped from %.17g K at %.17g K/ps%s; LAMMPS scales at multiples of\n"
        "# %d steps, zarncarbon after its first frame step of 4 steps and then every %d.\n",
        s.Gstep, t0, rate, rate < 0.0 ? ", stopping at 0 K" : "", s.Gstep, s.Gstep);
    if (n1 > 0 && t0 > 0.0) {
      add(o, "fix thermostat free temp/rescale %d %.17g %.17g 0.0 1.0\n", s.Gstep, t0, t1);
      o += "fix_modify thermostat temp tfree\n";
      add(o, "run %lld\n", n1);
      if (n1 < steps) o += "unfix thermostat\n";
    } else if (n1 > 0) {
      zero_runs(n1);
    }
    zero_runs(steps - n1);
  }
}

void input_script(Sink& o, const Model& m) {
  const State& s = m.s;
  add(o,
      "# zarncarbon model exported by zarncarbon-batch --export-lammps: %lld atoms\n"
      "# (%d tiled %d x %d x %d). Run it with\n"
      "#   mpirun -np N lmp -in in.lmp\n"
      "# with the KIM portable model %s installed.\n"
      "#\n"
      "# The same as zarncarbon: the potential (to rounding, with the double-precision pi\n"
      "# of zarncarbon's Win32 build in the bond cutoff function), the cell, the periodic\n"
      "# axes, the atoms, their velocities after start-up and the prescribed motions.\n"
      "# Different: LAMMPS integrates with velocity Verlet, not zarncarbon's Gear\n"
      "# predictor-corrector started by Runge-Kutta steps; the thermostat is the nearest\n"
      "# LAMMPS fix (below); LAMMPS counts every periodic image within the cutoffs\n"
      "# (the export refuses cells where that differs from zarncarbon's one image).\n"
      "# zarncarbon-step0.dump holds zarncarbon's own step-0 forces, per-atom energies\n"
      "# and per-atom virials, in the columns of the first frame of traj.lammpstrj.\n\n",
      m.natoms, s.Nmole, m.rep[0], m.rep[1], m.rep[2], kKimModelName);
  // Commands are written in the order LAMMPS needs: units, atom style and boundary before
  // read_data creates the box, groups before the computes and fixes that use them, and the run
  // commands last.
  o += "units metal\natom_style atomic\natom_modify map array\n";
  add(o, "boundary %s %s %s\n", m.per[0] ? "p" : "m", m.per[1] ? "p" : "m", m.per[2] ? "p" : "m");
  o += "read_data data.lmp\n";
  o += "# The model's bond-order neighbour list needs a skin below its 2 A cutoff.\n"
       "neighbor 1.0 bin\nneigh_modify delay 0 every 1 check yes\n";
  add(o, "pair_style kim %s\n", kKimModelName);
  o += "# Types: 1 carbon of the first body, 2 carbon of the second body, 3 copper.\n"
       "pair_coeff * * C user01 Cu\n";
  add(o, "timestep %.17g\n\n", s.Dt * 1e12);

  const bool held = !m.prescriptions.empty();
  if (held) {
    o += "# Atoms of the boundary records: prescribed velocity components move at that\n"
         "# velocity with no force, the others move freely; none counts in the\n"
         "# temperature.\n";
    for (std::size_t p = 0; p < m.prescriptions.size(); ++p) {
      char name[32];
      std::snprintf(name, sizeof name, "held%zu", p + 1);
      group_ids(o, m, name, static_cast<int>(p));
    }
    o += "group held union";
    for (std::size_t p = 0; p < m.prescriptions.size(); ++p) add(o, " held%zu", p + 1);
    o += "\ngroup free subtract all held\n";
  } else {
    o += "group free type 1 2 3\n";
  }
  // extra/dof 0 counts three degrees of freedom for each free atom, where LAMMPS would otherwise
  // subtract three for the centre of mass.
  o += "compute tfree free temp\ncompute_modify tfree extra/dof 0\n"
       "compute pe all pe/atom\ncompute sa all stress/atom NULL virial\n";
  o += "# Temperature and kinetic energy of the free atoms, as zarncarbon reports them.\n"
       "thermo_style custom step temp pe ke etotal\nthermo_modify temp tfree norm no\n";
  add(o, "thermo %d\n", s.Gstep);
  add(o, "dump traj all custom %lld traj.lammpstrj %s\n",
      static_cast<long long>(s.Gstep) * s.Nsg, kDumpColumns);
  // Sorting by id gives frames in the order each_atom() uses, so the first can be compared with
  // the step-0 file line by line.
  o += "dump_modify traj element C C Cu sort id format float %.17g\n\n";
  // Only free atoms get the nve fix: fix move integrates its own atoms, and a second integrator
  // would advance them twice.
  o += "fix integrate free nve\n";
  for (std::size_t p = 0; p < m.prescriptions.size(); ++p) {
    const Prescription& pr = m.prescriptions[p];
    add(o, "fix move%zu held%zu move linear", p + 1, p + 1);
    for (int a = 0; a < 3; ++a) {
      // NULL leaves a component to ordinary integration under the force, whereas 0 would hold it
      // still.
      if (pr.set[a])
        add(o, " %.17g", pr.v[a]);
      else
        o += " NULL";
    }
    o += "\n";
  }
  runs(o, m);
}

void step0_file(Sink& o, const Model& m) {
  const State& s = m.s;
  o += "ITEM: TIMESTEP\n0\n";
  add(o, "ITEM: NUMBER OF ATOMS\n%lld\n", m.natoms);
  o += "ITEM: BOX BOUNDS";
  for (int a = 0; a < 3; ++a) o += m.per[a] ? " pp" : " mm";
  o += "\n";
  for (int a = 0; a < 3; ++a) {
    double lo, hi;
    box(m, a, lo, hi);
    add(o, "%.17g %.17g\n", lo, hi);
  }
  add(o, "ITEM: ATOMS %s\n", kDumpColumns);
  const double eu = s.Unite / s.EV;
  each_atom(m, [&](long long id, int i, const double* sh) {
    const int sp = s.Ispe[i];
    // Fx holds accelerations: the force is the acceleration times the mass ratio.
    const double mr = s.Tmas[sp] / s.Tmas[1];
    // Stress times atomic volume is an energy, so it goes through eV: 1 eV is about 1.602e-19 J
    // and 1 bar A^3 is 1e-25 J, which gives the factor of about 1.602e6.
    const double w = s.Avol[sp] / s.EV * kNktv2p; // Pa -> bar A^3
    // The shear columns are xy, xz, yz, so Szx comes before Syz.
    add(o,
        "%lld %d %s %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g %.17g "
        "%.17g %.17g %.17g %.17g\n",
        id, lammps_type(sp), sp == 4 ? "Cu" : "C", pos(m, 0, i) + sh[0], pos(m, 1, i) + sh[1],
        pos(m, 2, i) + sh[2], s.Vx[i] * m.vel, s.Vy[i] * m.vel, s.Vz[i] * m.vel,
        s.Fx[i] * mr * m.frc, s.Fy[i] * mr * m.frc, s.Fz[i] * mr * m.frc, s.Epi[i] * eu,
        s.Sxx[i] * w, s.Syy[i] * w, s.Szz[i] * w, s.Sxy[i] * w, s.Szx[i] * w, s.Syz[i] * w);
  });
}

namespace fs = std::filesystem;

struct Pending {
  fs::path tmp, final_path;
};

void discard(std::vector<Pending>& files) {
  std::error_code ec;
  for (const Pending& p : files) fs::remove(p.tmp, ec);
  files.clear();
}

using Writer = void (*)(Sink&, const Model&);

// Writes a file beside its final name, to be renamed once every file is whole.
bool stage(const fs::path& dir, const char* name, Writer write, const Model& m,
           std::vector<Pending>& files, std::string& why) {
  std::string part = ".";
  part += name;
  part += ".part";
  part += std::to_string(getpid());
  const fs::path tmp = dir / part;
  // Recorded before the file is opened, so discard() also finds a partly written one. data.lmp in
  // process 1234 goes to .data.lmp.part1234 in the same directory, which keeps the rename within
  // one file system.
  files.push_back({tmp, dir / name});
  std::FILE* f = std::fopen(tmp.string().c_str(), "w");
  if (!f) {
    add(why, "cannot write %s (%s).", name, std::strerror(errno));
    return false;
  }
  Sink out(f);
  write(out, m);
  const bool ok = out.flush() && std::ferror(f) == 0;
  // Closed even when the flush failed; fclose can itself report a write error from stdio's own
  // buffer.
  const bool closed = std::fclose(f) == 0;
  if (!ok || !closed) {
    add(why, "write error on %s.", name);
    return false;
  }
  return true;
}

} // namespace

bool export_lammps(const std::string& dir, const int rep[3], std::string& why) {
  // The step-0 file carries the forces before the prescribed components clear
  // them, as LAMMPS reports them.
  State& s = sim;
  const int nbound = s.Nbound;
  // With no records counted, inter() leaves the forces on the prescribed atoms. The count must be
  // back before prepare(), which reads the records to build the groups.
  s.Nbound = 0;
  inter();
  s.Nbound = nbound;
  Model m;
  if (!prepare(m, rep, why)) return false;

  std::error_code ec;
  const fs::path d(dir);
  // Set only when the directory is created here, so a failed export never removes one that
  // existed.
  bool made = false;
  if (fs::exists(d, ec)) {
    if (!fs::is_directory(d, ec)) {
      why = "is not a directory.";
      return false;
    }
  } else if (fs::create_directory(d, ec)) {
    made = true;
  } else {
    add(why, "cannot be made (%s).", ec.message().c_str());
    return false;
  }

  std::vector<Pending> files;
  const bool ok = stage(d, "data.lmp", data_file, m, files, why) &&
                  stage(d, "in.lmp", input_script, m, files, why) &&
                  stage(d, "zarncarbon-step0.dump", step0_file, m, files, why);
  if (ok) {
    std::size_t done = 0;
    for (; done < files.size(); ++done) {
      fs::rename(files[done].tmp, files[done].final_path, ec);
      if (ec) break;
    }
    if (done == files.size()) return true;
    // The message is taken now, as the removals below reuse ec. Files already renamed no longer
    // have a temporary, so they are removed by final name and dropped from the list before
    // discard().
    add(why, "cannot rename into place (%s).", ec.message().c_str());
    for (std::size_t k = 0; k < done; ++k) fs::remove(files[k].final_path, ec);
    files.erase(files.begin(), files.begin() + static_cast<long>(done));
  }
  discard(files);
  if (made) fs::remove(d, ec);
  return false;
}

} // namespace zc
