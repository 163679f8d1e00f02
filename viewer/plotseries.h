// The pairs of series the live plots can show, in the order the key cycles
// through them; the first is the plots' own (temperature, total energy).
#pragma once

#include "hud.h"

namespace zc {

inline constexpr int NPLOTSETS = 3;

struct PlotPanel {
  const double* v;    // the series
  const double* v2;   // a second one in the same panel (the target), or null
  const char* title;
  const float* colour;
  double least;       // the least range shown, in the series' unit
};

// The upper and the lower panel of set k.
void plotpanels(const History& h, int k, PlotPanel* two);

// The key: the next pair, and the plots shown.
void PlotCycle();

// The virial pressure of the latest force evaluation, GPa: the atoms'
// stresses weighted by their volumes.
double virialpressure();

} // namespace zc
