// The Runge-Kutta start-up and the Gear predictor-corrector steps.
#include <cmath>

#include "core.h"
#include "gearblock.h"
#include "kinetic.h"
#include "spring.h"

namespace zc {

namespace {

// Predicted accelerations of one step, and the Runge-Kutta stage data of the
// start-up; fixed size, reused.
double Px[NMAX], Py[NMAX], Pz[NMAX];
// The fourth stage is not stored: its slopes are still in Vx..Vz and Fx..Fz of sim when rkstep
// forms the weighted sum.
struct Rk {
  double x0[NMAX], y0[NMAX], z0[NMAX];
  double vx0[NMAX], vy0[NMAX], vz0[NMAX];
  double kx[3][NMAX], ky[3][NMAX], kz[3][NMAX];    // position slopes of stages 1..3
  double kvx[3][NMAX], kvy[3][NMAX], kvz[3][NMAX]; // velocity slopes of stages 1..3
} rk;

// One classical Runge-Kutta step; the forces at the start are in Fx..Fz.
void rkstep() {
  State& s = sim;
  const int n = s.Nmole;
  const double h = s.Dtd;
  const double h2 = h / 2;
  for (int i = 0; i < n; ++i) {
    rk.x0[i] = s.X[i];
    rk.y0[i] = s.Y[i];
    rk.z0[i] = s.Z[i];
    rk.vx0[i] = s.Vx[i];
    rk.vy0[i] = s.Vy[i];
    rk.vz0[i] = s.Vz[i];
  }
  // Stages 1 to 3: slopes from the current values, then the next trial point.
  for (int st = 0; st < 3; ++st) {
    // Stages 1 and 2 lead to trial points half a step on, stage 3 to one a full step on, each
    // measured from the saved start.
    const double hs = st < 2 ? h2 : h;
    for (int i = 0; i < n; ++i) {
      rk.kx[st][i] = s.Vx[i];
      rk.ky[st][i] = s.Vy[i];
      rk.kz[st][i] = s.Vz[i];
      rk.kvx[st][i] = s.Fx[i];
      rk.kvy[st][i] = s.Fy[i];
      rk.kvz[st][i] = s.Fz[i];
      s.X[i] = rk.x0[i] + hs * rk.kx[st][i];
      s.Y[i] = rk.y0[i] + hs * rk.ky[st][i];
      s.Z[i] = rk.z0[i] + hs * rk.kz[st][i];
      s.Vx[i] = rk.vx0[i] + hs * rk.kvx[st][i];
      s.Vy[i] = rk.vy0[i] + hs * rk.kvy[st][i];
      s.Vz[i] = rk.vz0[i] + hs * rk.kvz[st][i];
    }
    // The clock follows the trial point: it gains half a step after stages 1 and 3, and stands
    // still after stage 2, whose trial point is also at mid-step.
    if (st != 1) s.Times += h2 * s.Tunit;
    inter();
    springforce();
  }
  const double h6 = h / 6;
  for (int i = 0; i < n; ++i) {
    // The weights are 1, 2, 2, 1 over 6. Positions go first because Vx..Vz still hold the fourth
    // position slope until the velocity lines overwrite it.
    s.X[i] = rk.x0[i] + h6 * (((rk.kx[0][i] + 2 * rk.kx[1][i]) + 2 * rk.kx[2][i]) + s.Vx[i]);
    s.Y[i] = rk.y0[i] + h6 * (((rk.ky[0][i] + 2 * rk.ky[1][i]) + 2 * rk.ky[2][i]) + s.Vy[i]);
    s.Z[i] = rk.z0[i] + h6 * (((rk.kz[0][i] + 2 * rk.kz[1][i]) + 2 * rk.kz[2][i]) + s.Vz[i]);
    s.Vx[i] = rk.vx0[i] + h6 * (((rk.kvx[0][i] + 2 * rk.kvx[1][i]) + 2 * rk.kvx[2][i]) + s.Fx[i]);
    s.Vy[i] = rk.vy0[i] + h6 * (((rk.kvy[0][i] + 2 * rk.kvy[1][i]) + 2 * rk.kvy[2][i]) + s.Fy[i]);
    s.Vz[i] = rk.vz0[i] + h6 * (((rk.kvz[0][i] + 2 * rk.kvz[1][i]) + 2 * rk.kvz[2][i]) + s.Fz[i]);
  }
}

void keep_forces(double* ax, double* ay, double* az) {
  const State& s = sim;
  for (int i = 0; i < s.Nmole; ++i) {
    ax[i] = s.Fx[i];
    ay[i] = s.Fy[i];
    az[i] = s.Fz[i];
  }
}

} // namespace

void kinetic() {
  State& s = sim;
  double ek = 0.0;
  int nfree = 0;
  for (int i = 0; i < s.Nmole; ++i) {
    if (s.Ibflag[i] != 0) continue;
    ek += s.Ekmas[s.Ispe[i]] * ((s.Vx[i] * s.Vx[i] + s.Vy[i] * s.Vy[i]) + s.Vz[i] * s.Vz[i]);
    ++nfree;
  }
  s.Ek = ek;
  // This is Ek = 3/2 nfree BOLTZ Tcur solved for Tcur.
  s.Tcur = nfree > 0 ? (2.0 / 3.0) * s.Ek / (s.BOLTZ * nfree) : 0.0;
}

// The entries depend on Dtd, so this has to run again whenever Dtd changes. Indices start at 1;
// row and column 0 stay zero.
void gearcoef() {
  State& s = sim;
  const double h = s.Dtd;
  for (auto& row : s.Af)
    for (double& a : row) a = 0.0;
  for (double& a : s.Saf) a = 0.0;
  s.Af[1][1] = 1.0;
  s.Af[1][2] = h;
  // The three acceleration weights sum to h h / 2, as 19 - 10 + 3 is 12 of 24. Likewise row 2 sums
  // to h and row 3 to 1.
  s.Af[1][3] = (19 * (h * h)) / 24;
  s.Af[1][4] = (-10 * (h * h)) / 24;
  s.Af[1][5] = (3 * (h * h)) / 24;
  s.Af[2][2] = 1.0;
  s.Af[2][3] = (23 * h) / 12;
  s.Af[2][4] = (-16 * h) / 12;
  s.Af[2][5] = (5 * h) / 12;
  s.Af[3][3] = 3.0;
  s.Af[3][4] = -3.0;
  s.Af[3][5] = 1.0;
  s.Saf[1] = (19 * (h * h)) / 240;
  s.Saf[2] = (3 * h) / 8;
  s.Saf[3] = 1.0;
}

void gearprec() {
  State& s = sim;
  const int n = s.Nmole;
  gearpredict(n, s.Af, s.X, s.Vx, s.Ax1, s.Ax2, s.Ax3, Px);
  gearpredict(n, s.Af, s.Y, s.Vy, s.Ay1, s.Ay2, s.Ay3, Py);
  gearpredict(n, s.Af, s.Z, s.Vz, s.Az1, s.Az2, s.Az3, Pz);
  s.Times += s.Dtd * s.Tunit;
  inter();
  springforce();
  const double c1 = s.Saf[1], c2 = s.Saf[2], c3 = s.Saf[3];
  gearcorrect(n, c1, c2, c3, s.Fx, Px, s.X, s.Vx, s.Ax3);
  gearcorrect(n, c1, c2, c3, s.Fy, Py, s.Y, s.Vy, s.Ay3);
  gearcorrect(n, c1, c2, c3, s.Fz, Pz, s.Z, s.Vz, s.Az3);
  pbc();
  boundc();
  kinetic();
}

void integs() {
  State& s = sim;
  inter();
  springforce();
  keep_forces(s.Ax1, s.Ay1, s.Az1);
  rkstep();
  // rkstep leaves the forces of its last trial point, so they are worked out again at the point
  // reached, for the history and as the next step's first slope.
  inter();
  springforce();
  keep_forces(s.Ax2, s.Ay2, s.Az2);
  rkstep();
  inter();
  springforce();
  keep_forces(s.Ax3, s.Ay3, s.Az3);
}

} // namespace zc
