// Step functions, the bond cutoff function and the copper switching function.
#pragma once

#include "pi.h"

namespace zc {

inline double hsf(double x) { return x >= 0.0 ? 1.0 : 0.0; }
inline double hsfc(double x) { return x >= 0.0 ? -1.0 : 0.0; }

// Bond cutoff fc(r) on [r1, r2]; fc(r1) = 1 (the piecewise form binds).
double fcut(double r, double r1, double r2);
double fcutd(double r, double r1, double r2);

// Copper switching function S(x) and dS/dx.
double cuswitch(double x);
double cuswitchd(double x);

} // namespace zc
