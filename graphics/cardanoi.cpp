// Principal stresses and directions of a symmetric tensor in closed form,
// with the core's correctly rounded acos and cos: the same on every machine.
#include "cardanoi.h"

#include <cfloat>
#include <cmath>
#include <utility>

#include "crmath.h"
#include "pi.h"

namespace zc {

namespace {

constexpr double kTwoPi = 2.0 * kPi;
constexpr double kFourPi = 4.0 * kPi;

// Q is a cancellation of terms of size m^2 + |J|/3; at or below a few
// rounding errors of them, the three principal stresses are equal.
constexpr double kEqualQ = 64.0 * DBL_EPSILON;
// Two principal stresses closer than this fraction of 2 sqrt(Q) coincide:
// with pi in single precision their computed values carry errors of about
// 1e-7 of it, so their cofactor directions would be decided by rounding.
constexpr double kCoincide = 1e-4;
// First-row cofactors shorter than 1e-3 of the longest row's vanish (the
// lengths are compared squared): the direction has (next to) no x component,
// and the first row would leave it to rounding.
constexpr double kVanishing2 = 1e-3 * 1e-3;
// Directions further than this from an orthonormal frame are beyond plain
// rounding: the stresses themselves are then poorly determined (a large mean
// normal stress over a tiny spread).
constexpr double kSkew = 1e-4;

struct Vec {
  double x, y, z;
};

struct Tensor {
  double xx, yy, zz, xy, yz, zx;
};

double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

Vec cross(const Vec& a, const Vec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Vec unit(const Vec& v) {
  const double len = std::sqrt(dot(v, v));
  return {v.x / len, v.y / len, v.z / len};
}

// The direction of principal stress s: cofactors of a row of T - sI (the
// cross product of the other two rows), divided by their length.
Vec direction(const Tensor& t, double s) {
  const Vec c1 = {(t.yy - s) * (t.zz - s) - t.yz * t.yz, t.yz * t.zx - t.xy * (t.zz - s),
                  t.xy * t.yz - t.zx * (t.yy - s)};
  const double n1 = c1.x * c1.x + c1.y * c1.y + c1.z * c1.z;
  const Vec c2 = {t.yz * t.zx - (t.zz - s) * t.xy, (t.zz - s) * (t.xx - s) - t.zx * t.zx,
                  t.zx * t.xy - t.yz * (t.xx - s)};
  const Vec c3 = {t.xy * t.yz - t.zx * (t.yy - s), t.zx * t.xy - (t.xx - s) * t.yz,
                  (t.xx - s) * (t.yy - s) - t.xy * t.xy};
  const double n2 = dot(c2, c2);
  const double n3 = dot(c3, c3);
  Vec v = c1;
  double n = n1;
  if (!(n1 >= kVanishing2 * std::fmax(n1, std::fmax(n2, n3)))) {
    v = n2 >= n3 ? c2 : c3;
    n = n2 >= n3 ? n2 : n3;
  }
  const double len = std::sqrt(n);
  return {v.x / len, v.y / len, v.z / len};
}

// A unit vector perpendicular to the unit vector e: the coordinate axis least
// aligned with e, with its part along e taken out.
Vec perpendicular(const Vec& e) {
  const double ax = std::fabs(e.x), ay = std::fabs(e.y), az = std::fabs(e.z);
  Vec a = {0.0, 0.0, 1.0};
  if (ax <= ay && ax <= az)
    a = {1.0, 0.0, 0.0};
  else if (ay <= az)
    a = {0.0, 1.0, 0.0};
  const double p = dot(a, e);
  return unit({a.x - p * e.x, a.y - p * e.y, a.z - p * e.z});
}

// f with its part along the unit vector e taken out, or any perpendicular to
// e when (next to) nothing is left.
Vec perpendicular(const Vec& e, const Vec& f) {
  const double p = dot(f, e);
  const Vec u = {f.x - p * e.x, f.y - p * e.y, f.z - p * e.z};
  return dot(u, u) > 1e-6 ? unit(u) : perpendicular(e);
}

bool orthonormal(const Vec& a, const Vec& b, const Vec& c) {
  const double d[6] = {dot(a, a) - 1.0, dot(b, b) - 1.0, dot(c, c) - 1.0,
                       dot(a, b),       dot(b, c),       dot(c, a)};
  for (double v : d)
    if (!(std::fabs(v) <= kSkew)) return false;
  return true;
}

void put(const Vec& v, double* x, double* y, double* z) {
  *x = v.x;
  *y = v.y;
  *z = v.z;
}

} // namespace

void cardanoi(double sxx, double syy, double szz, double sxy, double syz, double szx,
              double* s1, double* s2, double* s3, double* e1x, double* e1y, double* e1z,
              double* e2x, double* e2y, double* e2z, double* e3x, double* e3y, double* e3z) {
  const double m = -(sxx + syy + szz) / 3.0;
  const double J = sxx * syy + syy * szz + szz * sxx - sxy * sxy - syz * syz - szx * szx;
  const double D = sxx * syy * szz + 2.0 * sxy * syz * szx - sxx * (syz * syz) -
                   syy * (szx * szx) - szz * (sxy * sxy);
  const double Q = m * m - J / 3.0;

  Vec e1 = {1.0, 0.0, 0.0}, e2 = {0.0, 1.0, 0.0}, e3 = {0.0, 0.0, 1.0};
  if (!(Q > kEqualQ * (m * m + std::fabs(J) / 3.0))) {
    *s1 = *s2 = *s3 = -m;
    put(e1, e1x, e1y, e1z);
    put(e2, e2x, e2y, e2z);
    put(e3, e3x, e3y, e3z);
    return;
  }

  const double sq = std::sqrt(Q);
  double c = (m * (J - 2.0 * (m * m)) + D) / (2.0 * Q * sq);
  // Nearly coinciding stresses can round c just outside the arc-cosine's domain.
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  const double theta = cracos(c);
  const double r = 2.0 * sq;
  double a = r * crcos((theta + kTwoPi) / 3.0) - m;
  double b = r * crcos((theta + kFourPi) / 3.0) - m;
  double d = r * crcos(theta / 3.0) - m;

  const Tensor t = {sxx, syy, szz, sxy, syz, szx};
  const double close = kCoincide * r;
  if (b - a <= close) {
    // s1 = s2: only e3 is fixed; any right-handed completion will do.
    if (a > b) std::swap(a, b);
    e3 = direction(t, d);
    e1 = perpendicular(e3);
    e2 = cross(e3, e1);
  } else if (d - b <= close) {
    // s2 = s3; rounding of the single-precision pi can put s2 above s3 here.
    if (b > d) std::swap(b, d);
    e1 = direction(t, a);
    e2 = perpendicular(e1);
    e3 = cross(e1, e2);
  } else {
    e1 = direction(t, a);
    e2 = direction(t, b);
    e3 = direction(t, d);
    // The direction of the stress further from the middle one is the better
    // determined; a frame that is not orthonormal is rebuilt from it.
    if (!orthonormal(e1, e2, e3)) {
      if (b - a >= d - b) {
        e2 = perpendicular(e1, e2);
        e3 = cross(e1, e2);
      } else {
        e2 = perpendicular(e3, e2);
        e1 = cross(e2, e3);
      }
    }
  }
  *s1 = a;
  *s2 = b;
  *s3 = d;
  put(e1, e1x, e1y, e1z);
  put(e2, e2x, e2y, e2z);
  put(e3, e3x, e3y, e3z);
}

} // namespace zc
