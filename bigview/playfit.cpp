// The player's view fit: the model's bounding sphere about the drawing
// origin fills the default view volume, whatever the rotation.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "playstate.h"
#include "viewer.h"
#include "viewstate.h"

namespace zc::big {

namespace {

constexpr double kFill = 0.9;
constexpr double kHalf = 20.0; // the view volume's half width, drawing units

} // namespace

void fitplay(bool quiet) {
  const frames::Frame& f = *ps.shown;
  double r2 = 0, rad = 0;
  for (long long a = 0; a < f.n; ++a) {
    double d[3];
    drawpos(f, a, d);
    r2 = std::max(r2, d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  }
  double c[8][3];
  if (cellcorners(c))
    for (int v = 0; v < 8; ++v)
      r2 = std::max(r2, c[v][0] * c[v][0] + c[v][1] * c[v][1] + c[v][2] * c[v][2]);
  for (const KindStyle& s : ps.styles) rad = std::max<double>(rad, s.radius * DRAWUNITS);
  if (ps.styles.empty()) rad = 1.0;
  const double r = std::sqrt(r2) + rad;
  vs.scale = static_cast<float>(std::clamp(kFill * kHalf / r, SCALEMIN, SCALEMAX));
  vs.panx1 = vs.pany1 = vs.panz1 = static_cast<float>(-kHalf);
  vs.panx2 = vs.pany2 = vs.panz2 = static_cast<float>(kHalf);
  ReshapeWindow(vs.xsize, vs.ysize);
  if (!quiet) std::fprintf(stderr, "(Fit view: %lld atoms, scale=%10.3e)\n", f.n, vs.scale);
}

} // namespace zc::big
