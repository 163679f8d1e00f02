// Atom colours of the information layer: by species and body, or along a
// colour scale by per-atom potential energy or pressure.
#include <cmath>

#include "core.h"
#include "hud.h"
#include "peratom.h"
#include "viewstate.h"

namespace zc {

const float speciescolour[3][4] = {
    {0.55f, 0.55f, 0.55f, 0.0f}, // carbon, first body
    {0.30f, 0.50f, 0.90f, 0.0f}, // carbon, second body
    {0.85f, 0.50f, 0.20f, 0.0f}, // copper
};

namespace {

float colours[NMAX][4];
double lo = 0.0, hi = 1.0;

struct Stop {
  float r, g, b;
};

// Viridis for the energy (sequential), cool-warm for the pressure (diverging,
// white at zero).
const Stop energystops[] = {{0.267f, 0.005f, 0.329f},
                            {0.229f, 0.322f, 0.546f},
                            {0.128f, 0.567f, 0.551f},
                            {0.369f, 0.789f, 0.383f},
                            {0.993f, 0.906f, 0.144f}};
const Stop stressstops[] = {
    {0.230f, 0.299f, 0.754f}, {0.865f, 0.865f, 0.865f}, {0.706f, 0.016f, 0.150f}};

template <int N> void along(const Stop (&stops)[N], double u, float* rgba) {
  if (!(u > 0.0)) u = 0.0; // NaN too
  if (u > 1.0) u = 1.0;
  const double x = u * (N - 1);
  int k = static_cast<int>(x);
  if (k > N - 2) k = N - 2;
  const float f = static_cast<float>(x - k);
  const Stop &a = stops[k], &b = stops[k + 1];
  rgba[0] = a.r + f * (b.r - a.r);
  rgba[1] = a.g + f * (b.g - a.g);
  rgba[2] = a.b + f * (b.b - a.b);
  rgba[3] = 0.0f;
}

void copy(const float* from, float* to) {
  for (int k = 0; k < 4; ++k) to[k] = from[k];
}

} // namespace

double atomvalue(int colouring, int a) {
  const State& s = sim;
  if (colouring == ColourEnergy) return atom_energy_ev(s, a);
  // Pressure from the averaged tensor the ellipsoids show: positive under compression.
  return -(s.Sxxdisp[a] + s.Syydisp[a] + s.Szzdisp[a]) / 3.0 * 1e-9;
}

void scalecolour(int colouring, double u, float* rgba) {
  if (colouring == ColourEnergy)
    along(energystops, u, rgba);
  else
    along(stressstops, u, rgba);
}

void colourrange(double* l, double* h) {
  *l = lo;
  *h = hi;
}

void paintatoms() {
  const State& s = sim;
  const int c = hud.colouring;
  if (c == ColourPlain) return;
  if (c == ColourSpecies) {
    for (int a = 0; a < s.Nmole; ++a) {
      const int sp = s.Ispe[a];
      copy(sp == 1   ? speciescolour[0]
           : sp == 2 ? speciescolour[1]
           : sp == 4 ? speciescolour[2]
                     : vs.colset1,
           colours[a]);
    }
    return;
  }
  // The scale spans the shown atoms' values; the pressure's is centred on zero.
  bool any = false;
  double l = 0.0, h = 0.0;
  for (int i = 0; i < s.Nshow; ++i) {
    const double v = atomvalue(c, s.Ishow[i]);
    if (!std::isfinite(v)) continue;
    if (!any || v < l) l = v;
    if (!any || v > h) h = v;
    any = true;
  }
  if (c == ColourStress) {
    const double m = std::fmax(std::fabs(l), std::fabs(h));
    l = -m;
    h = m;
  }
  if (!(h - l > 1e-9)) { // one value (or none): a scale of some width around it
    const double mid = 0.5 * (l + h);
    l = mid - 0.5;
    h = mid + 0.5;
  }
  lo = l;
  hi = h;
  for (int a = 0; a < s.Nmole; ++a) {
    const double v = atomvalue(c, a);
    if (std::isfinite(v))
      scalecolour(c, (v - lo) / (hi - lo), colours[a]);
    else
      copy(vs.colset1, colours[a]);
  }
}

const float* atomcolour(int a) {
  if (hud.colouring == ColourPlain || a < 0 || a >= NMAX) return vs.colset1;
  return colours[a];
}

} // namespace zc
