// The closest-approach check of input and insertion.
#include "overlap.h"

#include <cmath>

#include "state.h"

namespace zc {

namespace {

// Finds the first of n atoms closer than MINSEP to a trial point; the remainder folds any number
// of cell lengths, so d = 2.6 L becomes -0.4 L, where mimage would leave 1.6 L.
double nearest(double d, double L, bool periodic) { return periodic ? std::remainder(d, L) : d; }

} // namespace

int overlap(const Cell& c, double unit, double x, double y, double z, int n, double& dist) {
  const State& s = sim;
  const double lim = MINSEP * 1e-10 / unit;
  const double lim2 = lim * lim;
  for (int a = 0; a < n; ++a) {
    const double dx = nearest(s.X[a] - x, c.Lx, c.px);
    const double dy = nearest(s.Y[a] - y, c.Ly, c.py);
    const double dz = nearest(s.Z[a] - z, c.Lz, c.pz);
    const double r2 = dx * dx + dy * dy + dz * dz;
    // Strict, so an atom exactly at the limit is accepted; dist is written only on a hit.
    if (r2 < lim2) {
      dist = std::sqrt(r2) * unit / 1e-10;
      return a;
    }
  }
  return -1;
}

int overlap(double x, double y, double z, int n, double& dist) {
  return overlap(cell(), sim.Runit, x, y, z, n, dist);
}

} // namespace zc
