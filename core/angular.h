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

} // namespace zc
