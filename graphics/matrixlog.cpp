/*
 * Passes matrix calls on to OpenGL and, while recording is on, keeps them in a fixed list, so that
 * the path to the current matrix can be copied out, undone or replayed. A push marks the list's
 * length and a pop cuts the list back to it, which leaves just the operations behind the current
 * matrix. Overflow, or a pop below the start, clears known, and path and unwind then refuse until
 * matrixlog_record starts afresh.
 */
#include "matrixlog.h"

#ifdef _WIN32
#include <windows.h>
#endif
#include <GL/gl.h>

namespace zc {

namespace {

constexpr int kMaxLog = 64;
constexpr int kMaxDepth = 16;

struct Log {
  bool on = false;
  bool known = false; // false once the path left what the log can hold
  MatrixOp op[kMaxLog];
  int n = 0;
  int mark[kMaxDepth]; // n at each push
  int depth = 0;
} rec;

void add(const MatrixOp& o) {
  if (!rec.on) return;
  if (rec.n == kMaxLog) {
    rec.known = false;
    return;
  }
  rec.op[rec.n++] = o;
}

} // namespace

void logged_push() {
  glPushMatrix();
  if (!rec.on) return;
  if (rec.depth == kMaxDepth) {
    rec.known = false;
    return;
  }
  rec.mark[rec.depth++] = rec.n;
}

void logged_pop() {
  glPopMatrix();
  if (!rec.on) return;
  if (rec.depth == 0) {
    rec.known = false; // below where recording began
    return;
  }
  rec.n = rec.mark[--rec.depth];
}

void logged_translatef(float x, float y, float z) {
  glTranslatef(x, y, z);
  add({MatrixOp::Translate, {x, y, z, 0}, {}});
}

void logged_rotatef(float angle, float x, float y, float z) {
  glRotatef(angle, x, y, z);
  add({MatrixOp::Rotate, {angle, x, y, z}, {}});
}

void logged_scalef(float x, float y, float z) {
  glScalef(x, y, z);
  add({MatrixOp::Scale, {x, y, z, 0}, {}});
}

void logged_multd(const double* m) {
  glMultMatrixd(m);
  if (!rec.on) return;
  MatrixOp o{MatrixOp::Multiply, {}, {}};
  for (int k = 0; k < 16; ++k) o.m[k] = m[k];
  add(o);
}

void matrixlog_record(bool on) {
  // The extra push keeps the starting matrix for matrixlog_unwind; it is made or taken back only
  // when the state changes.
  if (on != rec.on) {
    if (on)
      glPushMatrix();
    else
      glPopMatrix();
  }
  rec.on = on;
  rec.known = true;
  rec.n = 0;
  rec.depth = 0;
}

bool matrixlog_unwind() {
  if (!rec.on || !rec.known) return false;
  // One pop for each logged push and one for the push made by matrixlog_record. The log is left as
  // it was, for matrixlog_restore.
  for (int d = 0; d <= rec.depth; ++d) glPopMatrix();
  glPushMatrix();
  return true;
}

void matrixlog_restore() {
  // Rebuilds the stack level by level: with n = 5 and marks 2 and 4, it replays operations 0 and
  // 1, pushes, replays 2 and 3, pushes, and replays 4.
  matrixlog_replay(rec.op, rec.depth > 0 ? rec.mark[0] : rec.n);
  for (int d = 0; d < rec.depth; ++d) {
    glPushMatrix();
    const int end = d + 1 < rec.depth ? rec.mark[d + 1] : rec.n;
    matrixlog_replay(rec.op + rec.mark[d], end - rec.mark[d]);
  }
}

int matrixlog_path(MatrixOp* out, int cap) {
  // An empty path returns 0, so failure needs -1.
  if (!rec.on || !rec.known || rec.n > cap) return -1;
  for (int k = 0; k < rec.n; ++k) out[k] = rec.op[k];
  return rec.n;
}

// Calls OpenGL directly, so a replay does not add to the log.
void matrixlog_replay(const MatrixOp* ops, int n) {
  for (int k = 0; k < n; ++k) {
    const MatrixOp& o = ops[k];
    switch (o.kind) {
    case MatrixOp::Translate: glTranslatef(o.f[0], o.f[1], o.f[2]); break;
    case MatrixOp::Rotate: glRotatef(o.f[0], o.f[1], o.f[2], o.f[3]); break;
    case MatrixOp::Scale: glScalef(o.f[0], o.f[1], o.f[2]); break;
    case MatrixOp::Multiply: glMultMatrixd(o.m); break;
    }
  }
}

} // namespace zc
