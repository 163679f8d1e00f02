// The middle button adds a carbon atom under the pointer.
#include "glheaders.h"

#include <cmath>
#include <cstdio>

#include "auxkit.h"
#include "core.h"
#include "overlap.h"
#include "pointer.h"
#include "viewer.h"
#include "viewstate.h"

namespace zc {

namespace {

// A slot above the atoms read holds zeros, but nothing should depend on that:
// the new atom is carbon of species 1, at rest, with no history, no stress
// and no group.
void fresh_atom(int n) {
  State& s = sim;
  s.Ispe[n] = 1;
  s.Ibflag[n] = 0;
  s.Nkvr[n] = -1;
  s.Vx[n] = s.Vy[n] = s.Vz[n] = 0.0;
  s.Fx[n] = s.Fy[n] = s.Fz[n] = 0.0;
  s.Ax1[n] = s.Ay1[n] = s.Az1[n] = 0.0;
  s.Ax2[n] = s.Ay2[n] = s.Az2[n] = 0.0;
  s.Ax3[n] = s.Ay3[n] = s.Az3[n] = 0.0;
  s.Epi[n] = 0.0;
  s.Sxx[n] = s.Syy[n] = s.Szz[n] = s.Sxy[n] = s.Syz[n] = s.Szx[n] = 0.0;
  s.Sxxta[n] = s.Syyta[n] = s.Szzta[n] = s.Sxyta[n] = s.Syzta[n] = s.Szxta[n] = 0.0;
  s.Sxxdisp[n] = s.Syydisp[n] = s.Szzdisp[n] = s.Sxydisp[n] = s.Syzdisp[n] = s.Szxdisp[n] = 0.0;
}

} // namespace

void NewAtom() {
  State& s = sim;
  if (s.Nmole >= NMAX || s.Nshow >= NSMAX) {
    std::fprintf(stderr, "(New atom refused: Nmole=%d, Nshow=%d; at most %d each.)\n", s.Nmole,
                 s.Nshow, NMAX);
    return;
  }
  int x, y;
  auxGetMouseLoc(&x, &y);

  // The point under the pointer's pixel in the plane through the cell centre
  // that faces the viewer, in the current view.
  const double centre[3] = {0.0, 0.0, 0.0};
  double mv[16], q[3];
  if (!pointerplane(centre, x, y, mv, q)) {
    std::fprintf(stderr, "(New atom refused: no point under the pointer in this view.)\n");
    return;
  }
  const double px = q[0], py = q[1], pz = q[2];
  // The new position, from window-aligned space into the model; adding 0
  // turns a -0 from the unprojection into 0.
  const double nx = px / (s.Celx * vs.TransFacX) + 0.0;
  const double ny = py / (s.Celx * vs.TransFacY) + 0.0;
  const double nz = pz / (s.Celx * vs.TransFacZ) + 0.0;
  // An atom on top of another (or its periodic image) would divide the
  // forces by zero.
  double dist = 0.0;
  const int other = overlap(nx, ny, nz, s.Nmole, dist);
  if (other >= 0) {
    std::fprintf(stderr, "(New atom refused: %.4f A from atom %d, closer than %g A.)\n", dist,
                 other + 1, MINSEP);
    return;
  }

  std::fprintf(stderr, "%d %d\n", x, y);
  std::fprintf(stderr, "%e %e\n", static_cast<double>(x), static_cast<double>(y));

  // Its offset from the centre along the window's axes, in view units.
  const float xv = static_cast<float>(mv[0] * px + mv[4] * py + mv[8] * pz);
  const float yv = static_cast<float>(mv[1] * px + mv[5] * py + mv[9] * pz);
  std::fprintf(stderr, "%e %e\n", xv, yv);
  const float xc = static_cast<float>(xv / (s.Celx * vs.TransFacX));
  const float yc = static_cast<float>(yv / (s.Celx * vs.TransFacY));
  std::fprintf(stderr, "%e %e\n", xc, yc);

  s.Nmole += 1;
  std::fprintf(stderr, "(Nmole)%d\n", s.Nmole);
  const int n = s.Nmole - 1;
  s.Ishow[s.Nshow] = n;
  s.Nshow += 1;
  std::fprintf(stderr, "(Nshow)%d\n", s.Nshow);
  fresh_atom(n);

  s.X[n] = xc;
  s.Y[n] = yc;
  s.Z[n] = 0.0;
  std::fprintf(stderr, "%e %e %e\n", s.X[n], s.Y[n], s.Z[n]);
  tographic(n);
  std::fprintf(stderr, "%e %e %e\n", s.xx[n], s.yy[n], s.zz[n]);

  s.X[n] = nx;
  s.Y[n] = ny;
  s.Z[n] = nz;
  tographic(n);
  std::fprintf(stderr, "%e %e %e\n", s.X[n], s.Y[n], s.Z[n]);
}

} // namespace zc
