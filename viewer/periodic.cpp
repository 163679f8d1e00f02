// Periodic drawing: minimum-image bonds, faded neighbouring images, the cell.
#include "periodic.h"

#include "glheaders.h"

#include <cstdio>

#include "bondlines.h"
#include "core.h"
#include "coresource.h"
#include "hud.h"
#include "primitives.h"
#include "viewer.h"
#include "viewstate.h"

namespace zc {

PeriodicView pv;

namespace {

// Images are drawn at this share of their atom's colour.
constexpr float kFade = 0.35f;
const float kCellColour[4] = {0.55f, 0.55f, 0.55f, 1.0f};

// Edges in x-edge units, in which X, Y and Z are measured; 0 for an open axis.
void periods(double* L) {
  // Celx 20 with Cely 30 gives L[1] = 1.5. The exact 0 of an open axis is a marker that minimage,
  // toface and drawimages test for, so it must not become a small number.
  const State& s = sim;
  L[0] = s.Ipbcx == 0 ? 1.0 : 0.0;
  L[1] = s.Ipbcy == 0 ? s.Cely / s.Celx : 0.0;
  L[2] = s.Ipbcz == 0 ? s.Celz / s.Celx : 0.0;
}

// The pair lists' rule: at most one correction each way.
double minimage(double d, double L) {
  // With L = 1, a difference of 0.9 becomes -0.1, while exactly 0.5 is left alone. A single
  // correction suffices only while the difference is within one and a half periods.
  if (L == 0.0) return d;
  if (d < -L / 2) d += L;
  if (d > L / 2) d -= L;
  return d;
}

// How far along d, from p, the segment p + t d stays in the cell (t in 0 .. 1).
double toface(const double* p, const double* d, const double* L) {
  // The cell is centred on the origin, with faces at plus and minus L/2. The nearest face in the
  // direction of d limits t: from 0.45 along 0.1 with L = 1, t = (0.5 - 0.45) / 0.1 = 0.5. Open
  // axes set no limit.
  double t = 1.0;
  for (int k = 0; k < 3; ++k) {
    if (L[k] == 0.0 || d[k] == 0.0) continue;
    const double bound = d[k] > 0.0 ? L[k] / 2 : -L[k] / 2;
    const double tk = (bound - p[k]) / d[k];
    if (tk < t) t = tk;
  }
  // An atom already past the face it heads for gives a negative t; 0 makes its half a point
  // instead of a line running backwards.
  return t < 0.0 ? 0.0 : t;
}

// sign turns the vector from i to j round for the half that starts at j. The face is found in cell
// units and the drawing factors are applied last, because toface compares with L.
void halfbond(const double* p, const double* d, double sign, const double* L, const double* f,
              double* out) {
  const double m[3] = {sign * d[0], sign * d[1], sign * d[2]};
  const double t = toface(p, m, L);
  for (int k = 0; k < 3; ++k) {
    out[k] = p[k] * f[k];
    out[3 + k] = (p[k] + t * m[k]) * f[k];
  }
}

void factors(double* f) {
  const State& s = sim;
  // Celx on all three axes is intended: Y and Z are in x-edge units too.
  f[0] = s.Celx * vs.TransFacX;
  f[1] = s.Celx * vs.TransFacY;
  f[2] = s.Celx * vs.TransFacZ;
}

void fade(const float* c, float* out) {
  for (int k = 0; k < 3; ++k) out[k] = c[k] * kFade;
  // Only the colour is dimmed; alpha passes through unchanged.
  out[3] = c[3];
}

void drawimages() {
  const State& s = sim;
  double L[3], f[3];
  periods(L);
  factors(f);
  if (L[0] == 0.0 && L[1] == 0.0 && L[2] == 0.0) return;
  float bondcolour[4];
  fade(vs.colset1, bondcolour);
  glMatrixMode(GL_MODELVIEW);
  // Visits the 27 cells around and including the real one. Skipping the centre and shifts along
  // open axes leaves 26 images with three periodic axes, 8 with two and 2 with one.
  for (int ix = -1; ix <= 1; ++ix)
    for (int iy = -1; iy <= 1; ++iy)
      for (int iz = -1; iz <= 1; ++iz) {
        const int n[3] = {ix, iy, iz};
        bool skip = ix == 0 && iy == 0 && iz == 0;
        for (int k = 0; k < 3; ++k) skip = skip || (n[k] != 0 && L[k] == 0.0);
        if (skip) continue;
        glPushMatrix();
        spincontrol(0);
        // Comes after the view transform so that it acts on the model first: the shift runs along
        // the cell's own axes and turns with it.
        glTranslated(n[0] * L[0] * f[0], n[1] * L[1] * f[1], n[2] * L[2] * f[2]);
        for (int i = 0; i < s.Nshow; ++i) {
          const int a = s.Ishow[i];
          float c[4];
          fade(atomcolour(a), c);
          DrawObject(GL_RENDER, a, c);
        }
        // As in the cell itself: a group being dragged is drawn without bonds.
        const int nbonds = vs.motion != -1 && vs.SIGN != 0 ? 0 : s.Km;
        bondlines_begin(bondcolour);
        bondrun_begin();
        for (int k = 0; k < nbonds; ++k) {
          const int p = s.Il[k], q = s.Jl[k];
          double h1[6], h2[6];
          // The halves of a wrapping bond are shifted along with the image, so they meet those of
          // the neighbouring cell at the face. Other bonds use the drawing coordinates directly.
          if (bondhalves(p, q, h1, h2)) {
            bondline(h1[0], h1[1], h1[2], h1[3], h1[4], h1[5]);
            bondline(h2[0], h2[1], h2[2], h2[3], h2[4], h2[5]);
          } else {
            bondline(s.xx[p], s.yy[p], s.zz[p], s.xx[q], s.yy[q], s.zz[q]);
          }
        }
        bondrun_end();
        bondlines_end();
        glPopMatrix();
      }
}

void drawcell() {
  const DrawSettings ds = draw_settings();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  spincontrol(0);
  boundbox(ds, 0.5, 1.0, kCellColour);
  glPopMatrix();
}

} // namespace

void ImagesToggle() {
  pv.images = !pv.images;
  std::fprintf(stderr, pv.images ? "(Periodic images shown.)\n" : "(Periodic images hidden.)\n");
}

bool bondhalves(int i, int j, double* a, double* b) {
  const State& s = sim;
  double L[3];
  periods(L);
  const double pi[3] = {s.X[i], s.Y[i], s.Z[i]}, pj[3] = {s.X[j], s.Y[j], s.Z[j]};
  double d[3];
  bool wraps = false;
  for (int k = 0; k < 3; ++k) {
    const double raw = pj[k] - pi[k];
    d[k] = minimage(raw, L[k]);
    // The exact comparison is sound because minimage returns its argument untouched when it makes
    // no correction. One corrected axis is enough to split the bond.
    wraps = wraps || d[k] != raw;
  }
  // a and b are left unwritten here, so callers may read them only after true.
  if (!wraps) return false;
  double f[3];
  factors(f);
  halfbond(pi, d, 1.0, L, f, a);
  halfbond(pj, d, -1.0, L, f, b);
  return true;
}

// The two switches are independent: the cell follows the legend, even with the images hidden.
void drawperiodic() {
  if (pv.images) drawimages();
  if (hud.legend) drawcell();
}

void cellcaption(char* out, int size) {
  double o[3], e[3][3];
  bool p[3];
  coresource.cell(o, e, p);
  // Here true means periodic, the reverse of the Ipbc flags that periods reads. Periodic x and z
  // give "cell, periodic in x z".
  const bool px = p[0], py = p[1], pz = p[2];
  if (!px && !py && !pz) {
    std::snprintf(out, size, "cell (open)");
    return;
  }
  std::snprintf(out, size, "cell, periodic in%s%s%s", px ? " x" : "", py ? " y" : "",
                pz ? " z" : "");
}

} // namespace zc
