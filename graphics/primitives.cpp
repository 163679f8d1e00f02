// Atom spheres and stress ellipsoids, bonds, the cell box and the axes in immediate mode.
#include "primitives.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>

#include <cmath>

namespace zc {

namespace {

// The sphere's angles use pi rounded to single precision in every build.
constexpr double kSpherePi = static_cast<double>(3.1415927f);

struct Ellipsoid {
  double r1, r2, r3;    // semi-axes
  double q1, q2, q3;    // their squares, the normal's divisors
};

// Sends the normal, then the vertex, of the surface point at polar angle
// (sin t, cos t) and azimuth (sin p, cos p).
inline void surface_vertex(const Ellipsoid& e, double sint, double cost, double sinp,
                           double cosp) {
  const double x = e.r1 * sint * cosp;
  const double y = e.r2 * sint * sinp;
  const double z = e.r3 * cost;
  const GLfloat n[3] = {static_cast<GLfloat>(x / e.q1), static_cast<GLfloat>(y / e.q2),
                        static_cast<GLfloat>(z / e.q3)};
  const GLfloat v[3] = {static_cast<GLfloat>(x), static_cast<GLfloat>(y),
                        static_cast<GLfloat>(z)};
  glNormal3fv(n);
  glVertex3fv(v);
}

void unlit_lines(GLfloat width) {
  glLineWidth(width);
  glPolygonMode(GL_FRONT, GL_LINE);
  glDisable(GL_LIGHTING);
}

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

void CuSphere(const DrawSettings& ds, double s1, double s2, double s3) {
  const double sphere0 = ds.sphere0;
  const double stress0 = ds.stress0;
  Ellipsoid e{sphere0, sphere0, sphere0, 0.0, 0.0, 0.0};
  // Without a reference stress the atom stays a plain sphere.
  if (stress0 != 0.0) {
    e.r1 = sphere0 * (1.0 + s1 / stress0);
    e.r2 = sphere0 * (1.0 + s2 / stress0);
    e.r3 = sphere0 * (1.0 + s3 / stress0);
    if (e.r1 > sphere0 && e.r2 > sphere0 && e.r3 > sphere0) glColor4fv(colset4);
    // Compression (or a stress that is not a number) never shrinks an atom.
    if (!(e.r1 >= sphere0)) e.r1 = sphere0;
    if (!(e.r2 >= sphere0)) e.r2 = sphere0;
    if (!(e.r3 >= sphere0)) e.r3 = sphere0;
  }
  const int n = ds.spdiv;
  if (n <= 0) return;
  e.q1 = e.r1 * e.r1;
  e.q2 = e.r2 * e.r2;
  e.q3 = e.r3 * e.r3;

  const double h = kSpherePi / n;
  for (int i = 0; i < n; ++i) {
    const double t0 = i * h;
    const double t1 = (i + 1) * h;
    const double sint0 = std::sin(t0), cost0 = std::cos(t0);
    const double sint1 = std::sin(t1), cost1 = std::cos(t1);
    for (int j = 0; j < 2 * n; ++j) {
      const double p0 = j * h;
      const double p1 = (j + 1) * h;
      const double sinp0 = std::sin(p0), cosp0 = std::cos(p0);
      const double sinp1 = std::sin(p1), cosp1 = std::cos(p1);
      // Counter-clockwise seen from outside; the pole rows are triangles.
      glBegin(GL_POLYGON);
      surface_vertex(e, sint0, cost0, sinp0, cosp0);
      surface_vertex(e, sint1, cost1, sinp0, cosp0);
      if (i != n - 1) surface_vertex(e, sint1, cost1, sinp1, cosp1);
      if (i != 0) surface_vertex(e, sint0, cost0, sinp1, cosp1);
      glEnd();
    }
  }
}

void Cylinder(double x1, double y1, double z1, double x2, double y2, double z2,
              const float* colour) {
  glLineWidth(2.0f);
  glColor4fv(colour);
  glPolygonMode(GL_FRONT, GL_LINE);
  glDisable(GL_LIGHTING);
  segment(static_cast<GLfloat>(x1), static_cast<GLfloat>(y1), static_cast<GLfloat>(z1),
          static_cast<GLfloat>(x2), static_cast<GLfloat>(y2), static_cast<GLfloat>(z2));
  restore_fill_and_light();
}

void boundbox(const DrawSettings& ds, double f, double d, const float* colour) {
  const float ff = static_cast<float>(f);
  const float fd = static_cast<float>(d);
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
