// The LAMMPS input script of an exported run, whatever wrote the data file:
// the runner from a loaded model, or tools/exportlammps.py from any structure
// (through --lammps-script).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "sink.h"

namespace zc {

inline constexpr const char* kKimModelName = "zarncarbon_C_Cu";

// LAMMPS counts atoms, steps and intervals in 32-bit integers.
inline constexpr long long kLammpsMaxInt = 2147483647LL;

// A velocity prescribed on some components of a set of atoms (fix move linear).
struct Prescription {
  bool set[3] = {false, false, false};
  double v[3] = {0.0, 0.0, 0.0}; // A/ps
};

enum class Thermostat { Off, Fixed, Ramp };

// The exported run's fix imd: frames every kImdTrate steps (at least 2: the
// LAMMPS of 2021 applies a client's forces only on the steps between frames).
inline constexpr int kImdTrate = 10;
inline constexpr int kImdPortMin = 1024; // LAMMPS refuses lower ports
inline constexpr int kImdPortMax = 65535;

struct LammpsRun {
  std::string what;         // the first comment line: what was exported
  std::string velocities;   // where the velocities come from, for a comment
  long long natoms = 0;
  long long nfree = 0;      // atoms that count in the temperature
  bool per[3] = {false, false, false};
  double dt_ps = 0.0;
  int every = 1;            // steps between thermostat actions and thermo lines
  long long steps = 0;      // steps of the whole run
  long long dump_every = 1; // steps between trajectory frames
  Thermostat thermostat = Thermostat::Off;
  double target = 0.0;      // K, the fixed target or the start of the ramp
  double rate = 0.0;        // K/ps
  double mass[3] = {0.0, 0.0, 0.0}; // types 1..3 in zarncarbon's mass unit
  std::vector<Prescription> prescriptions;
  int imd_port = 0;         // 0: no fix imd
  // Writes "group heldP id ..." lines for prescription p (from 0).
  std::function<void(Sink&, int)> group_ids;
};

// A count LAMMPS cannot take, as one sentence; empty if there is none.
std::string lammps_refusal(const LammpsRun& r);

// LAMMPS masses that make its kinetic energy 1/2 m v^2 in eV zarncarbon's.
double lammps_mass(double mass);
// The extra/dof that makes LAMMPS's temperature of n atoms zarncarbon's.
double lammps_extra_dof(long long n);

void write_input_script(Sink& o, const LammpsRun& r);

} // namespace zc
