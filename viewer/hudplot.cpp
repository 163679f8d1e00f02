// The strip chart: sampling the history once a frame step, and drawing it.
#include "hudplot.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "auxkit.h"
#include "core.h"
#include "coresource.h"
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

// lo and hi carry no data until any is true.
struct Range {
  double lo, hi;
  bool any;
};

void extend(Range& r, double v) {
  // Skipping NaN lets the target be absent for some steps without spoiling the scale.
  if (!std::isfinite(v)) return;
  if (!r.any || v < r.lo) r.lo = v;
  if (!r.any || v > r.hi) r.hi = v;
  r.any = true;
}

// The range is what is plotted, so its labels are values the curves reach;
// only a flat curve gets some height about its value.
void pad(Range& r, double least) {
  if (!r.any) r.lo = 0.0, r.hi = 1.0;
  if (r.hi - r.lo < least) {
    const double mid = 0.5 * (r.lo + r.hi);
    r.lo = mid - 0.5 * least;
    r.hi = mid + 0.5 * least;
  }
}

// Pixels between a curve's extremes and its panel's edges.
constexpr float kInset = 3.0f;
// Least room between two labels side by side.
constexpr int kLabelGap = 8;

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
    const float py = std::isfinite(val) ? y + hgt - kInset -
                                              static_cast<float>((val - r.lo) / (r.hi - r.lo) *
                                                                 (hgt - 2 * kInset))
                                        : nan;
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

// One panel's range and its two labels.
struct Scale {
  Range r;
  char hi[32], lo[32];
  int width; // of the wider label
};

Scale scaleof(const History& h, const double* v, const double* v2, double least) {
  Scale sc{{0.0, 0.0, false}, {}, {}, 0};
  for (int k = 0, i = slot(h, 0); k < h.n; ++k, i = i + 1 < HISTMAX ? i + 1 : 0) {
    extend(sc.r, v[i]);
    if (v2) extend(sc.r, v2[i]);
  }
  pad(sc.r, least);
  std::snprintf(sc.hi, sizeof sc.hi, "%.6g", sc.r.hi);
  std::snprintf(sc.lo, sizeof sc.lo, "%.6g", sc.r.lo);
  const int a = auxTextWidth(AUX_FONT_SMALL, sc.hi), b = auxTextWidth(AUX_FONT_SMALL, sc.lo);
  sc.width = a > b ? a : b;
  return sc;
}

void panel(const History& h, const double* v, const double* v2, const Scale& sc, const char* title,
           const float* colour, double t0, double t1, float x, float y, float w, float hgt) {
  const Range& r = sc.r;
  overlay::rect(x, y, w, hgt, kBlack, 0.6f);
  overlay::outline(x, y, w, hgt, kGrey);
  const int lh = auxTextHeight(AUX_FONT_SMALL);
  overlay::text(x - auxTextWidth(AUX_FONT_SMALL, sc.hi) - 3, y + lh - 2, AUX_FONT_SMALL, kWhite,
                sc.hi);
  overlay::text(x - auxTextWidth(AUX_FONT_SMALL, sc.lo) - 3, y + hgt, AUX_FONT_SMALL, kWhite,
                sc.lo);
  overlay::text(x + 4, y + lh, AUX_FONT_SMALL, colour, title);
  if (v2) {
    const int n2 = curve(h, v2, t0, t1, r, x + 1, y, w - 2, hgt);
    overlay::strip(points, n2, kTargetColour);
  }
  const int n = curve(h, v, t0, t1, r, x + 1, y, w - 2, hgt);
  overlay::strip(points, n, colour);
}

// Where the last plots put their labels, for the test hook.
struct Layout {
  float a0, a1, c0, c1, b0, b1; // the first time, the caption, the last time
  char text[80];
  char T[2][32], E[2][32]; // range labels, low and high
};
Layout laid{};

void timespan(const History& h, double& t0, double& t1) {
  t0 = h.n ? h.t[slot(h, 0)] : 0.0;
  t1 = h.n ? h.t[slot(h, h.n - 1)] : 0.0;
  // With one sample or none both ends coincide; the extra femtosecond avoids 0/0 in curve and puts
  // a single sample in column 0.
  if (!(t1 > t0)) t1 = t0 + 1e-15;
}

} // namespace

void recordhistory(History& h) {
  const State& s = sim;
  const int step = static_cast<int>(coresource.step());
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
  const Scale st = scaleof(h, p[0].v, p[0].v2, p[0].least),
              se = scaleof(h, p[1].v, p[1].v2, p[1].least);
  // The range labels go in a column of their own, left of the panels.
  const float left = static_cast<float>((st.width > se.width ? st.width : se.width) + 3);
  x += left;
  w -= left;
  panel(h, p[0].v, p[0].v2, st, p[0].title, p[0].colour, t0, t1, x, y, w, ph - 2);
  panel(h, p[1].v, p[1].v2, se, p[1].title, p[1].colour, t0, t1, x, y + ph, w, ph - 2);
  char a[32], b[32], label[80];
  formattime(t0, a, sizeof a);
  formattime(t1, b, sizeof b);
  const float base = y + 2 * ph + lh;
  const int wa = auxTextWidth(AUX_FONT_SMALL, a), wb = auxTextWidth(AUX_FONT_SMALL, b);
  overlay::text(x, base, AUX_FONT_SMALL, kWhite, a);
  overlay::text(x + w - wb, base, AUX_FONT_SMALL, kWhite, b);
  // The span's caption only where it fits between the two times, shorter if need be.
  const float room = w - wa - wb - 2 * kLabelGap;
  std::snprintf(label, sizeof label, "t, last %d steps", h.n);
  if (auxTextWidth(AUX_FONT_SMALL, label) > room)
    std::snprintf(label, sizeof label, "%d steps", h.n);
  const int wl = auxTextWidth(AUX_FONT_SMALL, label);
  const bool fits = wl <= room;
  const float c0 = x + wa + kLabelGap + (room - wl) / 2;
  if (fits) overlay::text(c0, base, AUX_FONT_SMALL, kGrey, label);
  laid.a0 = x;
  laid.a1 = x + wa;
  laid.c0 = fits ? c0 : 0.0f;
  laid.c1 = fits ? c0 + wl : 0.0f;
  laid.b0 = x + w - wb;
  laid.b1 = x + w;
  std::snprintf(laid.text, sizeof laid.text, "%s", fits ? label : "");
  std::snprintf(laid.T[0], sizeof laid.T[0], "%s", st.lo);
  std::snprintf(laid.T[1], sizeof laid.T[1], "%s", st.hi);
  std::snprintf(laid.E[0], sizeof laid.E[0], "%s", se.lo);
  std::snprintf(laid.E[1], sizeof laid.E[1], "%s", se.hi);
}

void describeplots(const History& h, std::FILE* out) {
  double t0, t1;
  timespan(h, t0, t1);
  const int last = h.n ? slot(h, h.n - 1) : 0;
  std::fprintf(out, "plot n=%d step=%d t0=%.10e t1=%.10e T=%.6f E=%.12e\n", h.n, h.step, t0, t1,
               h.n ? h.T[last] : 0.0, h.n ? h.E[last] : 0.0);
  std::fprintf(out, "plot ranges T %s %s E %s %s\n", laid.T[0], laid.T[1], laid.E[0], laid.E[1]);
  std::fprintf(out, "plot times %.0f-%.0f caption %.0f-%.0f \"%s\" %.0f-%.0f\n", laid.a0,
               laid.a1, laid.c0, laid.c1, laid.text, laid.b0, laid.b1);
  if (hud.plotset != 0) {
    PlotPanel p[2];
    plotpanels(h, hud.plotset, p);
    std::fprintf(out, "plotset %d %s=%.12e %s=%.12e\n", hud.plotset, p[0].title,
                 h.n ? p[0].v[last] : 0.0, p[1].title, h.n ? p[1].v[last] : 0.0);
  }
}

} // namespace zc
