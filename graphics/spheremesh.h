// The atom sphere as one indexed triangle list: the same facets, vertices and
// normals as a GL_POLYGON per facet, in the triangles GL cuts each polygon
// into, drawn with one call and with each shared vertex shaded once.
#pragma once

#include "placement.h"

namespace zc {

// The most latitude bands an atom sphere can have.
inline constexpr int SPDIVMAX = 64;

// Draws the ellipsoid of semi-axes r1, r2, r3 along x, y, z with n latitude
// bands (n >= 1): 2n^2 facets, polar angle i*h from +z and azimuth j*h with
// h = pi / n (pi in single precision); vertex (r1 sin t cos p, r2 sin t sin p,
// r3 cos t) with normal (x / r1^2, y / r2^2, z / r3^2), both sent as floats.
// The angle table is built once per n and the vertices once per (n, radii).
// With visible_only, only the triangles that can reach a pixel under the
// current GL state are sent (visibletris.h): the same picture, less work.
void spheremesh(double r1, double r2, double r3, int n, bool visible_only = false);

// One atom sphere or stress ellipsoid of a batch, placed from the current
// matrix by glTranslatef(shift) (when shifted), the batch's view calls,
// glTranslatef(centre) and glMultMatrixd(frame), in this order.
struct SphereRecord {
  bool shifted;
  float shift[3];
  float centre[3];
  double frame[16]; // column-major, like GL's
  double radius[3]; // semi-axes along the frame's x, y and z
  int bands;        // none drawn outside 1 .. SPDIVMAX
  float colour[4];
};

// Draws the spheres in their order, each in its colour and with only the
// triangles that can reach a pixel (visibletris.h): the same pixels as each
// drawn whole under the same calls. Worker threads build each one's vertices
// and pick its triangles while the ones before it are sent. Leaves the matrix
// as it was and the last sphere's colour current.
void draw_spheres(const MatrixCall* view, int view_calls, const SphereRecord* spheres, int count);

} // namespace zc
