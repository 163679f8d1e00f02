// The point under the pointer in a plane that faces the viewer, shared by insertion and the spring pull.
#pragma once

namespace zc {

// The point p under window pixel (x, y), in drawing coordinates, in the plane
// through a that faces the viewer in the current view; mv receives that
// view's modelview matrix. False where the view is degenerate (an eye point
// on the plane, a zoom run to zero or infinity, a window of no height).
bool pointerplane(const double* a, int x, int y, double* mv, double* p);

} // namespace zc
