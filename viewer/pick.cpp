// Grabbing an atom with the right button and pulling it, alone or with its
// group, through the cell.
#include "glheaders.h"

#include <cmath>

#include "auxkit.h"
#include "core.h"
#include "coresource.h"
#include "runstate.h"
#include "viewer.h"
#include "viewopts.h"
#include "viewstate.h"

namespace zc {

namespace {

// Pointer in view units: 40 across the drawing area, y up.
void viewunits(float& xv, float& yv) {
  int x, y;
  auxGetMouseLoc(&x, &y);
  float across, up;
  viewunitspan(across, up);
  xv = 40.0f * static_cast<float>(x) / across;
  yv = -40.0f * static_cast<float>(y) / up;
}

// The translation by (tx, ty, 0) in window-aligned space, carried back into
// model space through the inverse view transform.
void dragmatrix(float tx, float ty, float* m) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  spincontrol(1);
  glTranslatef(tx, ty, 0.0f);
  spincontrol(0);
  glGetFloatv(GL_MODELVIEW_MATRIX, m);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
}

// An atom of no group moves alone, in group mode too.
void apply(const float* m) {
  const State& s = sim;
  const int g = s.Nkvr[vs.motion];
  if (vs.SIGN == 0 || g < 0) {
    FeedBack(vs.motion, m);
    return;
  }
  const int* members = s.Nkv + g * NGMEM;
  for (int j = 0; j < s.Kvmax[g]; ++j) FeedBack(members[j], m);
}

} // namespace

void Single() { vs.SIGN = 0; }

void Mix() { vs.SIGN = 1; }

void MoveOn() {
  float xv, yv;
  viewunits(xv, yv);
  vs.first_x = vs.first0_x = xv;
  vs.first_y = vs.first0_y = yv;
  vs.diff_x = vs.diff_y = 0.0f;
  vs.Move = 1;
  rs.dropped = 0;
}

// The last drag frame has already put the atom where the pointer left it.
void MoveOff() {
  Ortho();
  vs.move_x = vs.move_y = 0.0f;
  vs.Move = 0;
  vs.motion = -1;
}

int selectat(int x, int y) {
  const State& s = sim;
  GLint viewport[4];
  glGetIntegerv(GL_VIEWPORT, viewport);

  glSelectBuffer(SELECTBUFSIZE, vs.selectBuf);
  glRenderMode(GL_SELECT);
  glInitNames();
  glPushName(~0u);

  // The pick region in front of the same projection and eye as the picture.
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  gluPickMatrix(x - vs.Picklength / 2, (viewport[3] - y) + vs.Picklength / 2, vs.Picklength,
                vs.Picklength, viewport);
  viewvolume();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  spincontrol(0);
  for (int i = 0; i < s.Nshow; ++i) DrawObject(GL_SELECT, s.Ishow[i], vs.colset0);
  glPopMatrix();
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glFlush();
  return glRenderMode(GL_RENDER);
}

// Its hits are used only while nothing is picked or while the pointer stands
// at the press position; every pass costs a full drawing of the atoms (and
// Mesa's selection path keeps memory from each).
void selectpass() {
  if (vs.diff_x != 0.0f || vs.diff_y != 0.0f) return;
  int x, y;
  auxGetMouseLoc(&x, &y);
  const int hits = selectat(x, y);
  processHits(hits, vs.selectBuf);
}

// Of all atoms under the pointer, the one nearest to the viewer.
void processHits(int hits, const unsigned int* buffer) {
  if (hits <= 0) return;
  const unsigned int* p = buffer;
  bool found = false;
  double nearest = 0.0;
  for (int h = 0; h < hits; ++h) {
    const unsigned int names = *p++;
    p += 2; // the depths of the record are not used
    for (unsigned int k = 0; k < names; ++k) {
      const unsigned int n = *p++;
      if (n >= static_cast<unsigned long long>(coresource.atoms())) continue; // the empty name
      double d[3];
      coresource.drawpos(n, d);
      gluProject(d[0], d[1], d[2], vs.mvmatrix, vs.projmatrix, vs.view, &vs.wx, &vs.wy, &vs.wz);
      if (!found || vs.wz < nearest) {
        vs.motion = static_cast<int>(n);
        nearest = vs.wz;
        found = true;
      }
    }
  }
}

void ModelMove() {
  const State& s = sim;
  float xv, yv;
  viewunits(xv, yv);
  vs.diff_x = xv - vs.first0_x;
  vs.diff_y = yv - vs.first0_y;
  const double dX = (xv - vs.first_x) / (s.Celx * vs.TransFacX);
  // Cell units are x-edge units on every axis.
  const double dY = (yv - vs.first_y) / (s.Celx * vs.TransFacY);
  // At most 5e-12 m per integration step: faster pointer motion is dropped.
  const float limit = 5e-12f * s.Gstep;
  const double lx = s.Celx * dX;
  const double ly = s.Celx * dY;
  const double l2 = lx * lx + ly * ly, lim2 = static_cast<double>(limit) * limit;
  if (l2 <= lim2) {
    vs.move_x = static_cast<float>(dX);
    vs.move_y = static_cast<float>(dY);
  } else if (FRAMECAPS[rs.cap] != 0) {
    // Under a cap the pointer is followed between frames too: a move too
    // fast is cut to the limit and the rest waits for the next one.
    const double f = std::sqrt(lim2 / l2);
    vs.move_x = static_cast<float>(dX * f);
    vs.move_y = static_cast<float>(dY * f);
    xv = vs.first_x + static_cast<float>((xv - vs.first_x) * f);
    yv = vs.first_y + static_cast<float>((yv - vs.first_y) * f);
  } else {
    vs.move_x = vs.move_y = 0.0f;
    ++rs.dropped;
  }
  float m[16];
  dragmatrix(vs.move_x, vs.move_y, m);
  apply(m);
  vs.first_x = xv;
  vs.first_y = yv;
  Ortho();
}

void FeedBack(int atom, const float* m) {
  State& s = sim;
  // Extended precision on purpose: the float matrix times the double position
  // is summed in long double and rounded once, on the store.
  const long double x = s.X[atom], y = s.Y[atom], z = s.Z[atom];
  s.X[atom] = static_cast<double>(m[0] * x + m[4] * y + m[8] * z + m[12]);
  s.Y[atom] = static_cast<double>(m[1] * x + m[5] * y + m[9] * z + m[13]);
  s.Z[atom] = static_cast<double>(m[2] * x + m[6] * y + m[10] * z + m[14]);
}

} // namespace zc
