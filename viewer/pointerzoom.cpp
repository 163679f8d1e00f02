// The wheel's zoom towards the point under the pointer.
#include "viewopts.h"

#include "auxkit.h"
#include "viewer.h"
#include "viewstate.h"

namespace zc {

void zoomtopointer(int notches) {
  int x, y;
  auxGetMouseLoc(&x, &y);
  for (; notches != 0; notches += notches > 0 ? -1 : 1) {
    // The pointer in eye space, where the zoom scales about the origin.
    float v[4];
    shownvolume(v);
    const double ux = v[0] + (x + 0.5) / vs.xsize * (v[1] - v[0]);
    const double uy = v[3] - (y + 0.5) / vs.ysize * (v[3] - v[2]);
    const float before = vs.scale;
    if (notches > 0)
      ScaleUp();
    else
      ScaleDown();
    if (vs.O_P != 0 || vs.scale == before) continue;
    const double grow = static_cast<double>(vs.scale) / before - 1.0;
    vs.panx1 = static_cast<float>(vs.panx1 + grow * ux);
    vs.panx2 = static_cast<float>(vs.panx2 + grow * ux);
    vs.pany1 = static_cast<float>(vs.pany1 + grow * uy);
    vs.pany2 = static_cast<float>(vs.pany2 + grow * uy);
  }
  if (vs.O_P == 0) Ortho();
}

} // namespace zc
