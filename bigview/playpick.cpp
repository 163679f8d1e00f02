// Picking in the player: the ray under the pointer, from the last frame's
// matrices, against the atoms' spheres through the grid.
#include <GL/gl.h>
#include <GL/glu.h>

#include <cstdio>

#include "auxkit.h"
#include "playstate.h"
#include "printable.h"

namespace zc::big {

void PlayPick() {
  int x, y;
  auxGetMouseLoc(&x, &y);
  prepare();
  gridnow();
  const double wx = x + 0.5, wy = ps.view[3] - y - 0.5;
  double n[3], f[3];
  gluUnProject(wx, wy, 0.0, ps.mv, ps.proj, ps.view, &n[0], &n[1], &n[2]);
  gluUnProject(wx, wy, 1.0, ps.mv, ps.proj, ps.view, &f[0], &f[1], &f[2]);
  const double d[3] = {f[0] - n[0], f[1] - n[1], f[2] - n[2]};
  const long long a = ps.grid.pick(n, d);
  const frames::Frame& fr = *ps.drawn;
  ps.picked = a;
  ps.stale = true;
  if (a < 0) {
    std::fprintf(stderr, "(No atom under the pointer.)\n");
    return;
  }
  // The grid is of the frame drawn, which prepare made the frame on screen.
  const BigSource& src = *ps.source;
  const std::string name = printable(src.kindname(src.kind(a)).c_str());
  const long long id = fr.id.empty() ? a + 1 : fr.id[a];
  double r[3];
  src.position(a, r);
  std::fprintf(stderr, "(Atom %lld, id %lld, %s, at %.4f %.4f %.4f A in frame %lld.)\n", a, id,
               name.c_str(), r[0], r[1], r[2], src.index());
}

} // namespace zc::big
