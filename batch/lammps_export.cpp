// The loaded model as a LAMMPS run with the KIM model: the data file, the
// script (lammps_script.cpp) and zarncarbon's step-0 results.
#include "lammps_export.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>
#include <vector>

#include "core.h"
#include "sink.h"

namespace zc {

namespace {

// A staged file is opened as new and never through a link (flags Windows lacks).
#if defined(O_NOFOLLOW) && defined(O_CLOEXEC)
constexpr int kNewFile = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
#else
constexpr int kNewFile = O_WRONLY | O_CREAT | O_EXCL;
#endif

// LAMMPS metal units: bar A^3 per eV.
constexpr double kNktv2p = 1.6021765e6;

// Species 4 becomes type 3, so 1, 2 and 4 fill the three types the data file declares without a
// gap. prepare() refuses other species first.
int lammps_type(int spe) { return spe == 4 ? 3 : spe; }

// Identity of a prescription for the map in prepare(). A component that is not set counts as
// velocity 0, so two prescriptions that differ only there share one group.
auto key(const Prescription& p) {
  return std::make_tuple(p.set[0], p.set[1], p.set[2], p.set[0] ? p.v[0] : 0.0,
                         p.set[1] ? p.v[1] : 0.0, p.set[2] ? p.v[2] : 0.0);
}

// What the three file writers share: prepare() fills it and they only read it. s refers to the
// global state, not a copy, so that state must not change until the last file is written.
// run.group_ids holds this object's address, so it must stay where it is.
struct Model {
  const State& s = sim;
  double ang = 0.0;   // scaled length -> A
  double vel = 0.0;   // scaled velocity -> A/ps
  double frc = 0.0;   // acceleration of species 1 -> eV/A
  double edge[3] = {0.0, 0.0, 0.0}; // A
  bool per[3] = {false, false, false};
  int rep[3] = {1, 1, 1};
  long long natoms = 0;
  std::vector<int> held;  // prescription index per atom, -1 free
  TileVelocities tiles;
  LammpsRun run;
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

// Calls f(id, atom, shift, velocity) for every atom of every image, ids from 1,
// until the sink fails.
template <class F> void each_atom(const Model& m, const Sink& o, F&& f) {
  // Ids run on through the tiles with the z index fastest: with 100 atoms per tile, index 4 of the
  // third tile gets id 1 + 200 + 4 = 205. The data file, the groups and the step-0 file number
  // their atoms through this one loop, which is what makes their ids agree.
  long long id = 1, tile = 0;
  std::vector<double> v;
  for (int a = 0; a < m.rep[0]; ++a)
    for (int b = 0; b < m.rep[1]; ++b)
      for (int c = 0; c < m.rep[2]; ++c, ++tile) {
        const double sh[3] = {a * m.edge[0], b * m.edge[1], c * m.edge[2]};
        tile_velocities(m.tiles, tile, v);
        for (int i = 0; i < m.s.Nmole; ++i) {
          if (o.failed()) return;
          f(id++, i, sh, &v[3 * static_cast<std::size_t>(i)]);
        }
      }
}

// "group NAME id ..." lines of at most 20 ids; group adds to what it holds.
void group_ids(Sink& o, const Model& m, int pres) {
  int on_line = 0;
  each_atom(m, o, [&](long long id, int i, const double*, const double*) {
    if (m.held[i] != pres) return;
    // Group names count from 1 and prescriptions from 0, matching the names write_input_script()
    // uses. 45 ids give lines of 20, 20 and 5, and each line repeats the command.
    if (on_line == 0) add(o, "group held%d id", pres + 1);
    add(o, " %lld", id);
    if (++on_line == 20) {
      o += "\n";
      on_line = 0;
    }
  });
  if (on_line) o += "\n";
}

// Checks the state, then fills the unit factors, the atom count, the groups and the run
// description. The order matters: the replication counts and Nmole are known to be at least 1
// before the overflow test divides by them. On refusal m is left partly filled.
bool prepare(Model& m, const int rep[3], std::string& why) {
  const State& s = m.s;
  m.ang = s.Runit / s.AA;
  // 1 m/s is 1e10 A per 1e12 ps, hence the 1e-2.
  m.vel = s.Runit / s.Tunit * 1e-2;
  // Unite / Runit is a force in N; dividing by EV gives eV/m and multiplying by AA gives eV/A.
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
  long long tiles = 1;
  for (int a = 0; a < 3; ++a) {
    // Dividing the limit instead of multiplying the counts keeps the test itself from overflowing.
    // With 1000 atoms tiled 200 x 200 x 200 the quotient is 10737: tiles passes at 1 and 200, then
    // 40000 is refused.
    if (tiles > kLammpsMaxInt / rep[a] / s.Nmole) {
      add(why, "the replicated model would hold more than LAMMPS's %lld atoms.", kLammpsMaxInt);
      return false;
    }
    tiles *= rep[a];
  }
  m.natoms = tiles * s.Nmole;

  // One prescription per distinct set of prescribed components.
  std::vector<Prescription> per_atom(s.Nmole);
  // Kept apart from the set flags because a record that prescribes no component still takes its
  // atom out of the free group.
  std::vector<bool> named(s.Nmole, false);
  for (int k = 0; k < s.Nbound; ++k) {
    const int j = s.Ibound[k];
    if (j < 0 || j >= s.Nmole) continue;
    named[j] = true;
    const int f[3] = {s.Ibx[k], s.Iby[k], s.Ibz[k]};
    const double v[3] = {s.Vbx[k], s.Vby[k], s.Vbz[k]};
    for (int a = 0; a < 3; ++a)
      if (f[a] == 1) {
        per_atom[j].set[a] = true;
        per_atom[j].v[a] = v[a] * m.vel;
      }
  }
  LammpsRun& r = m.run;
  std::map<decltype(key(Prescription{})), int> index;
  m.held.assign(s.Nmole, -1);
  long long nheld = 0;
  for (int i = 0; i < s.Nmole; ++i) {
    if (!named[i]) continue;
    ++nheld;
    // The number offered is the size before the push, so a new prescription gets the index it is
    // then stored at. Four atoms with vx 1, no record, vx 1 and all components 0 get held = 0, -1,
    // 0, 1.
    auto [it, fresh] = index.try_emplace(key(per_atom[i]), static_cast<int>(r.prescriptions.size()));
    if (fresh) r.prescriptions.push_back(per_atom[i]);
    m.held[i] = it->second;
  }

  add(r.what, "zarncarbon model exported by zarncarbon-batch --export-lammps: %lld atoms (%d tiled %d x %d x %d).",
      m.natoms, s.Nmole, m.rep[0], m.rep[1], m.rep[2]);
  if (tiles == 1)
    r.velocities = "the model's after start-up";
  else if (m.tiles.same)
    r.velocities = "the model's after start-up, the same in every tile (--same-velocities)";
  else
    add(r.velocities,
        "the model's after start-up in the first tile; each other tile has its own\n"
        "# Maxwell-Boltzmann velocities (seed %llu) with the model's centre-of-mass velocity and\n"
        "# thermal kinetic energy per body, zero momentum about it",
        static_cast<unsigned long long>(m.tiles.seed));
  r.natoms = m.natoms;
  r.nfree = (s.Nmole - nheld) * tiles;
  for (int a = 0; a < 3; ++a) r.per[a] = m.per[a];
  r.dt_ps = s.Dt * 1e12;
  r.every = s.Gstep;
  // The first frame step is 4 steps long and the later ones Gstep: Nstep 3 with Gstep 10 gives 4 +
  // 2 * 10 = 24. The cast widens before the product, which could pass the int range.
  r.steps = s.Nstep >= 1 ? 4 + static_cast<long long>(s.Nstep - 1) * s.Gstep : 0;
  r.dump_every = static_cast<long long>(s.Gstep) * s.Nsg;
  if (s.Iprob <= 0.0)
    r.thermostat = Thermostat::Off;
  else if (s.Iprob == 2.0)
    r.thermostat = Thermostat::Ramp;
  else
    r.thermostat = Thermostat::Fixed;
  r.target = r.thermostat == Thermostat::Ramp ? s.Temp0 : s.Temp;
  r.rate = s.Dtemp * 1e-12;
  r.mass[0] = s.Tmas[1];
  r.mass[1] = s.Tmas[2];
  r.mass[2] = s.Tmas[4];
  r.group_ids = [&m](Sink& o, int p) { group_ids(o, m, p); };
  why = lammps_refusal(r);
  return why.empty();
}

void box(const Model& m, int a, double& lo, double& hi) {
  if (m.per[a]) {
    // The first tile keeps its own coordinates, centred on the origin, and the others extend the
    // box upwards: an edge of 20 A tiled 3 times spans -10 to 50.
    lo = -m.edge[a] / 2;
    hi = lo + m.rep[a] * m.edge[a];
    return;
  }
  // Open axes are shrink-wrapped with these bounds as the least extent: the
  // cell, or the atoms, and never thinner than LAMMPS's neighbour bins allow.
  lo = -m.edge[a] / 2;
  hi = m.edge[a] / 2;
  for (int i = 0; i < m.s.Nmole; ++i) {
    lo = std::fmin(lo, pos(m, a, i) - 1.0);
    hi = std::fmax(hi, pos(m, a, i) + 1.0);
  }
  constexpr double kLeast = 24.0;
  if (hi - lo < kLeast) {
    const double mid = (lo + hi) / 2;
    lo = mid - kLeast / 2;
    hi = mid + kLeast / 2;
  }
}

void data_file(Sink& d, const Model& m) {
  const State& s = m.s;
  // The title names no header keyword: ASE reads counts from any line holding one.
  add(d, "zarncarbon model exported by zarncarbon-batch (%d per tile, tiled %d x %d x %d)\n\n",
      s.Nmole, m.rep[0], m.rep[1], m.rep[2]);
  add(d, "%lld atoms\n3 atom types\n\n", m.natoms);
  const char* nm[3] = {"x", "y", "z"};
  for (int a = 0; a < 3; ++a) {
    double lo, hi;
    box(m, a, lo, hi);
    add(d, "%.17g %.17g %slo %shi\n", lo, hi, nm[a], nm[a]);
  }
  // These masses are in zarncarbon's unit; the mass commands of in.lmp come after read_data and
  // replace them.
  add(d, "\nMasses\n\n1 %.17g # C, carbon of the first body (species 1)\n"
         "2 %.17g # C, carbon of the second body (species 2)\n"
         "3 %.17g # Cu, copper (species 4)\n",
      s.Tmas[1], s.Tmas[2], s.Tmas[4]);
  add(d, "\nAtoms # atomic\n\n");
  each_atom(m, d, [&](long long id, int i, const double* sh, const double*) {
    d.col(id).col(lammps_type(s.Ispe[i]));
    for (int a = 0; a < 3; ++a) d.col(pos(m, a, i) + sh[a]);
    d.end();
  });
  add(d, "\nVelocities\n\n");
  each_atom(m, d, [&](long long id, int, const double*, const double* v) {
    d.col(id).col(v[0] * m.vel).col(v[1] * m.vel).col(v[2] * m.vel).end();
  });
}

void input_script(Sink& o, const Model& m) { write_input_script(o, m.run); }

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
  // The columns and their order are those of the script's own trajectory dump, so the two can be
  // compared column by column.
  o += "ITEM: ATOMS id type element x y z vx vy vz fx fy fz c_pe c_sa[1] c_sa[2] c_sa[3] "
       "c_sa[4] c_sa[5] c_sa[6]\n";
  const double eu = s.Unite / s.EV;
  each_atom(m, o, [&](long long id, int i, const double* sh, const double* v) {
    const int sp = s.Ispe[i];
    // Fx holds accelerations: the force is the acceleration times the mass ratio.
    const double mr = s.Tmas[sp] / s.Tmas[1];
    const double w = s.Avol[sp] / s.EV * kNktv2p; // Pa -> bar A^3
    o.col(id).col(lammps_type(sp)).col(sp == 4 ? "Cu" : "C");
    for (int a = 0; a < 3; ++a) o.col(pos(m, a, i) + sh[a]);
    // The images are copies, so the force, energy and stress of the first tile's atom serve each
    // of them; only position and velocity differ between tiles.
    const double f[3] = {s.Fx[i], s.Fy[i], s.Fz[i]};
    for (int a = 0; a < 3; ++a) o.col(v[a] * m.vel);
    for (int a = 0; a < 3; ++a) o.col(f[a] * mr * m.frc);
    o.col(s.Epi[i] * eu);
    // LAMMPS orders the shear components xy, xz, yz, so Szx comes before Syz.
    for (double x : {s.Sxx[i], s.Syy[i], s.Szz[i], s.Sxy[i], s.Szx[i], s.Syz[i]}) o.col(x * w);
    o.end();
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
// The name is new: nothing already there (a link, say) is written through.
bool stage(const fs::path& dir, const char* name, Writer write, const Model& m,
           std::vector<Pending>& files, std::string& why) {
  // For data.lmp and process 1234 the name is .data.lmp.part1234. It lies in the target directory
  // so that the later rename stays within one file system.
  std::string part = ".";
  part += name;
  part += ".part";
  part += std::to_string(getpid());
  const fs::path tmp = dir / part;
  const int fd = ::open(tmp.string().c_str(), kNewFile, 0666);
  std::FILE* f = fd >= 0 ? fdopen(fd, "w") : nullptr;
  if (!f) {
    add(why, "cannot write %s (%s).", name, std::strerror(errno));
    // The file was created here but got no stream, so it is listed for discard(). When open itself
    // fails nothing is listed, because a file already under that name is not this run's to remove.
    if (fd >= 0) {
      ::close(fd);
      files.push_back({tmp, dir / name});
    }
    return false;
  }
  files.push_back({tmp, dir / name});
  Sink out(f);
  write(out, m);
  out.flush();
  int err = out.error();
  // Cleared so that a failing fclose that sets no errno is reported as EIO. The result of fclose
  // counts because buffered data may fail only there; an earlier write error takes precedence.
  errno = 0;
  if (std::fclose(f) != 0 && err == 0) err = errno != 0 ? errno : EIO;
  if (err != 0) {
    add(why, "write error on %s (%s).", name, std::strerror(err));
    return false;
  }
  return true;
}

} // namespace

bool export_lammps(const std::string& dir, const int rep[3], const TileVelocities& vel,
                   std::string& why, int imdport) {
  // The step-0 file carries the forces before the prescribed components clear
  // them, as LAMMPS reports them.
  State& s = sim;
  const int nbound = s.Nbound;
  s.Nbound = 0;
  inter();
  // Restored before prepare(), which builds the prescriptions from these records.
  s.Nbound = nbound;
  Model m;
  m.tiles = vel;
  if (!prepare(m, rep, why)) return false;
  m.run.imd_port = imdport;

  std::error_code ec;
  const fs::path d(dir);
  bool made = false;
  // Looks at the link itself: a link to nothing is refused here, while a link to a directory
  // passes the test below, which follows it.
  const fs::file_status st = fs::symlink_status(d, ec);
  if (fs::is_symlink(st) && !fs::exists(d, ec)) {
    why = "is a symbolic link to nothing.";
    return false;
  }
  if (fs::exists(st)) {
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
    add(why, "cannot rename into place (%s).", ec.message().c_str());
    for (std::size_t k = 0; k < done; ++k) fs::remove(files[k].final_path, ec);
    files.erase(files.begin(), files.begin() + static_cast<long>(done));
  }
  discard(files);
  if (made) fs::remove(d, ec);
  return false;
}

} // namespace zc
