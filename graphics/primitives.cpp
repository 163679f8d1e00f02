// Atom spheres and stress ellipsoids (as vertex arrays), bonds, the cell box and the axes.
#include "primitives.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>

#include <cmath>

#include "bondlines.h"
#include "spheremesh.h"

namespace zc {

namespace {

// Sets fixed state and saves none, so each use needs restore_fill_and_light() after it. A front
// mode left at GL_LINE would also make window_view() refuse, and spheres would then be sent whole.
void unlit_lines(GLfloat width) {
  glLineWidth(width);
  glPolygonMode(GL_FRONT, GL_LINE);
  glDisable(GL_LIGHTING);
}

// Puts back fill and lighting whatever the caller had before; the line width stays as
// unlit_lines() set it.
void restore_fill_and_light() {
  glPolygonMode(GL_FRONT, GL_FILL);
  glEnable(GL_LIGHTING);
}

inline void segment(GLfloat ax, GLfloat ay, GLfloat az, GLfloat bx, GLfloat by, GLfloat bz) {
  glBegin(GL_LINES);
  glVertex3f(ax, ay, az);
  glVertex3f(bx, by, bz);
  glEnd();
}

} // namespace

// Fills r on every path, so CuSphere() can draw from it even when the result is false.
bool atom_semiaxes(const DrawSettings& ds, double s1, double s2, double s3, double* r) {
  const double sphere0 = ds.sphere0;
  const double stress0 = ds.stress0;
  r[0] = r[1] = r[2] = sphere0;
  // Without a reference stress the atom stays a plain sphere.
  if (stress0 == 0.0) return false;
  // With sphere0 = 2 and stress0 = 10, a stress of 5 gives 3; a stress of -5 gives 1, which the
  // loop below raises to 2.
  r[0] = sphere0 * (1.0 + s1 / stress0);
  r[1] = sphere0 * (1.0 + s2 / stress0);
  r[2] = sphere0 * (1.0 + s3 / stress0);
  // Strict comparisons: zero stresses leave r equal to sphere0, so a plain sphere keeps the
  // caller's colour.
  const bool stretched = r[0] > sphere0 && r[1] > sphere0 && r[2] > sphere0;
  // Compression (or a stress that is not a number) never shrinks an atom.
  for (int k = 0; k < 3; ++k)
    if (!(r[k] >= sphere0)) r[k] = sphere0;
  return stretched;
}

void CuSphere(const DrawSettings& ds, double s1, double s2, double s3) {
  double r[3];
  // colset4 stays current after the call, so the next atom needs its own colour set.
  if (atom_semiaxes(ds, s1, s2, s3, r)) glColor4fv(colset4);
  const int n = ds.spdiv;
  if (n <= 0) return;
  // Above SPDIVMAX bands spheremesh() returns without drawing.
  spheremesh(r[0], r[1], r[2], n, ds.visible_only);
}

void Cylinder(double x1, double y1, double z1, double x2, double y2, double z2,
              const float* colour) {
  bondlines_begin(colour);
  bondrun_begin();
  bondline(x1, y1, z1, x2, y2, z2);
  bondrun_end();
  bondlines_end();
}

void boundbox(const DrawSettings& ds, double f, double d, const float* colour) {
  const float ff = static_cast<float>(f);
  const float fd = static_cast<float>(d);
  // Half-extents: f = 0.5, d = 1 and an edge of 4e-9 m give 30, so the box runs from -30 to 30.
  const GLfloat hx = static_cast<GLfloat>(ff * ds.Celx * TransFacX / fd);
  const GLfloat hy = static_cast<GLfloat>(ff * ds.Cely * TransFacY / fd);
  const GLfloat hz = static_cast<GLfloat>(ff * ds.Celz * TransFacZ / fd);
  const GLfloat lx = -hx, ly = -hy, lz = -hz;

  unlit_lines(1.0f);
  glColor4fv(colour);
  // The x = lower face, the x = upper face, then the four edges along x.
  segment(lx, ly, lz, lx, ly, hz);
  segment(lx, ly, hz, lx, hy, hz);
  segment(lx, hy, hz, lx, hy, lz);
  segment(lx, hy, lz, lx, ly, lz);
  segment(hx, ly, lz, hx, ly, hz);
  segment(hx, ly, hz, hx, hy, hz);
  segment(hx, hy, hz, hx, hy, lz);
  segment(hx, hy, lz, hx, ly, lz);
  segment(hx, ly, lz, lx, ly, lz);
  segment(hx, ly, hz, lx, ly, hz);
  segment(hx, hy, hz, lx, hy, hz);
  segment(hx, hy, lz, lx, hy, lz);
  restore_fill_and_light();
}

// Leaves yellow as the current colour.
void coordaxis() {
  unlit_lines(1.0f);
  glColor4fv(redcolor);
  segment(0.0f, 0.0f, 0.0f, AxisLength, 0.0f, 0.0f);
  glColor4fv(bluecolor);
  segment(0.0f, 0.0f, 0.0f, 0.0f, AxisLength, 0.0f);
  glColor4fv(yellowcolor);
  segment(0.0f, 0.0f, 0.0f, 0.0f, 0.0f, AxisLength);
  restore_fill_and_light();
}

} // namespace zc
