// The held atoms' marks: a ring around each, and what holds them.
#include "held.h"

#include <cstdio>

#include "auxkit.h"
#include "core.h"
#include "coresource.h"
#include "glheaders.h"
#include "hud.h"
#include "huddraw.h"
#include "runstate.h"
#include "viewstate.h"

namespace zc {

namespace {

constexpr float kHeld[3] = {0.0f, 1.0f, 1.0f};

struct Mark {
  float x, y;
};
// Window pixels with y running down, refilled by placeheld and read by drawheld later in the same
// frame.
Mark marks[NMAX];
int nmarks = 0;

// Indexes Nkvr with vs.motion, so call it only once holding() has checked that range. A negative
// group number belongs to no group, so then only the grabbed atom counts.
bool held(int a) {
  const State& s = sim;
  if (a == vs.motion) return true;
  return vs.SIGN != 0 && s.Nkvr[vs.motion] >= 0 && s.Nkvr[a] == s.Nkvr[vs.motion];
}

} // namespace

bool holding() { return hud.held && vs.motion >= 0 && vs.motion < sim.Nmole; }

void placeheld() {
  nmarks = 0;
  if (!holding()) return;
  double mv[16], pr[16];
  int vp[4];
  // Dragged atoms are drawn moved by this frame's displacement.
  picturematrices(mv, pr, vp, vs.move_x, vs.move_y);
  const State& s = sim;
  for (int i = 0; i < s.Nshow; ++i) {
    const int a = s.Ishow[i];
    double d[3], o[3];
    coresource.drawpos(a, d);
    // The depth test is written negated so that a NaN depth also skips the atom.
    if (!held(a) || gluProject(d[0], d[1], d[2], mv, pr, vp, &o[0], &o[1], &o[2]) != GL_TRUE ||
        !(o[2] >= 0.0 && o[2] <= 1.0))
      continue;
    // OpenGL measures y from the bottom: in a window 600 high, 450 becomes 150 from the top.
    marks[nmarks++] = {static_cast<float>(o[0]), static_cast<float>(vs.ysize - o[1])};
  }
}

void drawheld() {
  for (int k = 0; k < nmarks; ++k) {
    const Mark& m = marks[k];
    // Two nested one-step outlines about the same centre make the mark thicker.
    overlay::outline(m.x - 14, m.y - 14, 28, 28, kHeld);
    overlay::outline(m.x - 15, m.y - 15, 30, 30, kHeld);
  }
  if (nmarks)
    overlay::text(marks[0].x + 17, marks[0].y + 14, AUX_FONT_SMALL, kHeld,
                  rs.pull ? "spring" : "drag");
}

} // namespace zc
