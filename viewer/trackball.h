// Trackball rotation: while on, the left button turns the model by the
// pointer's motion (it follows the pointer and stops when the pointer
// stops), about an axis in the screen plane, as in most molecule viewers.
// The turn is kept as one rotation in front of the view transform.
#pragma once

namespace zc {

struct Trackball {
  bool on = false;   // the left button turns by the trackball
  bool used = false; // the rotation is not the identity
  double R[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; // column-major
  int lastx = 0, lasty = 0; // pointer at the previous frame, pixels
};

extern Trackball tb;

// Key: the left button's trackball on and off.
void TrackballToggle();
// Left button press at pixel (x, y).
void trackballpress(int x, int y);
// The rotation branch while on: true when it took the frame's pointer.
bool trackballframe();
// Back to no rotation (the reset key).
void trackballreset();
// The rotation (inverse 0) or its inverse onto the current matrix, through
// the matrix log; nothing while unused.
void trackballapply(int inverse);

} // namespace zc
