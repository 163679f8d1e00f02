// Extended-XYZ frames and the CSV energy log of the headless runner.
#include "trajectory.h"

#include <cmath>

#include "peratom.h"
#include "state.h"

namespace zc {

namespace {

// ASE's time unit, angstrom * sqrt(amu / eV) in seconds, with the constants
// ASE uses by default (CODATA 2014), so that ASE's velocities (momenta over
// its masses, which are those of Tmas) come back as the velo column.
const double kAseTime = 1e-10 * std::sqrt(1.66053904e-27 / 1.6021766208e-19);

} // namespace

bool write_xyz_frame(std::FILE* f, int frame) {
  const State& s = sim;
  const double ang = s.Runit / s.AA;                  // scaled length -> angstrom
  const double vel = s.Runit / s.Tunit * 1e-5;        // scaled velocity -> angstrom/fs
  const double mom = s.Runit / s.Tunit / s.AA * kAseTime; // -> angstrom per ASE time unit
  const double frc = s.Unite / s.Runit / s.EV * s.AA; // force in Unite/Runit -> eV/angstrom
  const double prs = s.AA * s.AA * s.AA / s.EV;       // Pa -> eV/angstrom^3
  const double lx = s.Celx / s.AA, ly = s.Cely / s.AA, lz = s.Celz / s.AA;
  auto pb = [](int flag) { return flag == 0 ? 'T' : 'F'; };
  std::fprintf(f, "%d\n", s.Nmole);
  std::fprintf(f,
               "Lattice=\"%.10g 0 0 0 %.10g 0 0 0 %.10g\" Origin=\"%.10g %.10g %.10g\" "
               "Properties=species:S:1:type:I:1:pos:R:3:velo:R:3:momenta:R:3:forces:R:3:"
               "energies:R:1:stresses:R:6 pbc=\"%c %c %c\" step=%d time=%.10g energy=%.12g\n",
               lx, ly, lz, -lx / 2, -ly / 2, -lz / 2, pb(s.Ipbcx), pb(s.Ipbcy), pb(s.Ipbcz),
               frame, s.Times * 1e15, s.Ep / s.EV);
  for (int i = 0; i < s.Nmole; ++i) {
    const int sp = s.Ispe[i];
    // Fx holds accelerations: the force is the acceleration times the mass ratio.
    const double m = s.Tmas[1] > 0.0 ? s.Tmas[sp] / s.Tmas[1] : 0.0;
    const double pm = s.Tmas[sp] * mom; // amu * (angstrom per ASE time unit)
    // Stresses in Voigt order (xx yy zz yz xz xy), as ASE keeps them.
    std::fprintf(f,
                 "%-2s %d %.10f %.10f %.10f %.10e %.10e %.10e %.10e %.10e %.10e "
                 "%.10e %.10e %.10e %.10e %.8e %.8e %.8e %.8e %.8e %.8e\n",
                 sp == 4 ? "Cu" : "C", sp, s.X[i] * ang, s.Y[i] * ang, s.Z[i] * ang,
                 s.Vx[i] * vel, s.Vy[i] * vel, s.Vz[i] * vel, s.Vx[i] * pm, s.Vy[i] * pm,
                 s.Vz[i] * pm, s.Fx[i] * m * frc, s.Fy[i] * m * frc, s.Fz[i] * m * frc,
                 atom_energy_ev(s, i), s.Sxx[i] * prs, s.Syy[i] * prs, s.Szz[i] * prs,
                 s.Syz[i] * prs, s.Szx[i] * prs, s.Sxy[i] * prs);
  }
  return std::ferror(f) == 0;
}

bool write_log_header(std::FILE* f) {
  std::fprintf(f, "step,time_s,Tcur_K,Ep_eV,Ek_eV,Etot_eV\n");
  return std::ferror(f) == 0;
}

bool write_log_row(std::FILE* f, int frame) {
  const State& s = sim;
  std::fprintf(f, "%d,%.10e,%.6f,%.12e,%.12e,%.12e\n", frame, s.Times, s.Tcur, s.Ep / s.EV,
               s.Ek / s.EV, (s.Ep + s.Ek) / s.EV);
  return std::ferror(f) == 0;
}

} // namespace zc
