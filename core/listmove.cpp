// Positions at the last list build, and the distance moved since.
#include "listmove.h"

#include "mimage.h"
#include "moveblock.h"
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
  return movedbeyond(n, s.X, s.Y, s.Z, X0, Y0, Z0, c, lim, false);
}

} // namespace zc
