// One frame: drawing coordinates, the frame's simulation step, atoms, bonds,
// cell indicator and axes, and the matrices kept for picking.
#include "glheaders.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "auxkit.h"
#include "bondlines.h"
#include "cardanoi.h"
#include "core.h"
#include "coresource.h"
#include "finite.h"
#include "hud.h"
#include "periodic.h"
#include "primitives.h"
#include "pull.h"
#include "record.h"
#include "spheremesh.h"
#include "viewer.h"
#include "viewopts.h"
#include "viewstate.h"

namespace zc {

// X, Y and Z are all measured in units of the x edge (Runit), so all three
// take that edge; the y and z edges would stretch a cell that is not cubic.
void tographic(int i) {
  State& s = sim;
  s.xx[i] = s.X[i] * s.Celx * vs.TransFacX;
  s.yy[i] = s.Y[i] * s.Celx * vs.TransFacY;
  s.zz[i] = s.Z[i] * s.Celx * vs.TransFacZ;
}

void mdtographic() {
  for (int i = 0; i < sim.Nmole; ++i) tographic(i);
}

namespace {

// The model stays on screen to be looked at; the lost numbers go no further.
void pause_if_lost() {
  if (finite_energies()) return;
  std::fprintf(stderr, "(Energy or temperature not finite at frame step %d: calculation paused.)\n",
               sim.Ns);
  vs.Intcalc = 1;
}

} // namespace

void mdproceed() {
  State& s = sim;
  if (vs.Intcalc) return;
  if (s.Ns > s.Nstep) {
    QuitProgram();
    return; // only with --stay
  }
  if (s.Ns >= 2) {
    cmd3();
    pause_if_lost();
    s.Ns += 1;
    stepdone();
  } else if (s.Ns == 1) {
    cmd2();
    pause_if_lost();
    s.Ns += 1;
    stepdone();
  } else {
    s.Ns += 1;
  }
}

// The shapes' view of the model, taken afresh for every shape: the sphere
// subdivision changes while the view turns.
DrawSettings draw_settings() {
  const State& s = sim;
  DrawSettings ds;
  ds.sphere0 = s.sphere0;
  ds.stress0 = s.stress0;
  ds.spdiv = s.spdiv;
  ds.Celx = s.Celx;
  ds.Cely = s.Cely;
  ds.Celz = s.Celz;
  return ds;
}

namespace {

// The stress ellipsoid of atom a: principal stresses and the rotation whose
// columns are their directions. False, with m untouched, when the tensor has
// no distinct principal axes (or nothing finite): the atom is then a plain
// sphere.
bool ellipsoid(int a, double& s1, double& s2, double& s3, double* m) {
  const State& s = sim;
  if (s.stress0 == 0.0) return false;
  double e[9];
  cardanoi(s.Sxxdisp[a], s.Syydisp[a], s.Szzdisp[a], s.Sxydisp[a], s.Syzdisp[a], s.Szxdisp[a], &s1,
           &s2, &s3, &e[0], &e[1], &e[2], &e[3], &e[4], &e[5], &e[6], &e[7], &e[8]);
  if (!std::isfinite(s1) || !std::isfinite(s2) || !std::isfinite(s3)) return false;
  for (double v : e)
    if (!std::isfinite(v)) return false;
  if (s1 == s2 && s2 == s3) return false;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 3; ++r) m[4 * c + r] = e[3 * c + r];
  // A mirroring frame would turn the ellipsoid's faces inwards, and culling
  // would hide them.
  const double det = m[0] * (m[5] * m[10] - m[9] * m[6]) - m[4] * (m[1] * m[10] - m[9] * m[2]) +
                     m[8] * (m[1] * m[6] - m[5] * m[2]);
  if (det < 0.0)
    for (int c = 0; c < 3; ++c)
      for (int r = 0; r < 3; ++r) m[4 * c + r] = -m[4 * c + r];
  return true;
}

// The atom's principal stresses and frame, as its sphere is drawn.
void atom_frame(int a, double& s1, double& s2, double& s3, double* m) {
  s1 = s2 = s3 = 0.0;
  for (int k = 0; k < 16; ++k) m[k] = k % 5 == 0 ? 1.0 : 0.0;
  if (!vs.STRESS && !ellipsoid(a, s1, s2, s3, m)) s1 = s2 = s3 = 0.0;
}

// The frame's atoms go to the renderer in one batch, placed by the same
// calls as one drawn with DrawObject under the view transform.
SphereRecord atoms[NMAX];
int natoms = 0;

void add_atom(int a, const float* colour, bool moved) {
  if (natoms == NMAX) return;
  const State& s = sim;
  SphereRecord& r = atoms[natoms++];
  double s1, s2, s3;
  atom_frame(a, s1, s2, s3, r.frame);
  const bool stretched = atom_semiaxes(draw_settings(), s1, s2, s3, r.radius);
  r.shifted = moved;
  r.shift[0] = vs.move_x;
  r.shift[1] = vs.move_y;
  r.shift[2] = 0.0f;
  double d[3];
  coresource.drawpos(a, d);
  r.centre[0] = static_cast<float>(d[0]);
  r.centre[1] = static_cast<float>(d[1]);
  r.centre[2] = static_cast<float>(d[2]);
  r.bands = s.spdiv;
  for (int k = 0; k < 4; ++k) r.colour[k] = stretched ? colset4[k] : colour[k];
}

void draw_atoms() {
  MatrixCall view[VIEWCALLS];
  const int calls = view_calls(view);
  draw_spheres(view, calls, atoms, natoms);
  natoms = 0;
}

// A bond across a periodic face is its minimum image, not a line through the cell.
void bond(int i, int j, const double* xx, const double* yy, const double* zz) {
  double a[6], b[6];
  if (!bondhalves(i, j, a, b)) {
    bondline(xx[i], yy[i], zz[i], xx[j], yy[j], zz[j]);
    return;
  }
  bondline(a[0], a[1], a[2], a[3], a[4], a[5]);
  bondline(b[0], b[1], b[2], b[3], b[4], b[5]);
}

// Each bond is drawn under the view transform applied and undone once more
// than for the bond before. When undoing it gives back the matrix bit for bit
// (no rotation, unit zoom), every bond is drawn under one and the same matrix,
// so they all go in one batch.
void draw_bonds() {
  const State& s = sim;
  const int* Il = s.Il;
  const int* Jl = s.Jl;
  const double* xx = s.xx;
  const double* yy = s.yy;
  const double* zz = s.zz;
  glPushMatrix();
  GLfloat before[16], after[16];
  glGetFloatv(GL_MODELVIEW_MATRIX, before);
  glPushMatrix();
  spincontrol(0);
  spincontrol(1);
  glGetFloatv(GL_MODELVIEW_MATRIX, after);
  glPopMatrix();
  const bool fixed = std::memcmp(before, after, sizeof before) == 0;
  bondlines_begin(vs.colset1);
  if (fixed) {
    spincontrol(0);
    bondrun_begin();
    for (int k = 0; k < s.Km; ++k) bond(Il[k], Jl[k], xx, yy, zz);
    bondrun_end();
  } else {
    for (int k = 0; k < s.Km; ++k) {
      spincontrol(0);
      bondrun_begin();
      bond(Il[k], Jl[k], xx, yy, zz);
      bondrun_end();
      spincontrol(1);
    }
  }
  bondlines_end();
  glPopMatrix();
}

} // namespace

void DrawObject(int mode, int a, const float* colour) {
  const State& s = sim;
  double s1, s2, s3, m[16];
  atom_frame(a, s1, s2, s3, m);
  if (mode == GL_SELECT) glLoadName(static_cast<GLuint>(a));
  glColor4fv(colour);
  glPushMatrix();
  glTranslatef(static_cast<float>(s.xx[a]), static_cast<float>(s.yy[a]),
               static_cast<float>(s.zz[a]));
  glMultMatrixd(m);
  DrawSettings ds = draw_settings();
  ds.visible_only = mode == GL_RENDER;
  CuSphere(ds, s1, s2, s3);
  glPopMatrix();
}

void GetViewInfo() {
  glPushMatrix();
  spincontrol(0);
  glGetIntegerv(GL_VIEWPORT, vs.view);
  glGetDoublev(GL_MODELVIEW_MATRIX, vs.mvmatrix);
  glGetDoublev(GL_PROJECTION_MATRIX, vs.projmatrix);
  spincontrol(1);
  glPopMatrix();
}

void ModelDraw() {
  const State& s = sim;
  // Whatever ran between frames, the view transform goes on the model-view
  // matrix, so the light stays fixed to the viewer.
  glMatrixMode(GL_MODELVIEW);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  mdtographic();

  glPushMatrix();
  spincontrol(0);
  coordaxis();
  glPopMatrix();

  // In the corner of the volume shown.
  float v[4];
  shownvolume(v);
  const float tx = (v[0] + v[1]) / 2 + (1 - vs.bound_box) * (v[1] - v[0]) / 2;
  const float ty = (v[2] + v[3]) / 2 - (1 - vs.bound_box) * (v[3] - v[2]) / 2;
  const DrawSettings ds = draw_settings();
  glPushMatrix();
  glTranslatef(tx, ty, 0.0f);
  spincontrol(0);
  if (vs.scale > 1.0) {
    boundbox(ds, vs.bound_box, vs.scale * vs.scale, vs.whitecolor);
    boundbox(ds, vs.bound_box, vs.scale, vs.yellowcolor);
  } else {
    boundbox(ds, vs.bound_box, vs.scale, vs.whitecolor);
    boundbox(ds, vs.bound_box, 1.0, vs.yellowcolor);
  }
  glPopMatrix();

  mdproceed();
  paintatoms();
  const int* Ishow = s.Ishow;
  if (vs.motion == -1) {
    for (int i = 0; i < s.Nshow; ++i) add_atom(Ishow[i], atomcolour(Ishow[i]), false);
    draw_atoms();
    draw_bonds();
  } else if (vs.SIGN == 0) {
    PickedMove();
    for (int i = 0; i < s.Nshow; ++i) {
      const int a = Ishow[i];
      if (a == vs.motion)
        add_atom(a, vs.colset0, true);
      else
        add_atom(a, atomcolour(a), false);
    }
    draw_atoms();
    draw_bonds();
  } else {
    PickedMove();
    const int g = s.Nkvr[vs.motion];
    for (int i = 0; i < s.Nshow; ++i) {
      const int a = Ishow[i];
      if (s.Nkvr[a] == g && g >= 0)
        add_atom(a, vs.colset0, true);
      else
        add_atom(a, atomcolour(a), false);
    }
    draw_atoms();
  }

  drawperiodic();
  drawtether();
  hudframe();
  glFlush();
  auxSwapBuffers();
  GetViewInfo();
}

} // namespace zc
