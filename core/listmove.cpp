// Positions at the last list build, and the distance moved since.
#include "listmove.h"

#include "mimage.h"
#include "state.h"

namespace zc {

namespace {

double X0[NMAX], Y0[NMAX], Z0[NMAX];
int N0;

} // namespace

void listmark() {
  const State& s = sim;
  for (int i = 0; i < s.Nmole; ++i) {
    X0[i] = s.X[i];
    Y0[i] = s.Y[i];
    Z0[i] = s.Z[i];
  }
  N0 = s.Nmole;
}

bool listmoved() {
  const State& s = sim;
  const int n = s.Nmole < N0 ? s.Nmole : N0;
  const Cell c = cell();
  const double half = 0.5 * (1.3 * s.Rc2 - s.Rc2);
  const double lim = half * half;
  for (int i = 0; i < n; ++i) {
    const double dx = mimage(s.X[i] - X0[i], c.Lx, c.px);
    const double dy = mimage(s.Y[i] - Y0[i], c.Ly, c.py);
    const double dz = mimage(s.Z[i] - Z0[i], c.Lz, c.pz);
    if (dx * dx + dy * dy + dz * dz > lim) return true;
  }
  return false;
}

} // namespace zc
