// The bond cutoff function and the copper switching function, with their derivatives.
#include "cutoff.h"

#include "crmath.h"

namespace zc {

double fcut(double r, double r1, double r2) {
  // When r1 == r2 these two returns catch every ordered r, so the division never sees a zero
  // width.
  if (r <= r1) return 1.0;
  if (r >= r2) return 0.0;
  double phi = kPi * (r - r1) / (r2 - r1);
  return 0.5 * (1.0 + crcos(phi));
}

double fcutd(double r, double r1, double r2) {
  // r == r1 goes on to the formula, where phi = 0 gives -0.0.
  if (r < r1 || r >= r2) return 0.0;
  double phi = kPi * (r - r1) / (r2 - r1);
  return -kPiHalf / (r2 - r1) * crsin(phi);
}

double cuswitch(double x) {
  if (x < 0.0) return 1.0;
  if (x < 0.5) return 1.0 - 6.0 * (x * x) + 6.0 * ((x * x) * x);
  if (x < 1.0) {
    double t = 1.0 - x;
    // Joins the cubic at x = 0.5: 1 - 1.5 + 0.75 = 0.25 = 2 * 0.125.
    return 2.0 * ((t * t) * t);
  }
  return 0.0;
}

double cuswitchd(double x) {
  if (x < 0.0) return 0.0;
  if (x < 0.5) return -12.0 * x + 18.0 * (x * x);
  if (x < 1.0) {
    double t = 1.0 - x;
    // Slopes also meet at 0.5: -6 + 4.5 = -1.5 = -6 * 0.25.
    return -6.0 * (t * t);
  }
  return 0.0;
}

} // namespace zc
