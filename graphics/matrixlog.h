// Model-view calls that are also written down while spheres are deferred: GL
// keeps how a matrix was made (its kind, which picks how its inverse, and so
// the normals, are computed), not only its floats, so a deferred sphere is put
// in place by the same calls, replayed from the same matrix.
#pragma once

namespace zc {

struct MatrixOp {
  enum Kind { Translate, Rotate, Scale, Multiply } kind;
  float f[4];
  double m[16];
};

// The most calls a recorded path holds; a longer path is not recorded.
inline constexpr int MATRIXLOG_MAXOPS = 8;

void logged_push();
void logged_pop();
void logged_translatef(float x, float y, float z);
void logged_rotatef(float angle, float x, float y, float z);
void logged_scalef(float x, float y, float z);
void logged_multd(const double* m);

// Starts writing down the calls made since the current matrix, on a copy of
// it pushed here; stopping pops that copy, and the logged pushes and pops in
// between must match.
void matrixlog_record(bool on);
// Takes the model-view stack back to the copy pushed when recording began, as
// it was then; matrixlog_restore rebuilds what was taken away, by the same
// calls. False when the calls are not known.
bool matrixlog_unwind();
void matrixlog_restore();
// Copies the calls that made the current matrix from the one current when
// recording began; -1 when they are not known or more than cap.
int matrixlog_path(MatrixOp* out, int cap);
// Applies the calls to the current matrix.
void matrixlog_replay(const MatrixOp* ops, int n);

} // namespace zc
