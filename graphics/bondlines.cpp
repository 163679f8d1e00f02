// Six state changes per bond became six per frame: width, colour, polygon
// mode and lighting are the same for every bond.
#include "bondlines.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>

namespace zc {

void bondlines_begin(const float* colour) {
  glLineWidth(2.0f);
  glColor4fv(colour);
  glPolygonMode(GL_FRONT, GL_LINE);
  glDisable(GL_LIGHTING);
}

void bondrun_begin() { glBegin(GL_LINES); }

void bondline(double x1, double y1, double z1, double x2, double y2, double z2) {
  glVertex3f(static_cast<GLfloat>(x1), static_cast<GLfloat>(y1), static_cast<GLfloat>(z1));
  glVertex3f(static_cast<GLfloat>(x2), static_cast<GLfloat>(y2), static_cast<GLfloat>(z2));
}

void bondrun_end() { glEnd(); }

void bondlines_end() {
  glPolygonMode(GL_FRONT, GL_FILL);
  glEnable(GL_LIGHTING);
}

} // namespace zc
