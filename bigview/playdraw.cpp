// One frame of the player: the atoms as impostors, the cell, the bonds, and
// over them the status line, the legend and the key table.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "auxkit.h"
#include "hud.h"
#include "huddraw.h"
#include "parallel.h"
#include "playstate.h"
#include "printable.h"
#include "viewer.h"
#include "viewstate.h"

namespace zc::big {

namespace {

using frames::Frame;

const float kGrey[4] = {0.4f, 0.4f, 0.4f, 1.0f};
const float kText[3] = {0.95f, 0.95f, 0.95f};
const float kBack[3] = {0.0f, 0.0f, 0.0f};
const float kCell[3] = {0.7f, 0.7f, 0.7f};
const float kBond[3] = {0.75f, 0.75f, 0.75f};

constexpr int kMargin = 6;
constexpr int kRampStops = 32;

// Clamps to 0..1 and adds 0.5 so that the cast, which truncates, rounds to nearest: 0.5 gives
// 127.5 + 0.5 = 128.
std::uint8_t byte(float c) {
  return static_cast<std::uint8_t>(std::clamp(c, 0.0f, 1.0f) * 255.0f + 0.5f);
}

// Appends styles only for kinds that have none yet, so existing entries keep their index. prepare
// runs it first because it indexes ps.styles by each atom's kind.
void restyle() {
  const auto kinds = ps.traj->kinds();
  for (std::size_t k = ps.styles.size(); k < kinds.size(); ++k)
    ps.styles.push_back(kindstyle(kinds[k], static_cast<int>(k)));
}

void cell() {
  double c[8][3];
  if (!cellcorners(c)) return;
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
  glDisable(GL_LIGHTING);
  glColor3fv(kCell);
  glBegin(GL_LINES);
  for (int v = 0; v < 8; ++v)
    for (int b = 1; b < 8; b <<= 1)
      if (!(v & b)) {
        glVertex3dv(c[v]);
        glVertex3dv(c[v | b]);
      }
  glEnd();
  glPopAttrib();
}

void bonds() {
  if (!ps.bonds) return;
  // The pair search is repeated only when prepare has made new data, and only while bonds are
  // shown. Switching them on later finds ps.bonded behind ps.serial and searches then. gridnow
  // comes first so that the pairs index the atoms now in ps.xyzr.
  if (ps.bonded != ps.serial) {
    gridnow();
    const int nk = static_cast<int>(ps.styles.size());
    std::vector<float> reach(static_cast<std::size_t>(nk) * nk);
    for (int i = 0; i < nk; ++i)
      for (int j = 0; j < nk; ++j)
        reach[i * nk + j] = static_cast<float>(1.2 * (ps.styles[i].bond + ps.styles[j].bond) *
                                               DRAWUNITS);
    ps.grid.bonds(ps.drawn->kind.data(), reach.data(), nk, ps.pairs);
    ps.bonded = ps.serial;
  }
  if (ps.pairs.empty()) return;
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT);
  glPushClientAttrib(GL_CLIENT_VERTEX_ARRAY_BIT);
  glDisable(GL_LIGHTING);
  glColor3fv(kBond);
  glEnableClientState(GL_VERTEX_ARRAY);
  // The stride of four floats steps over the radius stored after each position, so the lines share
  // the spheres' array.
  glVertexPointer(3, GL_FLOAT, 4 * sizeof(float), ps.xyzr.data());
  glDrawElements(GL_LINES, static_cast<GLsizei>(ps.pairs.size()), GL_UNSIGNED_INT,
                 ps.pairs.data());
  glPopClientAttrib();
  glPopAttrib();
}

void measurefps() {
  const double now =
      std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
  if (ps.fps_since < 0) ps.fps_since = now;
  ++ps.fps_frames;
  // The rate is averaged over at least half a second to keep the figure readable: 30 frames in 0.6
  // s show as 50.
  if (now - ps.fps_since >= 0.5) {
    ps.fps = ps.fps_frames / (now - ps.fps_since);
    ps.fps_frames = 0;
    ps.fps_since = now;
  }
}

void overlays(int w, int h) {
  if (!(ps.status || ps.legend || ps.help)) return;
  overlay::begin(w, h);
  const int lh = auxTextHeight(AUX_FONT_FIXED);
  float top = kMargin;
  if (ps.status) {
    char lines[2][160];
    ps.source->statuslines(lines);
    std::memcpy(ps.statusshown, lines, sizeof lines);
    overlay::rect(0, 0, static_cast<float>(w), 2.0f * lh + 2 * kMargin, kBack, 0.6f);
    for (int k = 0; k < 2; ++k)
      overlay::text(kMargin, top + (k + 1) * lh - 3, AUX_FONT_FIXED, kText, lines[k]);
    // Moves the legend below the status band; without the band it starts at the margin.
    top += 2.0f * lh + 2 * kMargin;
  }
  if (ps.legend) {
    const int sw = 12;
    if (ps.colouring > 0 && !ps.drawn->value.empty()) {
      // A colour bar with its ends, at the right.
      float ramp[kRampStops][4];
      for (int k = 0; k < kRampStops; ++k)
        scalecolour(ColourEnergy, static_cast<double>(k) / (kRampStops - 1), ramp[k]);
      const float barh = std::min(200.0f, h - top - 3.0f * lh - kMargin);
      const float x = w - kMargin - 90.0f;
      char lo[32], hi[32];
      std::snprintf(hi, sizeof hi, "%.4g", ps.hi);
      std::snprintf(lo, sizeof lo, "%.4g", ps.lo);
      const std::string name = printable(ps.traj->quantities()[ps.colouring - 1].c_str());
      overlay::text(x, top + lh, AUX_FONT_FIXED, kText, name.c_str());
      overlay::ramp(x, top + lh + 4, 16, barh, ramp, kRampStops);
      overlay::outline(x, top + lh + 4, 16, barh, kText);
      overlay::text(x + 22, top + 2 * lh, AUX_FONT_FIXED, kText, hi);
      overlay::text(x + 22, top + lh + 4 + barh, AUX_FONT_FIXED, kText, lo);
    } else {
      const auto kinds = ps.traj->kinds();
      const int rows = std::min<int>(static_cast<int>(kinds.size()), 16);
      float y = top;
      for (int k = 0; k < rows && k < static_cast<int>(ps.styles.size()); ++k) {
        char label[48];
        // The type number is added only where the name doesn't already say it: type 2 named "O"
        // reads "O (type 2)", but named "2" just "2".
        if (kinds[k].type > 0 && kinds[k].name != std::to_string(kinds[k].type))
          std::snprintf(label, sizeof label, "%s (type %d)", printable(kinds[k].name.c_str()).c_str(),
                        kinds[k].type);
        else
          std::snprintf(label, sizeof label, "%s", printable(kinds[k].name.c_str()).c_str());
        const float x = w - kMargin - 130.0f;
        overlay::rect(x, y + 2, sw, sw, ps.styles[k].rgba, 1.0f);
        overlay::text(x + sw + 6, y + lh - 2, AUX_FONT_FIXED, kText, label);
        y += lh + 2;
      }
    }
  }
  if (ps.help) {
    const char *in, *eff;
    int rows = 0;
    // keyrows returns the index to go on from, or -1 past the end, so k has no increment of its
    // own. This first pass only counts, because the box is placed upwards from the window's bottom
    // edge.
    for (int k = 0; (k = ps.source->keyrows(&in, &eff, k)) >= 0;) ++rows;
    float y = h - kMargin - (rows + 3) * lh;
    overlay::rect(kMargin, y - lh, w - 2.0f * kMargin, (rows + 4.0f) * lh, kBack, 0.75f);
    char line[160];
    for (int k = 0; (k = ps.source->keyrows(&in, &eff, k)) >= 0; y += lh) {
      std::snprintf(line, sizeof line, "%-8s %s", in, eff);
      overlay::text(2 * kMargin, y, AUX_FONT_FIXED, kText, line);
    }
    const char* mouse[2] = {"left button: turn   wheel: zoom   right button: pick an atom",
                            "Escape: quit"};
    for (const char* m : mouse) {
      overlay::text(2 * kMargin, y, AUX_FONT_FIXED, kText, m);
      y += lh;
    }
  }
  overlay::end();
}

} // namespace

bool cellcorners(double (*c)[3]) {
  double o[3], e[3][3];
  bool periodic[3];
  if (!ps.source->cell(o, e, periodic)) return false;
  for (int v = 0; v < 8; ++v)
    for (int k = 0; k < 3; ++k)
      c[v][k] = (o[k] + (v & 1 ? e[0][k] : 0) + (v & 2 ? e[1][k] : 0) + (v & 4 ? e[2][k] : 0) -
                 ps.centre[k]) *
                DRAWUNITS;
  return true;
}

void drawpos(const Frame& f, long long a, double* d) {
  for (int k = 0; k < 3; ++k) d[k] = (f.pos[3 * a + k] - ps.centre[k]) * DRAWUNITS;
}

void prepare() {
  // Comparing pointers is enough to tell frames apart: ps.drawn keeps its frame alive, so a new
  // one can't reuse the address.
  if (ps.drawn == ps.shown && !ps.stale) return;
  const Frame& f = *ps.shown;
  restyle();
  const long long n = f.n;
  ps.xyzr.resize(4 * n);
  ps.rgba.resize(4 * n);
  const bool byvalue = ps.colouring > 0 && !f.value.empty();
  if (byvalue) {
    double lo = HUGE_VAL, hi = -HUGE_VAL;
    for (float v : f.value)
      if (std::isfinite(v)) {
        lo = std::min<double>(lo, v);
        hi = std::max<double>(hi, v);
      }
    // With no finite value lo stays above hi, and both ends become 0.
    if (!(lo <= hi)) lo = hi = 0;
    ps.lo = lo;
    ps.hi = hi;
  }
  // Each atom writes only its own four slots in both arrays, so the ranges can run side by side.
  // Sizes, styles and the scale's ends are all set before this point.
  parallelfor(n, [&](long long from, long long to) {
    for (long long a = from; a < to; ++a) {
      const KindStyle& s = ps.styles[f.kind[a]];
      double d[3];
      drawpos(f, a, d);
      for (int k = 0; k < 3; ++k) ps.xyzr[4 * a + k] = static_cast<float>(d[k]);
      ps.xyzr[4 * a + 3] = static_cast<float>(s.radius * DRAWUNITS);
      float c[4];
      const float* col = s.rgba;
      // The picked atom's colour wins over value and species; -1 matches no atom.
      if (a == ps.picked) {
        col = vs.colset0;
      } else if (byvalue) {
        const float v = f.value[a];
        if (std::isfinite(v)) {
          // When all finite values are equal the range is zero, so the middle of the scale is used
          // instead of dividing by it.
          scalecolour(ColourEnergy, ps.hi > ps.lo ? (v - ps.lo) / (ps.hi - ps.lo) : 0.5, c);
          col = c;
        } else {
          col = kGrey;
        }
      }
      for (int k = 0; k < 3; ++k) ps.rgba[4 * a + k] = byte(col[k]);
      ps.rgba[4 * a + 3] = 255;
    }
  });
  ps.spheres.upload(ps.xyzr.data(), ps.rgba.data(), n);
  ps.drawn = ps.shown;
  ps.stale = false;
  // Tells gridnow and bonds that their results are out of date, after a mere colour change too.
  ++ps.serial;
}

void gridnow() {
  if (ps.gridded == ps.serial) return;
  float reach = 0;
  for (const KindStyle& s : ps.styles) reach = std::max(reach, s.bond);
  // 2.4 times the largest bond radius equals 1.2 (r + r), the longest reach bonds can ask for.
  ps.grid.build(ps.xyzr.data(), ps.drawn->n, static_cast<float>(2.4 * reach * DRAWUNITS));
  ps.gridded = ps.serial;
}

void PlayDraw() {
  prepare();
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  spincontrol(0);
  // Saved after spincontrol and before the pop, so that PlayPick casts its ray through the same
  // view the atoms are drawn with.
  glGetDoublev(GL_MODELVIEW_MATRIX, ps.mv);
  glGetDoublev(GL_PROJECTION_MATRIX, ps.proj);
  glGetIntegerv(GL_VIEWPORT, ps.view);
  ps.spheres.draw(vs.scale, vs.O_P == 1);
  cell();
  bonds();
  ps.source->marks();
  glPopMatrix();
  measurefps();
  overlays(vs.xsize, vs.ysize);
  auxSwapBuffers();
}

} // namespace zc::big
