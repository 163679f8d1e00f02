// The wheel zoom and the fit key: the view volume and zoom that show every drawn atom.
#include "fitview.h"

#include "glheaders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core.h"
#include "coresource.h"
#include "hud.h"
#include "viewer.h"
#include "viewopts.h"
#include "viewstate.h"

namespace zc {

namespace {

// Share of the view volume the atoms may fill, so the outer spheres are whole
// and away from the edge.
constexpr double kFill = 0.9;
// A lone atom or a tiny cluster is not blown up beyond this width (drawing
// units; the default view spans 40).
constexpr double kMinExtent = 8.0;

} // namespace

void WheelZoom(int notches) {
  if (vo.wheelpointer) {
    zoomtopointer(notches);
    return;
  }
  for (; notches > 0; --notches) ScaleUp();
  for (; notches < 0; ++notches) ScaleDown();
}

void FitView() {
  const State& s = sim;
  if (s.Nshow <= 0) {
    std::fprintf(stderr, "(Fit view: no atoms shown.)\n");
    return;
  }
  mdtographic();
  // The rotation alone (scale 1), as spincontrol applies it.
  double r[16];
  const float keep = vs.scale;
  vs.scale = 1.0f;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  spincontrol(0);
  glGetDoublev(GL_MODELVIEW_MATRIX, r);
  glPopMatrix();
  vs.scale = keep;

  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (int i = 0; i < s.Nshow; ++i) {
    const int a = s.Ishow[i];
    double p[3];
    coresource.drawpos(a, p);
    for (int k = 0; k < 3; ++k) {
      const double e = r[k] * p[0] + r[4 + k] * p[1] + r[8 + k] * p[2];
      lo[k] = std::min(lo[k], e);
      hi[k] = std::max(hi[k], e);
    }
  }
  const double rad = s.sphere0;
  double ext = std::max(hi[0] - lo[0], hi[1] - lo[1]) + 2 * rad;
  if (!std::isfinite(ext)) {
    std::fprintf(stderr, "(Fit view: the atoms have no finite position.)\n");
    return;
  }
  ext = std::max(ext, kMinExtent);
  // Into the part of the window the information layer leaves free.
  float v[4], free[4];
  shownvolume(v);
  hudfree(free);
  const double sw = v[1] - v[0], sh = v[3] - v[2];
  const double fx = (free[2] - free[0]) / vs.xsize, fy = (free[3] - free[1]) / vs.ysize;
  const double mx = 0.5 - (free[0] + free[2]) / 2 / vs.xsize;
  const double my = (free[1] + free[3]) / 2 / vs.ysize - 0.5;
  const double wx = vs.panx2 - vs.panx1, wy = vs.pany2 - vs.pany1;
  const double sc = kFill * std::min(sw * fx, sh * fy) / ext;
  vs.scale = static_cast<float>(std::clamp(sc, SCALEMIN, SCALEMAX));
  // The volume's centre is off the atoms' by as much as the free part's is
  // off the window's.
  const double cx = vs.scale * (lo[0] + hi[0]) / 2 + mx * sw;
  const double cy = vs.scale * (lo[1] + hi[1]) / 2 + my * sh;
  const double cz = vs.scale * (lo[2] + hi[2]) / 2;
  const double depth =
      std::max<double>(vs.panz2 - vs.panz1, vs.scale * (hi[2] - lo[2] + 2 * rad) * 1.1);
  vs.panx1 = static_cast<float>(cx - wx / 2);
  vs.panx2 = static_cast<float>(cx + wx / 2);
  vs.pany1 = static_cast<float>(cy - wy / 2);
  vs.pany2 = static_cast<float>(cy + wy / 2);
  // The orthographic volume sees eye depths from -far to -near.
  vs.panz1 = static_cast<float>(-cz - depth / 2);
  vs.panz2 = static_cast<float>(-cz + depth / 2);
  Ortho();
  std::fprintf(stderr, "(Fit view: %d atoms, scale=%10.3e)\n", s.Nshow, vs.scale);
}

} // namespace zc
