// How far GL's matrix may be from the exact product: each of its products
// rounds every entry by at most 4u of the sum of the terms' magnitudes
// (u = 2^-24), allowed twice over here; a rotation's own entries come from a
// single-precision sine and cosine of the angle rounded to single precision,
// and from the axis normalised in single precision, off by a few u plus a few
// u per radian of the angle, allowed many times over; a double frame is
// rounded to floats. With C the product so far, D its bound and H = |C| + D,
// one more call F (GL's own F within E of it) gives
//   C' = C F,  D' = D |F| + H E + 8u H (|F| + E),
// the first-order terms of (C + dC)(F + dF) - C F with their cross terms,
// plus GL's rounding. Our own rounding in double is far below the 8u.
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
constexpr double kRotFixed = 64 * kU;     // per rotation entry
constexpr double kRotPerRadian = 16 * kU; // and per radian of the angle
constexpr double kDegree = 3.14159265358979323846 / 180.0;

void identity(double* m) {
  for (int k = 0; k < 16; ++k) m[k] = (k % 5 == 0) ? 1.0 : 0.0;
}

// p = p F, with GL's F within err of F.
void step(Placed& p, const double* f, const double* err) {
  double c[16], d[16];
  for (int col = 0; col < 4; ++col)
    for (int r = 0; r < 4; ++r) {
      double s = 0, b = 0;
      for (int k = 0; k < 4; ++k) {
        const double fk = f[4 * col + k], ek = err[4 * col + k];
        const double h = std::fabs(p.m[4 * k + r]) + p.e[4 * k + r];
        s += p.m[4 * k + r] * fk;
        b += p.e[4 * k + r] * std::fabs(fk) + h * ek + kRound * h * (std::fabs(fk) + ek);
      }
      c[4 * col + r] = s;
      d[4 * col + r] = b;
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
  case MatrixCall::Rotate: break;
  }
  const double ax = call.f[1], ay = call.f[2], az = call.f[3];
  const double len = std::sqrt(ax * ax + ay * ay + az * az);
  const double t = call.f[0] * kDegree;
  // GL leaves what a zero axis does open: nothing is known of the matrix.
  const double slack = len > 0 ? kRotFixed + kRotPerRadian * std::fabs(t) : INFINITY;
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
  double err[16];
  for (int k = 0; k < 16; ++k) err[k] = kU * std::fabs(frame[k]);
  step(p, frame, err);
}

} // namespace zc
