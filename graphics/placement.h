// The model-view calls that put a sphere in place, held as data: the renderer
// makes them itself, since GL lights by how a matrix was made (its kind picks
// how the normals' matrix is found), not only by its floats. The same product
// is also worked out in double, with a bound on how far GL's own single-
// precision product may be from it, for the visibility filter.
#pragma once

namespace zc {

struct MatrixCall {
  enum Kind { Translate, Rotate, Scale, Multiply } kind;
  float f[4]; // x, y, z; for a rotation the angle in degrees, then the axis
  const double* m = nullptr; // Multiply: glMultMatrixd(m), column-major
};

// Makes the calls on the current GL matrix, in their order.
void apply_calls(const MatrixCall* calls, int n);

// A matrix m (column-major) as GL would hold it after some calls from a known
// start, and for each entry a bound e on how far GL's floats may lie from it.
struct Placed {
  double m[16];
  double e[16];
};

void place_calls(Placed& p, const MatrixCall* calls, int n);
// glMultMatrixd(frame).
void place_multiply(Placed& p, const double* frame);

} // namespace zc
