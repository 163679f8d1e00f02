// The input script: units metal, the box from data.lmp, zarncarbon's masses
// and temperature in LAMMPS's units, the prescribed motions as fixes and the
// thermostat as the nearest LAMMPS fix.
#include "lammps_script.h"

#include <cmath>

#include "params.h"

namespace zc {

namespace {

// LAMMPS's metal units: eV per (g/mol) (A/ps)^2, and its Boltzmann constant in eV/K.
constexpr double kMvv2e = 1.0364269e-4;
// Differs slightly from zarncarbon's own constant; lammps_extra_dof() makes up for the ratio.
constexpr double kBoltzLammps = 8.617343e-5;

constexpr const char* kDumpColumns =
    "id type element x y z vx vy vz fx fy fz c_pe c_sa[1] c_sa[2] c_sa[3] c_sa[4] c_sa[5] c_sa[6]";

// The run commands: whole, or with the free atoms stopped every `every` steps
// while the target is 0 K (temp/rescale refuses a zero temperature).
void runs(Sink& o, const LammpsRun& r) {
  const long long steps = r.steps;
  // With every = 10, run n every 10 breaks the run into stretches of 10 steps and sets the
  // velocities of the free atoms to zero between them. A length of 0 prints nothing, so callers
  // can pass a remainder unchecked.
  auto zero_runs = [&](long long n) {
    if (n > 0) add(o, "run %lld every %d \"velocity free set 0.0 0.0 0.0\"\n", n, r.every);
  };
  // Window 0.0 and fraction 1.0 make each action scale fully to the target. The fix_modify line
  // makes it measure with tfree, so the thermostat uses the same degrees of freedom as the printed
  // temperature.
  auto rescale = [&](const char* target) {
    add(o, "fix thermostat free temp/rescale %d %s 0.0 1.0\n", r.every, target);
    o += "fix_modify thermostat temp tfree\n";
  };
  const char* when = "LAMMPS scales at multiples of %d steps, zarncarbon after its first\n"
                     "# frame step of 4 steps and then every %d.\n";
  if (r.thermostat == Thermostat::Off) {
    o += "# Thermostat off: NVE.\n";
    add(o, "run %lld\n", steps);
  } else if (r.thermostat == Thermostat::Fixed && r.target > 0.0) {
    add(o, "# Thermostat: velocity scaling of the free atoms to %.17g K every %d steps;\n# ",
        r.target, r.every);
    add(o, when, r.every, r.every);
    char t[64];
    std::snprintf(t, sizeof t, "%.17g %.17g", r.target, r.target);
    rescale(t);
    add(o, "run %lld\n", steps);
  } else if (r.thermostat == Thermostat::Fixed) {
    o += "# Thermostat at 0 K: the free atoms are stopped every frame step.\n";
    zero_runs(steps);
  } else {
    // The target follows the simulated time, so that a run of another length
    // keeps the rate; it stops at 0 K.
    const double t0 = r.target, rate = r.rate;
    // n1 counts the steps until the ramp reaches 0 K; the rest of the run keeps the atoms stopped.
    // From 300 K at -7 K/ps with steps of 0.001 ps, reach is 42857, so a run of 50000 splits into
    // 42857 and 7143.
    long long n1 = steps;
    if (rate < 0.0) {
      const double reach = t0 > 0.0 ? std::floor(t0 / (-rate) / r.dt_ps) : 0.0;
      // Compared as doubles before the cast: a very slow ramp gives a reach beyond the range of
      // long long, and then n1 simply stays the whole run.
      if (reach < static_cast<double>(n1)) n1 = static_cast<long long>(reach);
    }
    add(o,
        "# Thermostat: velocity scaling of the free atoms every %d steps to a target\n"
        "# ramped from %.17g K at %.17g K/ps of simulated time%s, whatever the\n"
        "# length of the run;\n# ",
        r.every, t0, rate, rate < 0.0 ? ", stopping at 0 K" : "");
    add(o, when, r.every, r.every);
    if (n1 > 0 && t0 > 0.0) {
      add(o, "variable ramp equal \"%.17g + %.17g * time\"\n", t0, rate);
      o += "# The ramp, or 0 K once it is below (exact: a + |a| is 2a or 0).\n"
           "variable target equal \"(v_ramp + abs(v_ramp)) / 2\"\n";
      o += "# (the stop temperature is unused with a variable target)\n";
      rescale("v_target 0.0");
      add(o, "run %lld\n", n1);
      // The thermostat has to go before the stopped stretch, since its target would be 0 K from
      // here on and temp/rescale refuses that.
      if (n1 < steps) o += "unfix thermostat\n";
    } else if (n1 > 0) {
      zero_runs(n1);
    }
    zero_runs(steps - n1);
  }
}

} // namespace

// Called by both sources of a run, the export and the description reader, before a script is
// written. It reports the first limit passed, in the order atoms, steps, trajectory interval.
std::string lammps_refusal(const LammpsRun& r) {
  std::string why;
  if (r.natoms > kLammpsMaxInt)
    add(why, "%lld atoms are more than LAMMPS's %lld.", r.natoms, kLammpsMaxInt);
  else if (r.steps > kLammpsMaxInt)
    add(why, "a run of %lld steps is longer than LAMMPS's run command takes (%lld).", r.steps,
        kLammpsMaxInt);
  else if (r.dump_every > kLammpsMaxInt)
    add(why, "a trajectory interval of %lld steps is beyond LAMMPS's %lld.", r.dump_every,
        kLammpsMaxInt);
  return why;
}

// From mass units to kg, then to J per (A/ps)^2, where 1 A/ps is 100 m/s and its square 1e4, then
// to eV, and last divided by LAMMPS's own factor. With the constants the script quotes, a mass of
// 12 becomes about 11.9997.
double lammps_mass(double mass) { return mass * param::kUnitm * 1e4 / (param::kEv * kMvv2e); }

// LAMMPS divides twice the kinetic energy by (3n - extra) times its Boltzmann constant. The value
// is chosen so that this product equals 3n times zarncarbon's constant; for 1000 atoms it is about
// -0.01. Setting it also replaces LAMMPS's default, which takes off 3 degrees of freedom.
double lammps_extra_dof(long long n) {
  const double dof = 3.0 * static_cast<double>(n);
  return dof - dof * param::kBoltz / (param::kEv * kBoltzLammps);
}

namespace {

// Steering by an IMD client (zarncarbon --imd).
void imd(Sink& o, const LammpsRun& r) {
  add(o,
      "\n# Steering: zarncarbon --imd HOST:%d DIR (DIR this folder, for data.lmp) follows\n"
      "# the run and pulls atoms. fix imd listens on every network interface with no\n"
      "# authentication, and whoever reaches the port steers or ends the run: run this\n"
      "# where only trusted hosts reach it, and connect through an SSH tunnel\n"
      "# (ssh -L %d:localhost:%d HOST). The run waits at its start for a client;\n"
      "# \"nowait on\" lets it run on without one (a client may still come later).\n"
      "# LAMMPS before Feb 2025 speaks IMD version 2 and applies a client's forces only\n"
      "# on the steps that are not multiples of trate (the client scales its forces by\n"
      "# trate/(trate-1)); later ones take \"version 3\" and apply them on every step.\n",
      r.imd_port, r.imd_port, r.imd_port);
  add(o, "fix steer all imd %d trate %d unwrap off nowait off fscale 1.0\n", r.imd_port, kImdTrate);
}

} // namespace

// The order of the commands is part of the result: the units, the atom map and the boundary must
// precede read_data, which creates the box; the masses follow it to replace those in the file; the
// groups must exist before the computes and fixes that name them; the run commands come last.
void write_input_script(Sink& o, const LammpsRun& r) {
  add(o,
      "# %s\n"
      "# Written by zarncarbon-batch %s. Run it with\n"
      "#   mpirun -np N lmp -in in.lmp\n"
      "# with the KIM portable model %s installed.\n"
      "# Velocities: %s.\n"
      "#\n"
      "# The same as zarncarbon: the potential (to rounding, with the double-precision pi\n"
      "# of zarncarbon's Win32 build in the bond cutoff function), the cell, the periodic\n"
      "# axes, the atoms, their velocities and the prescribed motions; the kinetic\n"
      "# energy, the temperature and the accelerations, through the masses and the\n"
      "# degrees of freedom below.\n"
      "# Different: LAMMPS integrates with velocity Verlet, not zarncarbon's Gear\n"
      "# predictor-corrector started by Runge-Kutta steps; the thermostat is the nearest\n"
      "# LAMMPS fix (below); LAMMPS counts every periodic image within the cutoffs\n"
      "# (the runner's export refuses cells where that differs from zarncarbon's one image).\n\n",
      r.what.c_str(), ZC_VERSION, kKimModelName, r.velocities.c_str());
  o += "units metal\natom_style atomic\natom_modify map array\n";
  add(o, "boundary %s %s %s\n", r.per[0] ? "p" : "m", r.per[1] ? "p" : "m", r.per[2] ? "p" : "m");
  o += "read_data data.lmp\n";
  o += "# zarncarbon's masses (1.6605e-27 kg per mass unit, 1.60218e-19 J per eV) in LAMMPS's\n"
       "# metal units: 1/2 m v^2 and F/m are zarncarbon's.\n";
  for (int t = 0; t < 3; ++t) add(o, "mass %d %.17g\n", t + 1, lammps_mass(r.mass[t]));
  o += "# The model's bond-order neighbour list needs a skin below its 2 A cutoff\n"
       "# (LAMMPS's metal default of 2 A is refused).\n"
       "neighbor 1.0 bin\nneigh_modify delay 0 every 1 check yes\n";
  add(o, "pair_style kim %s\n", kKimModelName);
  o += "# Types: 1 carbon of the first body, 2 carbon of the second body, 3 copper.\n"
       "pair_coeff * * C user01 Cu\n";
  add(o, "timestep %.17g\n\n", r.dt_ps);

  if (!r.prescriptions.empty()) {
    o += "# Atoms of the boundary records: prescribed velocity components move at that\n"
         "# velocity with no force, the others move freely; none counts in the\n"
         "# temperature.\n";
    // The callback is reached only when there are prescriptions. A run read from a description has
    // none and leaves group_ids empty, and calling an empty std::function would throw.
    for (std::size_t p = 0; p < r.prescriptions.size(); ++p) r.group_ids(o, static_cast<int>(p));
    o += "group held union";
    for (std::size_t p = 0; p < r.prescriptions.size(); ++p) add(o, " held%zu", p + 1);
    o += "\ngroup free subtract all held\n";
  } else {
    o += "group free type 1 2 3\n";
  }
  add(o,
      "# Temperature of the free atoms as zarncarbon measures it: 3 degrees of freedom\n"
      "# each, with zarncarbon's Boltzmann constant (1.380658e-23 J/K) in place of LAMMPS's.\n"
      "compute tfree free temp\ncompute_modify tfree extra/dof %.17g\n",
      lammps_extra_dof(r.nfree));
  o += "compute kfree free ke\ncompute pe all pe/atom\ncompute sa all stress/atom NULL virial\n";
  o += "# Temperature and kinetic energy of the free atoms as zarncarbon prints them:\n"
       "# measured by this fix before the thermostat (a later fix) scales the velocities.\n"
       "fix measure free ave/time 1 1 1 c_tfree c_kfree\n"
       "variable etotal equal pe+f_measure[2]\n"
       "thermo_style custom step f_measure[1] pe f_measure[2] v_etotal\n"
       "thermo_modify norm no\n";
  add(o, "thermo %d\n", r.every);
  add(o, "dump traj all custom %lld traj.lammpstrj %s\n", r.dump_every, kDumpColumns);
  o += "dump_modify traj element C C Cu sort id format float %.17g\n\n";
  // Integrates the free atoms alone. The held ones are advanced by their fix move, and a second
  // integrator on them would move them twice per step.
  o += "fix integrate free nve\n";
  for (std::size_t p = 0; p < r.prescriptions.size(); ++p) {
    const Prescription& pr = r.prescriptions[p];
    add(o, "fix move%zu held%zu move linear", p + 1, p + 1);
    for (int a = 0; a < 3; ++a) {
      // NULL leaves a component to ordinary integration, whereas 0 would pin it. A prescription of
      // 0.5 A/ps on x alone prints "move linear 0.5 NULL NULL".
      if (pr.set[a])
        add(o, " %.17g", pr.v[a]);
      else
        o += " NULL";
    }
    o += "\n";
  }
  // Has to come before the run commands, as a fix acts only on the runs that follow it.
  if (r.imd_port > 0) imd(o, r);
  runs(o, r);
}

} // namespace zc
