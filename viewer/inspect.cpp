// The line on one atom: index, species and body, group, position, speed,
// potential energy and pressure.
#include "inspect.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "auxkit.h"
#include "core.h"
#include "coresource.h"
#include "hud.h"
#include "measure.h"
#include "viewer.h"
#include "viewstate.h"

namespace zc {

namespace {

// The atom under pixel (x, y) that the right button would pick; -1 for none.
int under(int x, int y) {
  // processHits reports through vs.motion and leaves it alone when nothing is hit. So it is set to
  // -1 first to make a miss visible, and put back afterwards so that inspecting does not change
  // which atom is grabbed.
  const int hits = selectat(x, y);
  const int keep = vs.motion;
  vs.motion = -1;
  processHits(hits, vs.selectBuf);
  const int a = vs.motion;
  vs.motion = keep;
  return a;
}

} // namespace

void Inspect() {
  if (!(auxGetModifiers() & AUX_CTRL)) return;
  // Cancels the turning before the pick, so a Ctrl click on empty space does not turn the model
  // either.
  vs.Drag = 0;
  int x, y;
  auxGetMouseLoc(&x, &y);
  const int a = under(x, y);
  if (a < 0) {
    std::fprintf(stderr, "(Inspect: no atom under the pointer.)\n");
    measurepick(-1);
    return;
  }
  const State& s = sim;
  const std::string name = coresource.kindname(coresource.kind(a));
  const double speed =
      std::sqrt(s.Vx[a] * s.Vx[a] + s.Vy[a] * s.Vy[a] + s.Vz[a] * s.Vz[a]) * s.Runit / s.Tunit;
  // Adding 0 turns a -0 into 0, so no "-0.00000" is printed.
  const double e = atomvalue(ColourEnergy, a) + 0.0, pr = atomvalue(ColourStress, a) + 0.0;
  if (!std::isfinite(speed) || !std::isfinite(e) || !std::isfinite(pr) || !std::isfinite(s.X[a]) ||
      !std::isfinite(s.Y[a]) || !std::isfinite(s.Z[a])) {
    std::fprintf(stderr, "(Atom %d: species %d (%s); its numbers are not finite.)\n", a, s.Ispe[a],
                 name.c_str());
    // The atom still joins the selection, even though its numbers cannot be shown.
    measurepick(a);
    return;
  }
  double r[3];
  coresource.position(a, r);
  char group[24] = "";
  // Groups count from 0 inside and from 1 in the text, so Nkvr 0 prints "group 1"; a negative
  // value means no group and leaves the text empty. The atom's own index is printed from 0.
  if (s.Nkvr[a] >= 0) std::snprintf(group, sizeof group, ", group %d", s.Nkvr[a] + 1);
  std::fprintf(stderr,
               "(Atom %d: species %d (%s)%s, at (%.4f, %.4f, %.4f) A, speed %.2f m/s, "
               "Epot %.5f eV, pressure %.4g GPa.)\n",
               a, s.Ispe[a], name.c_str(), group, r[0], r[1], r[2], speed, e, pr);
  measurepick(a);
}

} // namespace zc
