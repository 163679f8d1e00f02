// The triangles of an atom sphere that can put a fragment on the screen: at a
// fine subdivision most of them face away or fall between pixel centres, and
// the rasteriser's set-up of each costs more than the test here.
#pragma once

#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>

namespace zc {

// What decides where GL puts a corner: the projection and model-view matrices
// (column-major, as GL holds them; the model-view may instead be one worked
// out apart from GL, with a bound on how far GL's floats are from each entry),
// the viewport, the bits of the grid GL snaps window positions to
// (GL_SUBPIXEL_BITS; a position may move by a whole step of it), and which
// windings it culls (bit 0 counter-clockwise, bit 1 clockwise, in window
// coordinates).
struct WindowView {
  GLfloat projection[16];
  double modelview[16];
  double modelview_error[16];
  GLint viewport[4];
  int subpixel_bits;
  int culled;
};

// The current GL state as a WindowView. False when the state is one the
// filter does not reason about: selection or feedback, polygons not filled,
// smoothed polygons, multisampling.
bool window_view(WindowView& view);

// The corners of the sphere mesh of n bands (spheremesh.h): corner (i, j), i
// = 0 .. n, j = 0 .. 2n, at i (2n + 1) + j, each coordinate the float GL is
// sent, widened; all within -box[k] .. box[k] along axis k.
struct SphereCorners {
  int n;
  const double* x;
  const double* y;
  const double* z;
  double box[3];
};

// Copies into out, in their order, the triangles of the mesh's index list
// (index[0 .. count), the triangles spheremesh sends, facet by facet) that may
// produce a fragment when drawn as GL_TRIANGLES under view, and returns the
// number of indices written. A triangle is left out only when GL surely culls
// it, or when no pixel centre can lie in it however GL rounds its corners; a
// mesh whose box comes near a clip plane keeps every triangle, one wholly
// beyond a clip plane none.
int visible_triangles(const WindowView& view, const SphereCorners& mesh, const GLushort* index,
                      int count, GLushort* out);

// For tests: the scalar forms even where the four-wide ones would run.
void visible_scalar_only(bool on);

// The most bands the filter takes; beyond, every triangle is kept.
inline constexpr int VISIBLE_MAXBANDS = 64;

} // namespace zc
