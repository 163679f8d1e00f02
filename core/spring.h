// A harmonic tether that pulls one atom, or the centre of mass of a group,
// towards a target point while the user holds it. The viewer sets the
// target and the stiffness; the integrator adds the force after every force
// evaluation, so every start-up and predictor-corrector step sees it.
#pragma once

namespace zc {

struct Spring {
  int on = 0;                    // 0: no force at all, results as without the tether
  int atom = -1;                 // the pulled atom, or any member of the pulled group
  int group = -1;                // group index to pull by its centre of mass, -1 for the atom alone
  double tx = 0, ty = 0, tz = 0; // target, scaled coordinates
  double k = 1.0;                // stiffness, eV/A^2
};

inline constexpr double SPRING_KMIN = 1.0 / 64; // eV/A^2
inline constexpr double SPRING_KMAX = 64.0;

extern Spring spring;

// Adds the tether's accelerations to Fx, Fy, Fz (after inter(), so after the
// boundary conditions: prescribed components stay untouched). Does nothing
// while the tether is off.
void springforce();

// The pulled point (the atom, or the group's centre of mass) in scaled
// coordinates; false when nothing valid is pulled.
bool springanchor(double& x, double& y, double& z);

} // namespace zc
