// The strip chart: sampling the history once a frame step, and drawing it.
#include "hudplot.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "auxkit.h"
#include "core.h"
#include "huddraw.h"
#include "hudtext.h"
#include "plotseries.h"

namespace zc {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};
constexpr float kGrey[3] = {0.55f, 0.55f, 0.55f};
constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};
constexpr float kTargetColour[3] = {0.5f, 0.8f, 1.0f};

// Sample k, oldest first.
int slot(const History& h, int k) { return (h.head - h.n + k + HISTMAX) % HISTMAX; }

struct Range {
  double lo, hi;
  bool any;
};

void extend(Range& r, double v) {
  if (!std::isfinite(v)) return;
  if (!r.any || v < r.lo) r.lo = v;
  if (!r.any || v > r.hi) r.hi = v;
  r.any = true;
}

// A little room above and below, and some height for a flat curve.
void pad(Range& r, double least) {
  if (!r.any) r.lo = 0.0, r.hi = 1.0;
  double d = r.hi - r.lo;
  if (d < least) {
    const double mid = 0.5 * (r.lo + r.hi);
    r.lo = mid - 0.5 * least;
    r.hi = mid + 0.5 * least;
    d = least;
  }
  r.lo -= 0.05 * d;
  r.hi += 0.05 * d;
}

// Points of one curve: the latest sample of every two pixel columns, and of
// a flat run only its ends. Each segment is a draw of its own for a software
// rasteriser, so the chart costs the same with a full history, and little.
constexpr int kColumn = 2;
float points[2 * 2048];

int curve(const History& h, const double* v, double t0, double t1, const Range& r, float x, float y,
          float w, float hgt) {
  const int cols = static_cast<int>(w) / kColumn;
  const int maxpts = static_cast<int>(sizeof points / sizeof points[0] / 2);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  int n = 0;
  auto put = [&](int col, double val) {
    const float px = x + static_cast<float>(col * kColumn);
    const float py =
        std::isfinite(val) ? y + hgt - static_cast<float>((val - r.lo) / (r.hi - r.lo) * hgt) : nan;
    // The middle of three equal heights adds nothing to the line.
    if (n >= 2 && py == points[2 * n - 1] && py == points[2 * n - 3]) {
      points[2 * n - 2] = px;
      return;
    }
    if (n >= maxpts) return;
    points[2 * n] = px;
    points[2 * n + 1] = py;
    ++n;
  };
  int col = -1;
  double last = 0.0;
  for (int k = 0, i = slot(h, 0); k < h.n; ++k, i = i + 1 < HISTMAX ? i + 1 : 0) {
    int c = static_cast<int>((h.t[i] - t0) / (t1 - t0) * (cols - 1) + 0.5);
    if (c < 0) c = 0;
    if (c > cols - 1) c = cols - 1;
    if (c != col && col >= 0) put(col, last);
    col = c;
    last = v[i]; // a NaN (thermostat off) breaks the line
  }
  if (col >= 0) put(col, last);
  return n;
}

void panel(const History& h, const double* v, const double* v2, const char* title,
           const float* colour, double t0, double t1, double least, float x, float y, float w,
           float hgt) {
  Range r{0.0, 0.0, false};
  for (int k = 0, i = slot(h, 0); k < h.n; ++k, i = i + 1 < HISTMAX ? i + 1 : 0) {
    extend(r, v[i]);
    if (v2) extend(r, v2[i]);
  }
  pad(r, least);
  overlay::rect(x, y, w, hgt, kBlack, 0.6f);
  overlay::outline(x, y, w, hgt, kGrey);
  char label[32];
  const int lh = auxTextHeight(AUX_FONT_SMALL);
  std::snprintf(label, sizeof label, "%.6g", r.hi);
  overlay::text(x - auxTextWidth(AUX_FONT_SMALL, label) - 3, y + lh - 2, AUX_FONT_SMALL, kWhite,
                label);
  std::snprintf(label, sizeof label, "%.6g", r.lo);
  overlay::text(x - auxTextWidth(AUX_FONT_SMALL, label) - 3, y + hgt, AUX_FONT_SMALL, kWhite,
                label);
  overlay::text(x + 4, y + lh, AUX_FONT_SMALL, colour, title);
  if (v2) {
    const int n2 = curve(h, v2, t0, t1, r, x + 1, y + 1, w - 2, hgt - 2);
    overlay::strip(points, n2, kTargetColour);
  }
  const int n = curve(h, v, t0, t1, r, x + 1, y + 1, w - 2, hgt - 2);
  overlay::strip(points, n, colour);
}

void timespan(const History& h, double& t0, double& t1) {
  t0 = h.n ? h.t[slot(h, 0)] : 0.0;
  t1 = h.n ? h.t[slot(h, h.n - 1)] : 0.0;
  if (!(t1 > t0)) t1 = t0 + 1e-15;
}

} // namespace

void recordhistory(History& h) {
  const State& s = sim;
  const int step = s.Ns >= 2 ? s.Ns - 1 : 0;
  if (step == h.step) return;
  h.step = step;
  const int k = h.head;
  h.t[k] = s.Times;
  h.T[k] = s.Tcur;
  h.target[k] = s.Iprob > 0.0 ? s.Temp : kNaN;
  h.E[k] = (s.Ep + s.Ek) / s.EV;
  h.Ep[k] = s.Ep / s.EV;
  h.Ek[k] = s.Ek / s.EV;
  h.P[k] = virialpressure();
  h.steps[k] = step;
  h.head = (h.head + 1) % HISTMAX;
  if (h.n < HISTMAX) ++h.n;
}

void drawplots(const History& h, float x, float y, float w, float hgt) {
  double t0, t1;
  timespan(h, t0, t1);
  const int lh = auxTextHeight(AUX_FONT_SMALL);
  const float ph = (hgt - lh - 4) / 2;
  PlotPanel p[2];
  plotpanels(h, hud.plotset, p);
  panel(h, p[0].v, p[0].v2, p[0].title, p[0].colour, t0, t1, p[0].least, x, y, w, ph - 2);
  panel(h, p[1].v, p[1].v2, p[1].title, p[1].colour, t0, t1, p[1].least, x, y + ph, w, ph - 2);
  char a[32], b[32], label[80];
  formattime(t0, a, sizeof a);
  formattime(t1, b, sizeof b);
  const float base = y + 2 * ph + lh;
  overlay::text(x, base, AUX_FONT_SMALL, kWhite, a);
  std::snprintf(label, sizeof label, "t, last %d steps", h.n);
  overlay::text(x + (w - auxTextWidth(AUX_FONT_SMALL, label)) / 2, base, AUX_FONT_SMALL, kGrey,
                label);
  overlay::text(x + w - auxTextWidth(AUX_FONT_SMALL, b), base, AUX_FONT_SMALL, kWhite, b);
}

void describeplots(const History& h, std::FILE* out) {
  double t0, t1;
  timespan(h, t0, t1);
  const int last = h.n ? slot(h, h.n - 1) : 0;
  std::fprintf(out, "plot n=%d step=%d t0=%.10e t1=%.10e T=%.6f E=%.12e\n", h.n, h.step, t0, t1,
               h.n ? h.T[last] : 0.0, h.n ? h.E[last] : 0.0);
  if (hud.plotset != 0) {
    PlotPanel p[2];
    plotpanels(h, hud.plotset, p);
    std::fprintf(out, "plotset %d %s=%.12e %s=%.12e\n", hud.plotset, p[0].title,
                 h.n ? p[0].v[last] : 0.0, p[1].title, h.n ? p[1].v[last] : 0.0);
  }
}

} // namespace zc
