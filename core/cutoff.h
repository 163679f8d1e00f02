// Step functions, the bond cutoff function and the copper switching function.
#pragma once

namespace zc {

// The X11 build rounds pi to single precision here and in the stress solver;
// the Win32 build uses the double value.
#ifdef ZC_DOUBLE_PI
inline constexpr double kPi = 3.141592653589793;
inline constexpr double kPiHalf = 1.5707963267948966;
#else
inline constexpr double kPi = 3.1415927410125732;
inline constexpr double kPiHalf = 1.5707963705062866;
#endif

inline double hsf(double x) { return x >= 0.0 ? 1.0 : 0.0; }
inline double hsfc(double x) { return x >= 0.0 ? -1.0 : 0.0; }

// Bond cutoff fc(r) on [r1, r2]; fc(r1) = 1 (the piecewise form binds).
double fcut(double r, double r1, double r2);
double fcutd(double r, double r1, double r2);

// Copper switching function S(x) and dS/dx.
double cuswitch(double x);
double cuswitchd(double x);

} // namespace zc
