// The spring pull mode: the tether target under the pointer, the stiffness keys, the tether line.
#include "pull.h"

#include "glheaders.h"

#include <cmath>
#include <cstdio>

#include "auxkit.h"
#include "pointer.h"
#include "core.h"
#include "runstate.h"
#include "spring.h"
#include "viewer.h"
#include "viewopts.h"
#include "viewstate.h"

namespace zc {

namespace {

const float kTetherColour[4] = {0.2f, 1.0f, 1.0f, 1.0f};

// Scaled coordinates to drawing coordinates and back, as tographic maps them.
void todraw(double x, double y, double z, double* d) {
  const State& s = sim;
  d[0] = x * s.Celx * vs.TransFacX;
  d[1] = y * s.Celx * vs.TransFacY;
  d[2] = z * s.Celx * vs.TransFacZ;
}

void fromdraw(const double* d, double& x, double& y, double& z) {
  const State& s = sim;
  x = d[0] / (s.Celx * vs.TransFacX);
  y = d[1] / (s.Celx * vs.TransFacY);
  z = d[2] / (s.Celx * vs.TransFacZ);
}

// The point under the pointer in the plane through a, in drawing coordinates.
bool underpointer(const double* a, double* p) {
  int x, y;
  auxGetMouseLoc(&x, &y);
  double mv[16];
  return pointerplane(a, x, y, mv, p);
}

void release() {
  if (spring.on) std::fprintf(stderr, "(Spring released.)\n");
  spring.on = 0;
}

} // namespace

void PullMode() {
  rs.pull = !rs.pull;
  release();
  if (rs.pull)
    std::fprintf(stderr, "(Right button pulls with a spring: stiffness %10.3e eV/A^2.)\n",
                 spring.k);
  else
    std::fprintf(stderr, "(Right button drags.)\n");
}

void Softer() {
  if (spring.k / 2 >= SPRING_KMIN) spring.k /= 2;
  std::fprintf(stderr, "(Spring stiffness %10.3e eV/A^2.)\n", spring.k);
}

void Stiffer() {
  if (spring.k * 2 <= SPRING_KMAX) spring.k *= 2;
  std::fprintf(stderr, "(Spring stiffness %10.3e eV/A^2.)\n", spring.k);
}

void PullOff() { release(); }

void PickedMove() {
  if (!rs.pull) {
    ModelMove();
    return;
  }
  const State& s = sim;
  // As a drag does: once the pointer has left the press point the pick is frozen.
  int px, py;
  auxGetMouseLoc(&px, &py);
  float across, up;
  viewunitspan(across, up);
  const float xv = 40.0f * static_cast<float>(px) / across;
  const float yv = -40.0f * static_cast<float>(py) / up;
  vs.diff_x = xv - vs.first0_x;
  vs.diff_y = yv - vs.first0_y;
  vs.first_x = xv;
  vs.first_y = yv;
  vs.move_x = vs.move_y = 0.0f;

  const int g = vs.SIGN != 0 ? s.Nkvr[vs.motion] : -1;
  const bool starting = !spring.on || spring.atom != vs.motion || spring.group != g;
  spring.atom = vs.motion;
  spring.group = g;
  spring.on = 1;
  double ax, ay, az, a[3], t[3];
  if (!springanchor(ax, ay, az)) {
    spring.on = 0;
    return;
  }
  todraw(ax, ay, az, a);
  if (!underpointer(a, t)) {
    spring.on = 0;
    return;
  }
  fromdraw(t, spring.tx, spring.ty, spring.tz);
  if (starting) {
    if (g >= 0)
      std::fprintf(stderr, "(Spring pulls group %d by its centre: stiffness %10.3e eV/A^2.)\n",
                   g + 1, spring.k);
    else
      std::fprintf(stderr, "(Spring pulls atom %d: stiffness %10.3e eV/A^2.)\n", vs.motion,
                   spring.k);
  }
}

void drawtether() {
  double ax, ay, az;
  if (!spring.on || !springanchor(ax, ay, az)) return;
  double a[3], t[3];
  todraw(ax, ay, az, a);
  todraw(spring.tx, spring.ty, spring.tz, t);
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
  // Over everything, so the axes and the atoms never hide it.
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glLineWidth(2.0f);
  glColor4fv(kTetherColour);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  spincontrol(0);
  glBegin(GL_LINES);
  glVertex3d(a[0], a[1], a[2]);
  glVertex3d(t[0], t[1], t[2]);
  glEnd();
  glPopMatrix();
  glPopAttrib();
}

} // namespace zc
