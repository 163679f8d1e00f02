// Minimum-image separation along one axis, shared by the pair lists and the
// force routine.
#pragma once

#include "state.h"

namespace zc {

struct Cell {
  double Lx, Ly, Lz;
  bool px, py, pz; // periodic axes
};

inline Cell cell() {
  return Cell{sim.Celx / sim.Runit, sim.Cely / sim.Runit, sim.Celz / sim.Runit,
              sim.Ipbcx == 0, sim.Ipbcy == 0, sim.Ipbcz == 0};
}

// Each test corrects at most once; d = -L/2 and d = +L/2 stay.
inline double mimage(double d, double L, bool periodic) {
  if (periodic) {
    if (d < -L / 2) d += L;
    if (d > L / 2) d -= L;
  }
  return d;
}

// Vector from atom a to atom b.
inline void separation(const Cell& c, int a, int b, double& dx, double& dy, double& dz) {
  dx = mimage(sim.X[b] - sim.X[a], c.Lx, c.px);
  dy = mimage(sim.Y[b] - sim.Y[a], c.Ly, c.py);
  dz = mimage(sim.Z[b] - sim.Z[a], c.Lz, c.pz);
}

} // namespace zc
