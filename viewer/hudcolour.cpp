// Atom colours of the information layer: by species and body, or along a
// colour scale by per-atom potential energy or pressure.
#include <cmath>

#include "colourmaps.h"
#include "core.h"
#include "coresource.h"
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

// The layer's own scales: five points of viridis for the energy (sequential),
// cool-warm's ends and middle for the pressure (diverging, white at zero).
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

double clamp01(double u) {
  if (!(u > 0.0)) return 0.0; // NaN too
  return u > 1.0 ? 1.0 : u;
}

void put(const float* rgb, float* rgba) {
  for (int k = 0; k < 3; ++k) rgba[k] = rgb[k];
  rgba[3] = 0.0f;
}

// As matplotlib reads a listed map: colour floor(u * n), the last one at u = 1.
void listed(const float (*table)[3], int n, double u, float* rgba) {
  int k = static_cast<int>(clamp01(u) * n);
  if (k > n - 1) k = n - 1;
  put(table[k], rgba);
}

// Linear between n evenly spaced points.
void segmented(const float (*table)[3], int n, double u, float* rgba) {
  const double x = clamp01(u) * (n - 1);
  int k = static_cast<int>(x);
  if (k > n - 2) k = n - 2;
  const float f = static_cast<float>(x - k);
  for (int c = 0; c < 3; ++c) rgba[c] = table[k][c] + f * (table[k + 1][c] - table[k][c]);
  rgba[3] = 0.0f;
}

const float bwr[3][3] = {{0.0f, 0.0f, 1.0f}, {1.0f, 1.0f, 1.0f}, {1.0f, 0.0f, 0.0f}};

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

const char* mapsname(int maps) {
  switch (maps) {
  case MapsUniform: return "uniform";
  case MapsBwr: return "bwr";
  default: return "classic";
  }
}

void scalecolour(int colouring, double u, float* rgba) {
  if (hud.maps == MapsClassic) {
    if (colouring == ColourEnergy)
      along(energystops, u, rgba);
    else
      along(stressstops, u, rgba);
    return;
  }
  if (colouring == ColourEnergy)
    listed(viridis, VIRIDIS, u, rgba);
  else if (hud.maps == MapsUniform)
    segmented(coolwarm, COOLWARM, u, rgba);
  else
    segmented(bwr, 3, u, rgba);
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
      const int k = coresource.kind(a);
      copy(k < 3 ? speciescolour[k] : vs.colset1, colours[a]);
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
  if (hud.locked) {
    l = hud.lockedlo;
    h = hud.lockedhi;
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
