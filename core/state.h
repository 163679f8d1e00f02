// The one simulation state shared by every part of the program. Members keep
// the names the rest of the code (and the users' notes) know them by.
#pragma once

#include <ctime>

namespace zc {

// Capacities.
inline constexpr int NMAX = 200;    // atoms
inline constexpr int NBMAX = 50;    // boundary records
inline constexpr int NGMAX = 5;     // groups
inline constexpr int NGMEM = 200;   // members of one group
inline constexpr int NSMAX = 200;   // shown atoms
// Every pair of NMAX atoms: the candidate lists, the bond list and the
// Lennard-Jones lists can never overflow.
inline constexpr int NPAIRMAX = NMAX * (NMAX - 1) / 2;
inline constexpr int NSPE = 5;      // species codes 0..4
inline constexpr int NPCODE = 9;    // pair codes 0..8
inline constexpr int FNAMELEN = 32; // data file name buffers

struct State {
  // --- physical constants and potential parameters (parame) ---
  double AVOGAD, BOLTZ, CALK, UNITM, EV, AA;
  double Dcc, Scc, Beta, Re0, Rc1, Rc2, Delta, Alpha0, C02, D02;
  double Alj[NPCODE], Blj[NPCODE];
  double Rcljc, Rcljccu, Rcljccuc, Rcljccul, Facrx;
  double Tmas[NSPE];
  double Avol[NPCODE];

  // --- unit scales (input) ---
  double Runit, Tunit, Unite, Unitm;
  double Gmas[NSPE], Ekmas[NSPE];

  // --- run parameters (input) ---
  int Nmole;
  double Celx, Cely, Celz;
  int Ipbcx, Ipbcy, Ipbcz;
  double Dt, Dtd;
  int Nstep, Nse, Nsg;
  double Iprob, Temp, Dtemp;

  // --- per-atom state ---
  double X[NMAX], Y[NMAX], Z[NMAX];
  double Vx[NMAX], Vy[NMAX], Vz[NMAX];
  double Fx[NMAX], Fy[NMAX], Fz[NMAX];
  double Ax1[NMAX], Ay1[NMAX], Az1[NMAX];
  double Ax2[NMAX], Ay2[NMAX], Az2[NMAX];
  double Ax3[NMAX], Ay3[NMAX], Az3[NMAX];
  int Ispe[NMAX];
  int Ibflag[NMAX];
  int Nkvr[NMAX];
  double Epi[NMAX];
  // Atomic stress of the latest force evaluation that computed it. Only the
  // last evaluation of a frame step (and the one of cmd1) does: the run driver
  // sets Skipstress for the others, which leave these arrays as they were.
  // Whatever reads them between frame steps sees the stress of the current
  // positions; inside a frame step they may be older.
  double Sxx[NMAX], Syy[NMAX], Szz[NMAX], Sxy[NMAX], Syz[NMAX], Szx[NMAX];
  double Sxxta[NMAX], Syyta[NMAX], Szzta[NMAX], Sxyta[NMAX], Syzta[NMAX], Szxta[NMAX];
  double Sxxdisp[NMAX], Syydisp[NMAX], Szzdisp[NMAX], Sxydisp[NMAX], Syzdisp[NMAX],
      Szxdisp[NMAX];

  // --- boundary records (input, boundc) ---
  int Ibound[NBMAX];
  int Ibx[NBMAX], Iby[NBMAX], Ibz[NBMAX];
  double Vbx[NBMAX], Vby[NBMAX], Vbz[NBMAX];
  int Nbound;

  // --- groups (input) ---
  int Kkv;
  int Kvmax[NGMAX];
  int Nkv[NGMAX * NGMEM]; // member m of group g at g*NGMEM + m

  // --- candidate pair lists (bkeep) ---
  int Ill[NPAIRMAX], Jll[NPAIRMAX];
  int Kkm;
  int Illlj[NPAIRMAX], Jlllj[NPAIRMAX];
  int Kkljm;

  // --- bonds of the latest force evaluation (inter), drawn by the viewer ---
  int Il[NPAIRMAX], Jl[NPAIRMAX];
  int Km;

  // --- integrator coefficients (gearcoef) ---
  double Af[6][6];
  double Saf[6];

  // --- run scalars ---
  int Ns;
  int Nstr, Nstave;
  double Temp0, Tcur, Times;
  double Ek, Ep, Eh, Ep0, Ek0, Eh0;
  std::time_t Starttime, Endtime;
  double Cputime, Etime;

  // --- viewer values shared with the core ---
  int Gstep;
  int Nshow;
  int Ishow[NSMAX];
  double xx[NMAX], yy[NMAX], zz[NMAX];
  int spdiv;
  double sphere0, stress0;

  // --- data file paths (set by start-up) ---
  char file1[FNAMELEN], file2[FNAMELEN], file3[FNAMELEN], file12[FNAMELEN];
};

// The single instance; zero at program start.
extern State sim;

} // namespace zc
