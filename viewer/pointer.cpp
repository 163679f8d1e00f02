// The point under the pointer in a plane that faces the viewer.
#include "pointer.h"

#include "glheaders.h"

#include <cmath>

#include "viewer.h"

namespace zc {

bool pointerplane(const double* a, int x, int y, double* mv, double* p) {
  double pj[16];
  GLint vp[4];
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  spincontrol(0);
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  glPopMatrix();
  glGetDoublev(GL_PROJECTION_MATRIX, pj);
  glGetIntegerv(GL_VIEWPORT, vp);
  double wx, wy, wz;
  if (gluProject(a[0], a[1], a[2], mv, pj, vp, &wx, &wy, &wz) != GL_TRUE) return false;
  if (gluUnProject(x + 0.5, vp[3] - y - 0.5, wz, mv, pj, vp, &p[0], &p[1], &p[2]) != GL_TRUE)
    return false;
  return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

} // namespace zc
