// The angular function of the bond order and its derivative, for the cosine c
// of the angle at the centre atom; a0, c02, d02 are Alpha0, C02, D02.
#pragma once

namespace zc {

// a0 (1 + c0^2/d0^2 - c0^2 / ((1 + c)^2 + d0^2)); a0 at c = -1.
inline double angularg(double c, double a0, double c02, double d02) {
  const double t = 1.0 + c;
  return a0 * (1.0 + c02 / d02 - c02 / (t * t + d02));
}

// dG/dc = a0 2 c0^2 (1 + c) / ((1 + c)^2 + d0^2)^2.
inline double angulardg(double c, double a0, double c02, double d02) {
  const double t = 1.0 + c;
  const double s = t * t + d02;
  return a0 * 2.0 * c02 * t / (s * s);
}

// G and dG/dc together, with the parts that do not depend on c computed once;
// the same roundings as angularg and angulardg, bit for bit.
struct AngularConsts {
  double a0, c02, d02;
  double g0;  // 1 + c0^2/d0^2
  double dg0; // a0 2 c0^2
};

inline AngularConsts angularconsts(double a0, double c02, double d02) {
  return AngularConsts{a0, c02, d02, 1.0 + c02 / d02, a0 * 2.0 * c02};
}

inline void angulargdg(double c, const AngularConsts& k, double& g, double& gd) {
  const double t = 1.0 + c;
  const double s = t * t + k.d02;
  g = k.a0 * (k.g0 - k.c02 / s);
  gd = k.dg0 * t / (s * s);
}

// Rounding can push the cosine of a straight or folded angle past +-1.
inline double clampcos(double c) { return c > 1.0 ? 1.0 : (c < -1.0 ? -1.0 : c); }

} // namespace zc
