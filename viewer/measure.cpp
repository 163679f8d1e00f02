// The selection and its distance, angle and dihedral.
#include "measure.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "auxkit.h"
#include "core.h"
#include "coresource.h"
#include "glheaders.h"
#include "hud.h"
#include "huddraw.h"
#include "mimage.h"
#include "viewer.h"
#include "viewstate.h"

namespace zc {

Selection sel;

namespace {

// Where the selected atoms are in the window, from the picture's matrices.
struct Mark {
  bool shown;
  float x, y;
};
// Entry k belongs to sel.atoms[k]. placemarks fills the entries and drawmeasure reads them, so
// placemarks must run again after the selection or the picture changes and before the layer is
// drawn.
Mark marks[MEASUREMAX];

constexpr float kMark[3] = {1.0f, 1.0f, 0.0f};
constexpr float kBlack[3] = {0.0f, 0.0f, 0.0f};
constexpr float kWhite[3] = {1.0f, 1.0f, 1.0f};
constexpr double kDeg = 180.0 / 3.14159265358979323846;

struct Vec {
  double x, y, z;
};

double dot(const Vec& a, const Vec& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec cross(const Vec& a, const Vec& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// From atom a to atom b, in angstrom.
Vec bond(int a, int b) {
  const Cell c = cell();
  double dx, dy, dz;
  separation(c, a, b, dx, dy, dz);
  const double ang = sim.Runit / sim.AA;
  return {dx * ang, dy * ang, dz * ang};
}

// A flag of 0 means the axis is periodic. One such axis is enough for the "(minimum image)" note.
bool periodic() { return sim.Ipbcx == 0 || sim.Ipbcy == 0 || sim.Ipbcz == 0; }

// Atoms inserted or lost since: only indices the model holds.
void prune() {
  // Compacts in place: n never runs ahead of k, so no entry is overwritten before it is read, and
  // the order of picking, which decides the middle atom of an angle, is kept.
  int n = 0;
  for (int k = 0; k < sel.n; ++k)
    if (sel.atoms[k] < sim.Nmole) sel.atoms[n++] = sel.atoms[k];
  sel.n = n;
}

// "atoms 0 1 2: angle 109.471 deg at 1"; the value "--" when it has none.
void describe(char* out, int size) {
  int used = std::snprintf(out, size, sel.n == 1 ? "atom" : "atoms");
  // snprintf returns the length it wanted to write, so used can pass size when the text is cut.
  // Testing it before each use keeps the remaining size positive.
  for (int k = 0; k < sel.n && used < size; ++k)
    used += std::snprintf(out + used, size - used, " %d", sel.atoms[k]);
  if (used >= size) return;
  char* rest = out + used;
  const int left = size - used;
  const int* p = sel.atoms;
  // Stays NaN unless a branch below finds a value; the isfinite test then prints "--".
  double v = NAN;
  if (sel.n == 1) {
    std::snprintf(rest, left, ": pick one to three more");
    return;
  }
  if (sel.n == 2) {
    const Vec d = bond(p[0], p[1]);
    v = std::sqrt(dot(d, d));
  } else if (sel.n == 3) {
    const Vec u = bond(p[1], p[0]), w = bond(p[1], p[2]);
    // Rounding can push the cosine of a straight angle slightly past 1 in size, where acos gives
    // NaN; the clamp prevents that.
    v = std::acos(std::fmax(-1.0, std::fmin(1.0, dot(u, w) / std::sqrt(dot(u, u) * dot(w, w))))) *
        kDeg;
  } else {
    const Vec b1 = bond(p[0], p[1]), b2 = bond(p[1], p[2]), b3 = bond(p[2], p[3]);
    const Vec n1 = cross(b1, b2), n2 = cross(b2, b3);
    // y and x are the sine and cosine of the dihedral times the same positive factor, so atan2
    // gives a signed angle from -180 to 180 without normalising. With b1 = (1,0,0), b2 = (0,0,1),
    // b3 = (0,1,0): n1 = (0,-1,0), n2 = (-1,0,0), y = -1, x = 0, which is -90 degrees.
    const double y = std::sqrt(dot(b2, b2)) * dot(b1, n2), x = dot(n1, n2);
    // Collinear atoms span no plane.
    if (dot(n1, n1) > 0.0 && dot(n2, n2) > 0.0) v = std::atan2(y, x) * kDeg;
  }
  char num[32];
  if (std::isfinite(v))
    std::snprintf(num, sizeof num, sel.n == 2 ? "%.4f A" : "%.3f deg", v + 0.0);
  else
    std::snprintf(num, sizeof num, "--");
  const char* what = sel.n == 2 ? "distance" : sel.n == 3 ? "angle" : "dihedral";
  std::snprintf(rest, left, ": %s %s%s%s", what, num,
                sel.n == 3 ? " at the middle atom" : "",
                periodic() ? " (minimum image)" : "");
}

void announce() {
  if (sel.n == 0) {
    std::fprintf(stderr, "(Measure: selection cleared.)\n");
    return;
  }
  char line[160];
  describe(line, sizeof line);
  std::fprintf(stderr, "(Measure: %s.)\n", line);
}

} // namespace

void measurepick(int a) {
  // Stale indices go first, so they neither count towards the limit nor show up in the printed
  // line.
  prune();
  if (a < 0) {
    // A click on empty space with nothing selected changes nothing and prints nothing.
    if (sel.n == 0) return;
    sel.n = 0;
    announce();
    return;
  }
  for (int k = 0; k < sel.n; ++k)
    if (sel.atoms[k] == a) {
      // Closing the gap keeps the order of the others: taking 5 out of 3 5 9 leaves 3 9, and the
      // mark of 9 changes from 3 to 2.
      for (int j = k + 1; j < sel.n; ++j) sel.atoms[j - 1] = sel.atoms[j];
      --sel.n;
      announce();
      return;
    }
  // Reached only by an atom not yet selected, because picking one of the four again has returned
  // above. The new atom becomes the first of a fresh selection.
  if (sel.n == MEASUREMAX) sel.n = 0;
  sel.atoms[sel.n++] = a;
  announce();
}

bool measuring() { return sel.n > 0; }

void measureline(char* out, int size) {
  prune();
  if (sel.n == 0) {
    std::snprintf(out, size, "nothing selected");
    return;
  }
  describe(out, size);
}

void placemarks() {
  prune();
  double mv[16], pr[16];
  int vp[4];
  picturematrices(mv, pr, vp);
  const float h = static_cast<float>(vs.ysize); // window rows: the viewport may be inset
  for (int k = 0; k < sel.n; ++k) {
    const int a = sel.atoms[k];
    double d[3], o[3];
    coresource.drawpos(a, d);
    Mark& m = marks[k];
    // A depth outside 0 to 1 lies in front of the near plane or behind the far one; such an atom
    // gets no mark, but still counts in the measurement.
    m.shown = gluProject(d[0], d[1], d[2], mv, pr, vp, &o[0], &o[1], &o[2]) == GL_TRUE &&
              o[2] >= 0.0 && o[2] <= 1.0;
    m.x = static_cast<float>(o[0]);
    // OpenGL counts rows from the bottom and the layer from the top: in a window of 500 rows, 480
    // becomes 20.
    m.y = h - static_cast<float>(o[1]);
  }
}

void drawmeasure(int w, float top, char* line, int size) {
  measureline(line, size);
  for (int k = 0; k < sel.n; ++k) {
    const Mark& m = marks[k];
    if (!m.shown) continue;
    overlay::outline(m.x - 11, m.y - 11, 22, 22, kMark);
    // Room enough for the number, which is at most MEASUREMAX.
    char n[4];
    std::snprintf(n, sizeof n, "%d", k + 1);
    overlay::text(m.x + 13, m.y - 8, AUX_FONT_SMALL, kMark, n);
  }
  const int lh = auxTextHeight(AUX_FONT_FIXED);
  const float tw = static_cast<float>(auxTextWidth(AUX_FONT_FIXED, line));
  // The backing leaves 6 pixels on either side of the text and is cut to the window's width when
  // the line is longer.
  overlay::rect(0, top, tw + 12 < w ? tw + 12 : static_cast<float>(w), lh + 6.0f, kBlack, 0.55f);
  overlay::text(6, top + lh, AUX_FONT_FIXED, kWhite, line);
}

} // namespace zc
