// How far GL's matrix may be from the exact product: each of its products
// rounds every entry by at most 4u of the sum of the terms' magnitudes
// (u = 2^-24), allowed twice over here; a rotation's own entries come from a
// single-precision sine and cosine of the angle rounded to single precision
// (off by u per radian of the angle, and u) and from the axis normalised in
// single precision: c + (1 - c) a_r a_c and the like are then off by at most
// about 20u plus 3u per radian, allowed a little more here; a zero angle
// gives exactly the identity (sine 0, cosine 1). A double frame is rounded
// to floats. With C the product so far, D its bound and H = |C| + D,
// one more call F (GL's own F within E of it) gives
//   C' = C F,  D' = D |F| + H E + 8u H (|F| + E),
// the first-order terms of (C + dC)(F + dF) - C F with their cross terms,
// plus GL's rounding, left out where GL's sum has one term that is exact.
// Our own rounding in double is far below the 8u.
#include "placement.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>

#include <cmath>

namespace zc {

namespace {

constexpr double kU = 1.0 / 16777216.0;
constexpr double kRound = 8 * kU;
constexpr double kRotFixed = 24 * kU;    // per rotation entry
constexpr double kRotPerRadian = 4 * kU; // and per radian of the angle
constexpr double kDegree = 3.14159265358979323846 / 180.0;

void identity(double* m) {
  for (int k = 0; k < 16; ++k) m[k] = (k % 5 == 0) ? 1.0 : 0.0;
}

// Whether x is 0, 1 or -1: a product with it is exact.
inline bool unit(double x) { return x == 0 || x == 1 || x == -1; }

// p = p F, with GL's F within err of F. An entry GL finds with no rounding
// (one nonzero term, a product by 0 or +-1 of a known float) gets none.
void step(Placed& p, const double* f, const double* err) {
  double c[16], d[16];
  for (int col = 0; col < 4; ++col)
    for (int r = 0; r < 4; ++r) {
      double s = 0, b = 0, terms = 0;
      int nonzero = 0;
      bool exact = true;
      for (int k = 0; k < 4; ++k) {
        const double ck = p.m[4 * k + r], dk = p.e[4 * k + r];
        const double fk = f[4 * col + k], ek = err[4 * col + k];
        const double h = std::fabs(ck) + dk;
        s += ck * fk;
        b += dk * std::fabs(fk) + h * ek;
        const double term = h * (std::fabs(fk) + ek);
        terms += term;
        if (term == 0) continue;
        ++nonzero;
        exact = exact && ((dk == 0 && unit(ck)) || (ek == 0 && unit(fk)));
      }
      c[4 * col + r] = s;
      d[4 * col + r] = nonzero <= 1 && exact ? b : b + kRound * terms;
    }
  for (int k = 0; k < 16; ++k) {
    p.m[k] = c[k];
    p.e[k] = d[k];
  }
}

void call_matrix(const MatrixCall& call, double* f, double* err) {
  identity(f);
  for (int k = 0; k < 16; ++k) err[k] = 0;
  const double x = call.f[0], y = call.f[1], z = call.f[2];
  switch (call.kind) {
  case MatrixCall::Translate:
    f[12] = x;
    f[13] = y;
    f[14] = z;
    return;
  case MatrixCall::Scale:
    f[0] = x;
    f[5] = y;
    f[10] = z;
    return;
  case MatrixCall::Multiply:
    for (int k = 0; k < 16; ++k) {
      f[k] = call.m[k];
      err[k] = static_cast<double>(static_cast<float>(f[k])) == f[k] ? 0.0 : kU * std::fabs(f[k]);
    }
    return;
  case MatrixCall::Rotate: break;
  }
  const double ax = call.f[1], ay = call.f[2], az = call.f[3];
  const double len = std::sqrt(ax * ax + ay * ay + az * az);
  const double t = call.f[0] * kDegree;
  // GL leaves what a zero axis does open: nothing is known of the matrix.
  const double slack = !(len > 0) ? INFINITY : t == 0 ? 0.0 : kRotFixed + kRotPerRadian * std::fabs(t);
  const double a[3] = {ax / len, ay / len, az / len};
  const double c = std::cos(t), s = std::sin(t);
  const double cross[3][3] = {{0, -a[2], a[1]}, {a[2], 0, -a[0]}, {-a[1], a[0], 0}};
  for (int col = 0; col < 3; ++col)
    for (int r = 0; r < 3; ++r) {
      f[4 * col + r] = a[r] * a[col] * (1 - c) + (r == col ? c : 0) + s * cross[r][col];
      err[4 * col + r] = slack;
    }
}

} // namespace

void apply_calls(const MatrixCall* calls, int n) {
  for (int k = 0; k < n; ++k) {
    const float* f = calls[k].f;
    switch (calls[k].kind) {
    case MatrixCall::Translate: glTranslatef(f[0], f[1], f[2]); break;
    case MatrixCall::Rotate: glRotatef(f[0], f[1], f[2], f[3]); break;
    case MatrixCall::Scale: glScalef(f[0], f[1], f[2]); break;
    case MatrixCall::Multiply: glMultMatrixd(calls[k].m); break;
    }
  }
}

void place_calls(Placed& p, const MatrixCall* calls, int n) {
  double f[16], err[16];
  for (int k = 0; k < n; ++k) {
    call_matrix(calls[k], f, err);
    step(p, f, err);
  }
}

void place_multiply(Placed& p, const double* frame) {
  double f[16], err[16];
  call_matrix({MatrixCall::Multiply, {}, frame}, f, err);
  step(p, f, err);
}

} // namespace zc
