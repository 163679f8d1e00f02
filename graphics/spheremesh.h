// The atom sphere as one indexed triangle list: the same facets, vertices and
// normals as a GL_POLYGON per facet, in the triangles GL cuts each polygon
// into, drawn with one call and with each shared vertex shaded once.
#pragma once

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

// While on, the visible_only spheres are recorded rather than drawn, and are
// built on worker threads and drawn, in their order and with the same pixels,
// when it is turned off or anything else goes through spheremesh. Nothing but
// spheres, their colours and the logged model-view calls (matrixlog.h) may
// be sent to GL meanwhile: the spheres after the first take its projection,
// viewport and cull state.
void spheremesh_defer(bool on);

// A glFlush now, or, while spheres are recorded, after the last one is drawn.
void spheremesh_flush_point();

} // namespace zc
