// How the user looks at the model: the view transform, rotation by the left
// button, zoom, pan, projection, reset and shading.
#include "glheaders.h"

#include <cmath>
#include <cstdio>

#include "auxkit.h"
#include "core.h"
#include "matrixlog.h"
#include "trackball.h"
#include "viewer.h"
#include "viewopts.h"
#include "viewstate.h"

namespace zc {

// Turns the view state in vs into OpenGL matrices. Rotation and zoom change only angles and scale,
// which spincontrol puts on the matrix or takes off again. Pan, projection and reset go through
// ReshapeWindow, which rebuilds viewport, projection and modelview from vs, so vs has to be
// updated first.
void spincontrol(int inverse) {
  if (inverse == 0) {
    trackballapply(0);
    logged_rotatef(vs.spin_x, 0.0f, 0.5f, 1.0f);
    logged_rotatef(vs.spin_y, 1.0f, 0.0f, 0.0f);
    logged_scalef(vs.scale, vs.scale, vs.scale);
  } else {
    // The rotations are undone in reverse order. The scale may come out of turn because a uniform
    // scale commutes with rotations; a scale that differed by axis would have to be undone first.
    logged_rotatef(-vs.spin_y, 1.0f, 0.0f, 0.0f);
    logged_rotatef(-vs.spin_x, 0.0f, 0.5f, 1.0f);
    logged_scalef(1.0f / vs.scale, 1.0f / vs.scale, 1.0f / vs.scale);
    trackballapply(1);
  }
}

void DragOn() {
  int x, y;
  vs.Drag = 1;
  auxGetMouseLoc(&x, &y);
  vs.clic_x = static_cast<float>(x);
  vs.clic_y = static_cast<float>(y);
  // Without this the trackball's first frame would turn by the distance from where the pointer was
  // last seen.
  trackballpress(x, y);
}

void DragOff() { vs.Drag = 0; }

namespace {

float wrap360(float a) {
  if (a > 360)
    a -= 360;
  else if (a < -360)
    a += 360;
  return a;
}

} // namespace

// The offset from the press sets a speed, not an angle: each frame adds to the angles saved by the
// one before, so a still pointer keeps turning the model. 50 pixels right in a 500-pixel window
// adds 20 * 50 / 500 = 2 degrees a frame.
void rotateframe() {
  if (trackballframe()) return;
  int x, y;
  auxGetMouseLoc(&x, &y);
  vs.spin_x = vs.spin_lx + 20 * (x - vs.clic_x) / vs.xsize;
  vs.spin_y = vs.spin_ly + 20 * (y - vs.clic_y) / vs.ysize;
  vs.spin_x = wrap360(vs.spin_x);
  vs.spin_y = wrap360(vs.spin_y);
  vs.spin_lx = vs.spin_x;
  vs.spin_ly = vs.spin_y;
}

namespace {

void zoom(double factor) {
  const float next = static_cast<float>(static_cast<double>(vs.scale) * factor);
  // Refused, not clamped: from 80, a step of 1.5 gives 120 and the scale stays 80. The negated
  // test also refuses NaN.
  if (!(next >= SCALEMIN && next <= SCALEMAX)) {
    std::fprintf(stderr, "(Zoom refused: scale=%10.3e would be outside %.0e .. %.0e.)\n", next,
                 SCALEMIN, SCALEMAX);
    return;
  }
  vs.scale = next;
  std::fprintf(stderr, "scale=%10.3e\n", vs.scale);
}

} // namespace

void ScaleUp() { zoom(1.5); }

void ScaleDown() { zoom(0.6666667f); }

// Multiplies onto the current matrix, so callers load the identity first.
void viewvolume() {
  if (vs.O_P == 0) {
    float v[4];
    shownvolume(v);
    glOrtho(v[0], v[1], v[2], v[3], vs.panz1, vs.panz2);
    return;
  }
  // A window taller than wide widens the field in y, so the x field stays 60 degrees.
  constexpr double pi = 3.14159265358979323846;
  const double a = shownaspect();
  // At aspect 0.5 the y field becomes 2 * atan(0.577 / 0.5), about 98 degrees.
  const double fovy = a < 1.0 ? 2.0 * std::atan(std::tan(pi / 6.0) / a) * 180.0 / pi : 60.0;
  gluPerspective(fovy, a, 10.0, 600.0);
}

// Both edges move together, so the volume keeps its size. GL_PROJECTION stays the current matrix
// mode; the pan keys call Ortho afterwards, which ends in GL_MODELVIEW.
void pantrans(double dx, double dy, double dz) {
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  vs.panx1 += dx;
  vs.panx2 += dx;
  vs.pany1 += dy;
  vs.pany2 += dy;
  vs.panz1 += dz;
  vs.panz2 += dz;
  if (vs.O_P == 0) viewvolume();
}

void Righttrans() {
  if (vs.O_P == 0) pantrans(5.0, 0.0, 0.0);
  Ortho();
}

void Lefttrans() {
  if (vs.O_P == 0) pantrans(-5.0, 0.0, 0.0);
  Ortho();
}

void Uptrans() {
  if (vs.O_P == 0) pantrans(0.0, 5.0, 0.0);
  Ortho();
}

void Downtrans() {
  if (vs.O_P == 0) pantrans(0.0, -5.0, 0.0);
  Ortho();
}

void ReshapeWindow(int width, int height) {
  // First, so that a volume that follows the window's shape sees the new one.
  vs.xsize = width;
  vs.ysize = height;
  glViewport(0, 0, width, height);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  viewvolume();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  if (vs.O_P == 1) gluLookAt(vs.Eyex, vs.Eyey, vs.Eyez, 0.0, 0.0, 0.0, 0.0, 1.0, 0.0);
}

void Ortho() {
  vs.O_P = 0;
  ReshapeWindow(vs.xsize, vs.ysize);
}

void Perspective() {
  vs.O_P = 1;
  ReshapeWindow(vs.xsize, vs.ysize);
}

void ModelSpinInit() {
  vs.spin_x = vs.spin_y = vs.spin_lx = vs.spin_ly = 0.0f;
  vs.scale = 1.0f;
  trackballreset();
  // Set before Ortho, which builds the projection from these edges.
  vs.panx1 = vs.pany1 = vs.panz1 = -20.0f;
  vs.panx2 = vs.pany2 = vs.panz2 = 20.0f;
  // The reset's own frame is already orthographic, also when it was given in
  // the perspective view.
  Ortho();
  ModelDraw();
}

void ShadeMode() {
  if (vs.Shade == 0) {
    std::fprintf(stderr, "ShadeMode = FLAT\n");
    glShadeModel(GL_FLAT);
    vs.Shade = 1;
  } else {
    std::fprintf(stderr, "ShadeMode = SMOOTH\n");
    glShadeModel(GL_SMOOTH);
    vs.Shade = 0;
  }
  ModelDraw();
}

} // namespace zc
