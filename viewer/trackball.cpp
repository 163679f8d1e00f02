// The trackball's rotation, kept as one matrix built from the pointer's motion.
#include "trackball.h"

#include "glheaders.h"

#include <cmath>
#include <cstdio>

#include "auxkit.h"
#include "matrixlog.h"
#include "viewstate.h"

namespace zc {

Trackball tb;

namespace {

// Half a turn for a drag across the window's shorter side.
constexpr double kDegreesPerSide = 180.0;

} // namespace

void TrackballToggle() {
  tb.on = !tb.on;
  std::fprintf(stderr, tb.on ? "(Left button: trackball, the model follows the pointer.)\n"
                             : "(Left button: turning by the pointer's offset from the press.)\n");
}

void trackballpress(int x, int y) {
  tb.lastx = x;
  tb.lasty = y;
}

bool trackballframe() {
  if (!tb.on) return false;
  int x, y;
  auxGetMouseLoc(&x, &y);
  const int dx = x - tb.lastx, dy = y - tb.lasty;
  tb.lastx = x;
  tb.lasty = y;
  const int side = vs.xsize < vs.ysize ? vs.xsize : vs.ysize;
  if ((dx == 0 && dy == 0) || side <= 0) return true;
  const double angle = kDegreesPerSide * std::hypot(dx, dy) / side;
  // Window y runs down: a drag to the right turns the front to the right
  // (about +y), a drag down turns it down (about +x).
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  glRotated(angle, dy, dx, 0.0);
  glMultMatrixd(tb.R);
  glGetDoublev(GL_MODELVIEW_MATRIX, tb.R);
  glPopMatrix();
  tb.used = true;
  return true;
}

void trackballreset() {
  const Trackball fresh;
  for (int k = 0; k < 16; ++k) tb.R[k] = fresh.R[k];
  tb.used = false;
}

void trackballapply(int inverse) {
  if (!tb.used) return;
  if (inverse == 0) {
    logged_multd(tb.R);
    return;
  }
  double t[16];
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) t[4 * c + r] = tb.R[4 * r + c];
  logged_multd(t);
}

} // namespace zc
