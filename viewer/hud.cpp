// The information layer's frame: history and frame rate, then the status
// line, plots, legend, colour scale and key table, laid out for the window.
#include "hud.h"

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "auxkit.h"
#include "bindings.h"
#include "core.h"
#include "glheaders.h"
#include "held.h"
#include "huddraw.h"
#include "hudplot.h"
#include "hudtext.h"
#include "measure.h"
#include "periodic.h"
#include "primitives.h"
#include "record.h"
#include "printable.h"
#include "viewer.h"
#include "viewstate.h"

namespace zc {

namespace {

constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};
constexpr float kGrey[3] = {0.7f, 0.7f, 0.7f};
constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};
constexpr float kCellGrey[3] = {0.55f, 0.55f, 0.55f};
constexpr int kMargin = 4;

// Averages the rate over stretches of at least half a second, so the shown number does not
// flicker: 15 frames in 0.5 s give 30. A negative fps_since means no stretch has begun, and that
// first call only sets the start.
void countframe() {
  using clock = std::chrono::steady_clock;
  const double now = std::chrono::duration<double>(clock::now().time_since_epoch()).count();
  if (hud.fps_since < 0.0) {
    hud.fps_since = now;
    hud.fps_frames = 0;
    return;
  }
  ++hud.fps_frames;
  if (now - hud.fps_since >= 0.5) {
    hud.fps = hud.fps_frames / (now - hud.fps_since);
    hud.fps_since = now;
    hud.fps_frames = 0;
  }
}

// One legend row: a sample of what it explains, then the text.
enum Mark { MarkNone, MarkSwatch, MarkLine, MarkBox };
// The colour is a borrowed pointer, so what it points to must last until drawlegend has drawn the
// row.
struct Row {
  Mark mark;
  const float* colour;
  char text[HUDLINE];
};

constexpr int kMaxRows = 16;
Row rows[kMaxRows];
int nrows = 0;

// The format may take at most one double; a plain text simply ignores v. A row beyond kMaxRows is
// dropped without notice.
void add(Mark mark, const float* colour, const char* fmt, double v = 0.0) {
  if (nrows >= kMaxRows) return;
  Row& r = rows[nrows++];
  r.mark = mark;
  r.colour = colour;
  std::snprintf(r.text, sizeof r.text, fmt, v);
}

// Rebuilds the rows from nothing, for hudfree to measure and for hudframe to draw, so both work
// from the same list. The species rows come even with the legend switched off. With everything on
// there are 12 rows, within kMaxRows; check that sum when adding more.
void legendrows() {
  const State& s = sim;
  nrows = 0;
  if (hud.legend) {
    add(MarkLine, redcolor, "x axis");
    add(MarkLine, bluecolor, "y axis");
    add(MarkLine, yellowcolor, "z axis");
    // The larger box is the reference (a fifth of the cell, unzoomed); the
    // smaller one is that box times the zoom (zoomed out) or over it (in).
    const bool in = vs.scale > 1.0f;
    // The two colours swap at zoom 1 just as ModelDraw swaps them for the boxes themselves, so the
    // two places must change together.
    add(MarkBox, in ? vs.yellowcolor : vs.whitecolor, "cell box: cell x %.2f", vs.bound_box);
    add(MarkBox, in ? vs.whitecolor : vs.yellowcolor,
        in ? "inner box: over zoom %.3g" : "inner box: times zoom %.3g", vs.scale);
    add(MarkSwatch, vs.colset0, vs.SIGN ? "grabbed atom's group" : "grabbed atom");
    // The row is added empty and the caption written straight into its text. Without the check, a
    // full table would drop the new row and the caption would overwrite the row before it.
    if (nrows < kMaxRows) {
      add(MarkBox, kCellGrey, "");
      cellcaption(rows[nrows - 1].text, HUDLINE);
    }
    if (!vs.STRESS) {
      add(MarkSwatch, colset4, "all 3 principal stresses tensile");
      add(MarkNone, kWhite, "axis = r0 (1 + s/S0), S0 %.3g GPa", s.stress0 * 1e-9);
    }
  }
  if (hud.colouring == ColourSpecies) {
    add(MarkSwatch, speciescolour[0], "carbon, first body");
    add(MarkSwatch, speciescolour[1], "carbon, second body");
    add(MarkSwatch, speciescolour[2], "copper");
  }
}

// The colour scale of the energy and pressure colourings.
constexpr int kRampStops = 17;
float rampcolours[kRampStops][4];

// Everything is aligned to the right edge x + w, with the numbers to the left of the bar. The
// three labels (title, high end, low end) go into the caller's buffers because writelog prints
// them again after the drawing. Stop k stands for k/16 of the range, so stop 8 is the middle.
void scalebar(float x, float y, float w, float h, char (*labels)[HUDLINE]) {
  const int c = hud.colouring;
  double lo, hi;
  colourrange(&lo, &hi);
  for (int k = 0; k < kRampStops; ++k)
    scalecolour(c, static_cast<double>(k) / (kRampStops - 1), rampcolours[k]);
  std::snprintf(labels[0], HUDLINE, "%s%s",
                c == ColourEnergy ? "Epot per atom [eV]" : "pressure [GPa], averaged",
                hud.locked ? ", held" : "");
  std::snprintf(labels[1], HUDLINE, "%.4g", hi);
  std::snprintf(labels[2], HUDLINE, "%.4g", lo);
  const int lh = auxTextHeight(AUX_FONT_SMALL);
  overlay::text(x + w - auxTextWidth(AUX_FONT_SMALL, labels[0]), y + lh - 2, AUX_FONT_SMALL, kWhite,
                labels[0]);
  const float top = y + lh + 2, bar = 12.0f, left = x + w - bar;
  overlay::ramp(left, top, bar, h - lh - 2, rampcolours, kRampStops);
  overlay::outline(left, top, bar, h - lh - 2, kGrey);
  overlay::text(left - 4 - auxTextWidth(AUX_FONT_SMALL, labels[1]), top + lh - 3, AUX_FONT_SMALL,
                kWhite, labels[1]);
  overlay::text(left - 4 - auxTextWidth(AUX_FONT_SMALL, labels[2]), y + h, AUX_FONT_SMALL, kWhite,
                labels[2]);
}

// The chosen maps' colours at the scale's bottom, middle and top, for the log.
void scalemap(std::FILE* f) {
  std::fprintf(f, "scalemap %s", mapsname(hud.maps));
  for (double u : {0.0, 0.5, 1.0}) {
    float c[4];
    scalecolour(hud.colouring, u, c);
    // Channels from 0 to 1 become two hex digits each: 0.5 gives 127.5, rounds to 128 and prints
    // as 80. The fourth component is not printed.
    std::fprintf(f, " #%02x%02x%02x", static_cast<int>(std::lround(c[0] * 255.0)),
                 static_cast<int>(std::lround(c[1] * 255.0)),
                 static_cast<int>(std::lround(c[2] * 255.0)));
  }
  std::fprintf(f, "\n");
}

// Where an axis leaves the window inset by m: the far end of the segment
// from the origin to the axis's tip, clipped (Liang-Barsky). False when none
// of it shows.
bool axisend(const double* p0, const double* p1, double w, double h, double m, double* at) {
  double t0 = 0.0, t1 = 1.0;
  const double dx = p1[0] - p0[0], dy = p1[1] - p0[1];
  // One pair for each of the left, right, top and bottom edges: the point at parameter t is inside
  // that edge while t times the first number is at most the second.
  const double pq[4][2] = {
      {-dx, p0[0] - m}, {dx, w - m - p0[0]}, {-dy, p0[1] - m}, {dy, h - m - p0[1]}};
  for (const auto& e : pq) {
    // Parallel to this edge: the segment is either wholly outside it or not limited by it, and
    // dividing would fail.
    if (e[0] == 0.0) {
      if (e[1] < 0.0) return false;
    } else {
      const double r = e[1] / e[0];
      // A negative first number means the segment enters across this edge and raises t0; a
      // positive one means it leaves and lowers t1. From (100, 100) to (500, 100) in a window 300
      // wide with inset 12, the right edge gives 188 / 400 = 0.47, so the end lies at x = 288.
      if (e[0] < 0.0) {
        if (r > t1) return false;
        if (r > t0) t0 = r;
      } else {
        if (r < t0) return false;
        if (r < t1) t1 = r;
      }
    }
  }
  at[0] = p0[0] + t1 * dx;
  at[1] = p0[1] + t1 * dy;
  return true;
}

// The labels x, y, z where the axes run out of the picture, from the view of
// the frame just drawn.
struct AxisLabel {
  bool shown;
  float x, y;
};
AxisLabel axislabels[3];

// Projects the origin and each axis tip to pixels, turns y to run down, clips the line and sets
// the label beside its visible end. Each label starts as hidden, so any early continue leaves it
// out. It reads the picture's matrices and must run before the layer sets up its own drawing.
void placeaxislabels(int w, int h, float top) {
  double mv[16], pr[16];
  int vp[4];
  picturematrices(mv, pr, vp);
  double o[3];
  const bool origin = gluProject(0, 0, 0, mv, pr, vp, &o[0], &o[1], &o[2]) == GL_TRUE;
  for (int k = 0; k < 3; ++k) {
    AxisLabel& l = axislabels[k];
    l.shown = false;
    double tip[3];
    const double d[3] = {k == 0 ? AxisLength : 0.0, k == 1 ? AxisLength : 0.0,
                         k == 2 ? AxisLength : 0.0};
    if (!origin || gluProject(d[0], d[1], d[2], mv, pr, vp, &tip[0], &tip[1], &tip[2]) != GL_TRUE)
      continue;
    // Both ends must lie within the depth range, or the label is left out; the negated form also
    // rejects NaN.
    if (!(o[2] >= 0.0 && o[2] <= 1.0 && tip[2] >= 0.0 && tip[2] <= 1.0)) continue;
    const double a[2] = {o[0], h - o[1]}, b[2] = {tip[0], h - tip[1]};
    double at[2];
    // This also keeps the division by len below away from zero.
    if (std::hypot(b[0] - a[0], b[1] - a[1]) < 1.0) continue; // seen end-on
    // Clipped to the window below the status line, 12 pixels in.
    const double a2[2] = {a[0], a[1] - top}, b2[2] = {b[0], b[1] - top};
    if (!axisend(a2, b2, w, h - top, 12.0, at)) continue;
    // The clipping ran in coordinates that start under the status line, so its height goes back
    // on.
    at[1] += top;
    // Beside the line, not on it: 10 pixels along its normal.
    const double len = std::hypot(b[0] - a[0], b[1] - a[1]);
    // A unit normal: for an axis running right, the differences (100, 0) give (0, -1), which puts
    // the label 10 pixels above the line.
    const double nx = (b[1] - a[1]) / len, ny = -(b[0] - a[0]) / len;
    l.shown = true;
    l.x = static_cast<float>(at[0] + 10 * nx) - 4;
    l.y = static_cast<float>(at[1] + 10 * ny) + 5;
  }
}

// Everything the layer draws this frame, for the test hook.
void writelog(char (*status)[HUDLINE], bool plots, char (*scale)[HUDLINE], const char* measure) {
  std::FILE* f = hud.log;
  // Cleared so that a value found at the end stems from this record; if it is still 0 after a
  // failure, the message falls back on EIO.
  errno = 0;
  std::fprintf(f, "frame %ld\n", hud.frames);
  if (hud.status)
    for (int k = 0; k < NSTATUS; ++k) std::fprintf(f, "status %s\n", status[k]);
  if (measure) std::fprintf(f, "measure %s\n", measure);
  if (plots) describeplots(hud.hist, f);
  for (int k = 0; k < nrows; ++k) std::fprintf(f, "legend %s\n", rows[k].text);
  if (scale)
    for (int k = 0; k < 3; ++k) std::fprintf(f, "scale %s\n", scale[k]);
  if (scale && hud.maps != MapsClassic) scalemap(f);
  if (hud.help) std::fprintf(f, "helppage %d %d\n", hud.helppage + 1, hud.helppages);
  if (hud.help)
    for (int k = 0; k < helprows(); ++k) {
      const HelpRow r = helprow(k);
      std::fprintf(f, "help %s: %s\n", r.input, r.effect);
    }
  std::fprintf(f, "end\n");
  // Output is buffered, so one check after the flush covers all the prints above. On failure the
  // log is closed and set to null, which makes hudframe skip it from then on. The error number is
  // saved first, since printing the message could change it.
  if (std::fflush(f) != 0 || std::ferror(f)) {
    const int err = errno;
    std::fprintf(stderr, "%s : write error (%s).\n", printable(hud.logpath).c_str(),
                 std::strerror(err ? err : EIO));
    std::fclose(f);
    hud.log = nullptr;
  }
}

// The two rows added to n hold the title and the spacing. With 40 rows and a font height of 13, a
// window 600 high fits 14 pixels a row and uses 13; at 520 it fits 12 and uses 12; at 400 only 9
// fit, so rows return to 13 pixels, 28 to a page, on 2 pages.
void drawhelp(int w, int h, float top) {
  const int n = helprows();
  // Rows a pixel closer where that makes the whole table fit; a taller
  // table goes in pages of full-height rows.
  const int font = auxTextHeight(AUX_FONT_SMALL);
  const int fit = (h - 8) / (n + 2);
  int lh = fit >= font ? font : std::max(fit, font - 1);
  int per = n;
  if (fit < font - 1) {
    lh = font;
    per = std::max(1, (h - 8) / lh - 2);
  }
  hud.helppages = (n + per - 1) / per;
  // The page count is worked out anew at each drawing, and a taller window can leave fewer pages
  // than the one last shown.
  if (hud.helppage >= hud.helppages) hud.helppage = hud.helppages - 1;
  const int first = hud.helppage * per;
  const int last = std::min(n, first + per);
  float col = 0;
  // Measured over the whole table, not just this page, so the second column stays put when the
  // page turns.
  for (int k = 0; k < n; ++k) {
    const float iw = static_cast<float>(auxTextWidth(AUX_FONT_SMALL, helprow(k).input));
    if (iw > col) col = iw;
  }
  const float ph = static_cast<float>((last - first + 2) * lh + 8);
  // Below the status line when it fits, else over it.
  float y = top + (h - top - ph) / 2;
  if (y < top) y = h - ph - kMargin;
  if (y < 0) y = 0;
  overlay::rect(kMargin, y, w - 2 * kMargin, ph, kBlack, 0.8f);
  overlay::outline(kMargin, y, w - 2 * kMargin, ph, kGrey);
  const float x = kMargin + 8;
  char title[96];
  if (hud.helppages == 1)
    std::snprintf(title, sizeof title, "Keys and mouse (T hides this)");
  else
    std::snprintf(title, sizeof title, "Keys and mouse, page %d of %d (G: next page, T hides this)",
                  hud.helppage + 1, hud.helppages);
  overlay::text(x, y + lh + 2, AUX_FONT_SMALL, kWhite, title);
  for (int k = first; k < last; ++k) {
    const HelpRow r = helprow(k);
    const float yy = y + (k - first + 2) * lh + 4;
    overlay::text(x, yy, AUX_FONT_SMALL, kWhite, r.input);
    overlay::text(x + col + 10, yy, AUX_FONT_SMALL, kGrey, r.effect);
  }
}

// The 30 pixels are the 26 that drawlegend puts before the text plus a margin of 4 after it.
// hudfree relies on this width too.
float legendwidth() {
  float tw = 0;
  for (int k = 0; k < nrows; ++k) {
    const float t = static_cast<float>(auxTextWidth(AUX_FONT_SMALL, rows[k].text));
    if (t > tw) tw = t;
  }
  return tw + 30;
}

// Draws the rows as legendrows last left them. The panel height, rows times text height plus 6, is
// repeated in hudfree and must stay equal to it.
void drawlegend(int w, float top) {
  const int lh = auxTextHeight(AUX_FONT_SMALL);
  const float pw = legendwidth(), x = w - kMargin - pw;
  overlay::rect(x, top, pw, static_cast<float>(nrows * lh + 6), kBlack, 0.6f);
  for (int k = 0; k < nrows; ++k) {
    const Row& r = rows[k];
    // The text stands on base and the sample is centred on mid: with top 50 and a text height of
    // 13, the first row has 64 and 58.5.
    const float base = top + (k + 1) * lh + 1, mid = base - lh / 2.0f + 1;
    switch (r.mark) {
    case MarkSwatch: overlay::rect(x + 6, mid - 4, 14, 8, r.colour, 1.0f); break;
    case MarkLine: overlay::line(x + 5, mid, x + 21, mid, r.colour, 1.0f); break;
    case MarkBox: overlay::outline(x + 7, mid - 4, 12, 9, r.colour); break;
    case MarkNone: break;
    }
    overlay::text(x + 26, base, AUX_FONT_SMALL, kWhite, r.text);
  }
}

// Shared by hudfree and hudframe, so the space kept free matches the space the plots take.
float plotswidth(int w) { return w * 0.46f; }
float plotsheight(int h) { return h * 0.3f; }

char status[NSTATUS][HUDLINE];

// A line too wide for the window drops its trailing hint (after three
// spaces), then loses characters at the end, rather than running off the edge.
void fitstatus(int width, char (*lines)[HUDLINE]) {
  for (int k = 0; k < NSTATUS; ++k) {
    char* l = lines[k];
    if (auxTextWidth(AUX_FONT_FIXED, l) <= width) continue;
    if (char* hint = std::strstr(l, "   ")) *hint = '\0';
    // Shortens by one character and measures again; the test on n ends the loop at an empty line
    // even when the width is zero or negative.
    for (std::size_t n = std::strlen(l); n > 0 && auxTextWidth(AUX_FONT_FIXED, l) > width;)
      l[--n] = '\0';
  }
}
// Filled while the frame is drawn and read by writelog afterwards. They keep old text in frames
// that do not draw them, so hudframe then passes null.
char scale[3][HUDLINE];
char measure[HUDLINE];

} // namespace

// Fills 16, 16 and 4 values and leaves the caller's matrix as it was. The shift is issued before
// the rotation, so dx and dy move along the screen and not along the turned model axes. The push
// and pop act on the current stack, so modelview mode must be set.
void picturematrices(double* mv, double* pr, int* vp, float dx, float dy) {
  glPushMatrix();
  if (dx != 0.0f || dy != 0.0f) glTranslatef(dx, dy, 0.0f);
  spincontrol(0);
  glGetDoublev(GL_MODELVIEW_MATRIX, mv);
  glGetDoublev(GL_PROJECTION_MATRIX, pr);
  glGetIntegerv(GL_VIEWPORT, vp);
  glPopMatrix();
}

// Gives left, top, right and bottom in pixels from the top left corner; the whole window stands if
// no candidate is usable. At 800 by 600 with only the plots on, the space above them is 800 by 416
// and the space beside them 428 by 600, so the latter wins with 372, 0, 800, 600.
void hudfree(float* r) {
  const float w = static_cast<float>(vs.xsize), h = static_cast<float>(vs.ysize);
  r[0] = r[1] = 0.0f;
  r[2] = w;
  r[3] = h;
  const float top =
      hud.status ? static_cast<float>(NSTATUS * auxTextHeight(AUX_FONT_FIXED) + 6) : 0.0f;
  const float plots = hud.plots ? h - kMargin - plotsheight(vs.ysize) : h;
  legendrows();
  const float lw = nrows ? kMargin + legendwidth() : 0.0f;
  const float lb = nrows ? top + kMargin + nrows * auxTextHeight(AUX_FONT_SMALL) + 6 : top;
  // Of the rectangles clear of the status line, the legend and the plots, the
  // one with the longest shorter side.
  const float cand[3][4] = {{0, top, w - lw, plots},
                            {0, lb, w, plots},
                            {hud.plots ? kMargin + plotswidth(vs.xsize) : 0, lb, w, h}};
  float best = -1;
  for (const auto& c : cand) {
    const float side = std::min(c[2] - c[0], c[3] - c[1]);
    if (side > best) {
      best = side;
      for (int k = 0; k < 4; ++k) r[k] = c[k];
    }
  }
}

// History, recording and the frame rate are served before the early return, so they go on while
// the layer shows nothing. After that the order matters: placing reads the picture's matrices,
// then the overlay is drawn between begin and end, and the log comes last because drawing fills
// the texts it prints.
void hudframe() {
  recordhistory(hud.hist);
  recordframe();
  countframe();
  const bool scaled = hud.colouring == ColourEnergy || hud.colouring == ColourStress;
  const bool measured = measuring(), marked = holding();
  if (!(hud.status || hud.help || hud.plots || hud.legend || hud.colouring != ColourPlain ||
        measured || marked))
    return;
  // Counts only frames in which the layer draws, and this is the number the log prints.
  ++hud.frames;
  const int w = vs.xsize, h = vs.ysize;
  legendrows();
  const int lh = auxTextHeight(AUX_FONT_FIXED);
  const float top = hud.status ? static_cast<float>(NSTATUS * lh + 6) : 0.0f;
  if (hud.legend) placeaxislabels(w, h, top); // from the picture's matrices
  if (measured) placemarks();
  if (marked) placeheld();
  overlay::begin(w, h);
  overlay::panels(hud.panel);

  if (hud.status) {
    statuslines(hud.fps, status);
    fitstatus(w - 12, status);
    overlay::rect(0, 0, static_cast<float>(w), top, kBlack, 0.55f);
    for (int k = 0; k < NSTATUS; ++k)
      overlay::text(6, static_cast<float>((k + 1) * lh), AUX_FONT_FIXED, kWhite, status[k]);
  }
  if (hud.legend)
    for (int k = 0; k < 3; ++k)
      if (axislabels[k].shown) {
        const float* c = k == 0 ? redcolor : k == 1 ? bluecolor : yellowcolor;
        overlay::text(axislabels[k].x, axislabels[k].y, AUX_FONT_FIXED, c,
                      k == 0   ? "x"
                      : k == 1 ? "y"
                               : "z");
      }
  if (marked) drawheld();
  if (measured) drawmeasure(w, top, measure, HUDLINE);
  if (nrows) drawlegend(w, top + kMargin);
  if (scaled) {
    const float sh = 140, sw = 150;
    // Starts 8 pixels below the legend panel, whose height ends in 6 where this has 14.
    const float y =
        nrows ? top + kMargin + nrows * auxTextHeight(AUX_FONT_SMALL) + 14 : top + kMargin;
    scalebar(w - kMargin - sw, y, sw - 4, sh, scale);
  }
  if (hud.plots) {
    drawplots(hud.hist, kMargin, h - kMargin - plotsheight(h), plotswidth(w), plotsheight(h));
  }
  if (hud.help) {
    // The help table goes over everything else, so earlier text is flushed first and its panel can
    // cover it.
    overlay::flushtext();
    drawhelp(w, h, top);
  }

  overlay::end();
  if (hud.log) writelog(status, hud.plots, scaled ? scale : nullptr, measured ? measure : nullptr);
}

} // namespace zc
