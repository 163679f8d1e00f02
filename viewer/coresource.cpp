// The core's model as a frame source. Positions are in units of the x edge
// (Runit) on every axis, as the native frame draws them.
#include "coresource.h"

#include <cmath>

#include "core.h"
#include "hud.h"
#include "viewer.h"
#include "viewstate.h"

namespace zc {

CoreSource coresource;

void CoreSource::advance() { mdproceed(); }

long long CoreSource::index() const { return sim.Ns; }

double CoreSource::time() const { return sim.Times; }

void CoreSource::position(long long a, double* r) const {
  const double toA = sim.Celx * 1e10;
  r[0] = sim.X[a] * toA;
  r[1] = sim.Y[a] * toA;
  r[2] = sim.Z[a] * toA;
}

int CoreSource::kind(long long a) const {
  switch (sim.Ispe[a]) {
  case 1: return 0;
  case 2: return 1;
  case 4: return 2;
  default: return 3;
  }
}

std::string CoreSource::kindname(int k) const {
  switch (k) {
  case 0: return "carbon, first body";
  case 1: return "carbon, second body";
  case 2: return "copper";
  default: return "no known species";
  }
}

double CoreSource::value(long long a) const {
  if (hud.colouring == ColourEnergy || hud.colouring == ColourStress)
    return atomvalue(hud.colouring, static_cast<int>(a));
  return NAN;
}

// The cell is centred on the origin, as the native frame draws it.
bool CoreSource::cell(double* origin, double (*edge)[3], bool* periodic) const {
  const double len[3] = {sim.Celx * 1e10, sim.Cely * 1e10, sim.Celz * 1e10};
  for (int r = 0; r < 3; ++r) {
    origin[r] = -0.5 * len[r];
    for (int k = 0; k < 3; ++k) edge[r][k] = r == k ? len[r] : 0.0;
  }
  periodic[0] = sim.Ipbcx == 0;
  periodic[1] = sim.Ipbcy == 0;
  periodic[2] = sim.Ipbcz == 0;
  return true;
}

} // namespace zc
