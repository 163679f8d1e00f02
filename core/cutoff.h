// Step functions, the bond cutoff function and the copper switching function.
#pragma once

#include "pi.h"

namespace zc {

inline double hsf(double x) { return x >= 0.0 ? 1.0 : 0.0; }
inline double hsfc(double x) { return x >= 0.0 ? -1.0 : 0.0; }

// Bond cutoff fc(r) on [r1, r2]; fc(r1) = 1 (the piecewise form binds).
double fcut(double r, double r1, double r2);
double fcutd(double r, double r1, double r2);

// Both, without the calls below r1, where they are 1 and +0 (the inner
// bonds of a sheet are all there).
inline void fcutboth(double r, double r1, double r2, double& f, double& fd) {
  if (r < r1) {
    f = 1.0;
    fd = 0.0;
    return;
  }
  f = fcut(r, r1, r2);
  fd = fcutd(r, r1, r2);
}

// Copper switching function S(x) and dS/dx.
double cuswitch(double x);
double cuswitchd(double x);

} // namespace zc
