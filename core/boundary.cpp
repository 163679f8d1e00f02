// Periodic wrapping of positions and the prescribed-velocity boundary records.
#include "core.h"

namespace zc {

namespace {

// At most one edge is added or removed, so x must lie within one edge of the cell. The result is
// in [-L/2, L/2): x = L/2 becomes -L/2.
inline void wrap(double& x, double L) {
  if (x < -L / 2) x += L;
  if (x >= L / 2) x -= L;
}

} // namespace

void pbc() {
  State& s = sim;
  const double lx = s.Celx / s.Runit, ly = s.Cely / s.Runit, lz = s.Celz / s.Runit;
  for (int i = 0; i < s.Nmole; ++i) {
    if (s.Ipbcx == 0) wrap(s.X[i], lx);
    if (s.Ipbcy == 0) wrap(s.Y[i], ly);
    if (s.Ipbcz == 0) wrap(s.Z[i], lz);
  }
}

void boundc() {
  State& s = sim;
  for (int k = 0; k < s.Nbound; ++k) {
    const int j = s.Ibound[k];
    if (s.Ibx[k] == 1) {
      s.Vx[j] = s.Vbx[k];
      // Clearing the force and all three history levels leaves the predictor no old acceleration
      // to add to the prescribed velocity on this axis.
      s.Fx[j] = s.Ax1[j] = s.Ax2[j] = s.Ax3[j] = 0.0;
    }
    if (s.Iby[k] == 1) {
      s.Vy[j] = s.Vby[k];
      s.Fy[j] = s.Ay1[j] = s.Ay2[j] = s.Ay3[j] = 0.0;
    }
    if (s.Ibz[k] == 1) {
      s.Vz[j] = s.Vbz[k];
      s.Fz[j] = s.Az1[j] = s.Az2[j] = s.Az3[j] = 0.0;
    }
  }
}

} // namespace zc
