// Forces, energies, atomic stress and bond list for the current positions: the
// bond-order potential between carbon atoms and the two Lennard-Jones terms.
// Every loop runs in list order, then atom-number order; that order fixes the
// sums, so results are reproducible to the bit.
#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "angular.h"
#include "bondpow.h"
#include "core.h"
#include "cutoff.h"
#include "lj.h"
#include "ljblock.h"
#include "mimage.h"
#include "nearlist.h"
#include "pairblock.h"
#include "tripblock.h"

namespace zc {

namespace {

// A bond b between Il[b] and Jl[b]. Its two directions ("sides") are 2b, seen
// from Il[b] towards Jl[b], and 2b + 1, seen from Jl[b].
struct Bond {
  double dx, dy, dz, r; // from Il[b] to Jl[b]
  double f, fd;         // fc(r), fc'(r)
  double er, ea;        // exp(-lamR (r - Re0)), exp(-lamA (r - Re0))
  double bbar;
};

// The triplets, centre i, partner j, third atom k, one array to a field:
// the bond side (i towards j) and the vectors pi, pj, pk, so that J pi,
// -J pj and -J pk are the forces on i, j and k; and what the stress needs
// besides J, filled only when the stress is wanted: the radial coefficients
// and the vectors u (i to j) and v (i to k).
struct Triplets {
  std::vector<int> i, j, k, side;
  std::vector<double> pix, piy, piz, pjx, pjy, pjz, pkx, pky, pkz;
  std::vector<double> qij, qik, qjk, ux, uy, uz, vx, vy, vz;

  // Room for n triplets (and their stress terms if asked); grows by at
  // least double, so that steady runs stop allocating.
  void reserve(std::size_t n, bool stress) {
    if (i.size() < n) {
      const std::size_t m = std::max(n, 2 * i.size());
      for (auto* v : {&i, &j, &k, &side}) v->resize(m);
      for (auto* v : {&pix, &piy, &piz, &pjx, &pjy, &pjz, &pkx, &pky, &pkz}) v->resize(m);
    }
    if (stress && qij.size() < n) {
      const std::size_t m = std::max(n, 2 * qij.size());
      for (auto* v : {&qij, &qik, &qjk, &ux, &uy, &uz, &vx, &vy, &vz}) v->resize(m);
    }
  }
};

// A carbon atom within Rc2 of a centre: the vector from the centre, its
// length, inverse length and direction, and the cutoff function there, worked
// out once for every triplet that uses it.
struct Near {
  int k;
  double x, y, z, r2;
  double r, inv, ux, uy, uz;
  double f, fd;
};

// Working tables. The bond tables hold every candidate pair, so they
// cannot overflow; the triplet tables (their worst case is far too large to
// hold at rest) grow when needed and keep their room, so steady runs allocate
// nothing.
Bond bonds[NPAIRMAX];
double nsum[2 * NPAIRMAX]; // angular sum of each bond side
double jfac[2 * NPAIRMAX]; // -dE/dN of each bond side
Near nearby[NMAX][NMAX];
int nnear[NMAX];
// 1 + the place of atom b in nearby[a], 0 if b is not near a; the entries
// set, as a * NMAX + b, so that the next call clears just those.
short nearat[NMAX][NMAX];
int nearset[2 * NPAIRMAX];
int nnearset;
int candhit[NPAIRMAX]; // the candidates that findbonds looks at
Triplets trips;
std::size_t ntrip; // triplets in use

struct Consts {
  double vr0, va0, lamr, lama;
  double rc1, rc2, rc2sq;
  AngularConsts ang;
  bool stress; // this evaluation fills the stress arrays
};

// The separations of the guarded carbon pairs, with their lengths and
// directions.
struct NearPairs {
  double dx[NPAIRMAX], dy[NPAIRMAX], dz[NPAIRMAX], r2[NPAIRMAX];
  double r[NPAIRMAX], inv[NPAIRMAX], ux[NPAIRMAX], uy[NPAIRMAX], uz[NPAIRMAX];
};
NearPairs nearw;

// Every carbon atom within Rc2 of each carbon atom, ascending, from the
// guarded list of carbon pairs (in the order of the all-pairs search, so each
// entry equals that search's). The vector of the reversed pair is the exact
// negation.
void findnear(const Cell& cl, const Consts& k) {
  const State& s = sim;
  const double rc2sq = k.rc2sq;
  short* flat = &nearat[0][0];
  for (int e = 0; e < nnearset; ++e) flat[nearset[e]] = 0;
  nnearset = 0;
  for (int a = 0; a < s.Nmole; ++a) nnear[a] = 0;
  const PairList& pl = Nearpairs;
  NearPairs& w = nearw;
  separations(pl.n, pl.a, pl.b, cl, w.dx, w.dy, w.dz, w.r2);
  unitvectors(pl.n, w.dx, w.dy, w.dz, w.r2, w.r, w.inv, w.ux, w.uy, w.uz);
  for (int p = 0; p < pl.n; ++p) {
    const double r2 = w.r2[p];
    if (!(r2 <= rc2sq)) continue;
    const int a = pl.a[p], b = pl.b[p];
    const double dx = w.dx[p], dy = w.dy[p], dz = w.dz[p];
    const double r = w.r[p], inv = w.inv[p], ux = w.ux[p], uy = w.uy[p], uz = w.uz[p];
    const double f = fcut(r, k.rc1, k.rc2), fd = fcutd(r, k.rc1, k.rc2);
    nearby[a][nnear[a]] = Near{b, dx, dy, dz, r2, r, inv, ux, uy, uz, f, fd};
    nearat[a][b] = static_cast<short>(++nnear[a]);
    nearby[b][nnear[b]] = Near{a, -dx, -dy, -dz, r2, r, inv, -ux, -uy, -uz, f, fd};
    nearat[b][a] = static_cast<short>(++nnear[b]);
    nearset[nnearset++] = a * NMAX + b;
    nearset[nnearset++] = b * NMAX + a;
  }
}

// The vector from a centre to its partner, with its length, inverse length
// and direction.
struct Side {
  double x, y, z, r, inv, hx, hy, hz;
};

// Triplets recorded but not yet worked out: their inputs, and the first of
// them in the triplet table.
TripIn tin;
double tfg[kTripBlock];
int nin;
std::size_t tbase;

// Works out the pending triplets, adding to the angular sums in order.
void flushtriplets(const Consts& k) {
  Triplets& t = trips;
  const std::size_t b = tbase;
  TripOut out{tfg,
              t.pix.data() + b, t.piy.data() + b, t.piz.data() + b,
              t.pjx.data() + b, t.pjy.data() + b, t.pjz.data() + b,
              t.pkx.data() + b, t.pky.data() + b, t.pkz.data() + b,
              nullptr, nullptr, nullptr};
  if (k.stress) {
    out.qij = t.qij.data() + b;
    out.qik = t.qik.data() + b;
    out.qjk = t.qjk.data() + b;
  }
  tripletblock(nin, tin, k.ang, k.stress, out);
  const int* side = t.side.data() + b;
  for (int e = 0; e < nin; ++e) nsum[side[e]] += tfg[e];
  tbase += nin;
  nin = 0;
}

// Appends a triplet; its angular terms follow in the next flush.
// Inlined: a call per triplet costs as much as the copying.
__attribute__((always_inline)) inline void addtriplet(int i, int j, int side, const Side& u,
                                                     const Near& v, const Consts& k) {
  if (nin == kTripBlock) flushtriplets(k);
  const int e = nin++;
  tin.ux[e] = u.x;
  tin.uy[e] = u.y;
  tin.uz[e] = u.z;
  tin.ur[e] = u.r;
  tin.uinv[e] = u.inv;
  tin.uhx[e] = u.hx;
  tin.uhy[e] = u.hy;
  tin.uhz[e] = u.hz;
  tin.vx[e] = v.x;
  tin.vy[e] = v.y;
  tin.vz[e] = v.z;
  tin.vr[e] = v.r;
  tin.vinv[e] = v.inv;
  tin.vhx[e] = v.ux;
  tin.vhy[e] = v.uy;
  tin.vhz[e] = v.uz;
  tin.f[e] = v.f;
  tin.fd[e] = v.fd;
  Triplets& t = trips;
  const std::size_t q = ntrip;
  t.i[q] = i;
  t.j[q] = j;
  t.k[q] = v.k;
  t.side[q] = side;
  if (k.stress) {
    t.ux[q] = u.x;
    t.uy[q] = u.y;
    t.uz[q] = u.z;
    t.vx[q] = v.x;
    t.vy[q] = v.y;
    t.vz[q] = v.z;
  }
  ++ntrip;
}

// Bonds from the candidate list, and for each bond its triplets, interleaved
// by third atom: for each k, first centre i, then centre j.
void findbonds(const Cell& cl, const Consts& k, bool finite) {
  State& s = sim;
  findnear(cl, k);
  ntrip = 0;
  nin = 0;
  tbase = 0;
  // A candidate is a bond exactly when it is near: the same vector and the
  // same test. Only a non-finite distance, which the near test refuses,
  // takes the direct test (which keeps it). With every coordinate finite
  // the near candidates are picked first, in order, without a branch.
  int nhit = 0;
  if (finite) {
    for (int p = 0; p < s.Kkm; ++p) {
      candhit[nhit] = p;
      nhit += nearat[s.Ill[p]][s.Jll[p]] != 0;
    }
  } else {
    for (int p = 0; p < s.Kkm; ++p) candhit[nhit++] = p;
  }
  int nb = 0;
  for (int h = 0; h < nhit; ++h) {
    const int p = candhit[h];
    const int i = s.Ill[p], j = s.Jll[p];
    double dx, dy, dz, r, inv, hx, hy, hz;
    if (const int q = nearat[i][j]) {
      const Near& e = nearby[i][q - 1];
      dx = e.x;
      dy = e.y;
      dz = e.z;
      r = e.r;
      inv = e.inv;
      hx = e.ux;
      hy = e.uy;
      hz = e.uz;
    } else {
      if (finite) continue;
      separation(cl, i, j, dx, dy, dz);
      const double r2 = dx * dx + dy * dy + dz * dz;
      if (r2 > k.rc2sq) continue;
      r = std::sqrt(r2);
      inv = 1.0 / r;
      hx = dx / r;
      hy = dy / r;
      hz = dz / r;
    }
    Bond& b = bonds[nb];
    b.dx = dx;
    b.dy = dy;
    b.dz = dz;
    b.r = r;
    s.Il[nb] = i;
    s.Jl[nb] = j;
    nsum[2 * nb] = nsum[2 * nb + 1] = 0.0;
    const Side ui{dx, dy, dz, r, inv, hx, hy, hz};
    const Side uj{-dx, -dy, -dz, r, inv, -hx, -hy, -hz};

    const Near* ni = nearby[i];
    const Near* nj = nearby[j];
    const int mi = nnear[i], mj = nnear[j];
    // Room for every triplet this bond can add.
    const std::size_t need = ntrip + mi + mj;
    trips.reserve(need, k.stress);
    int ai = 0, aj = 0;
    while (ai < mi || aj < mj) {
      const int ki = ai < mi ? ni[ai].k : INT_MAX;
      const int kj = aj < mj ? nj[aj].k : INT_MAX;
      const int kk = ki < kj ? ki : kj;
      if (ki == kk) {
        if (kk != j) addtriplet(i, j, 2 * nb, ui, ni[ai], k);
        ++ai;
      }
      if (kj == kk) {
        if (kk != i) addtriplet(j, i, 2 * nb + 1, uj, nj[aj], k);
        ++aj;
      }
    }
    ++nb;
  }
  flushtriplets(k);
  s.Km = nb;
}

// Bond energies; returns their sum in units of Unite.
double bondenergies(const Consts& k) {
  State& s = sim;
  const double delta = s.Delta, re0 = s.Re0;
  double* epi = s.Epi;
  // (1 + N)^-delta and (1 + N)^(-delta - 1) of every bond side.
  static double pw[2 * NPAIRMAX], pw1[2 * NPAIRMAX];
  bondpowblock(2 * s.Km, nsum, -delta, -delta - 1.0, pw, pw1);
  double sum = 0.0;
  for (int b = 0; b < s.Km; ++b) {
    Bond& bd = bonds[b];
    const double r = bd.r;
    const double bij = pw[2 * b];
    const double bji = pw[2 * b + 1];
    bd.bbar = (bji + bij) * 0.5;
    bd.f = fcut(r, k.rc1, k.rc2);
    bd.fd = fcutd(r, k.rc1, k.rc2);
    bd.er = std::exp(-k.lamr * (r - re0));
    bd.ea = std::exp(-k.lama * (r - re0));
    const double eb = bd.f * k.vr0 * bd.er - bd.bbar * (bd.f * k.va0 * bd.ea);
    sum += eb;
    epi[s.Il[b]] += 0.5 * eb;
    epi[s.Jl[b]] += 0.5 * eb;
    // -dE/dN of each side; VA(rij) of a triplet is that of its bond.
    const double va = k.va0 * bd.f * bd.ea;
    jfac[2 * b] = va * (-delta) * pw1[2 * b] * 0.5;
    jfac[2 * b + 1] = va * (-delta) * pw1[2 * b + 1] * 0.5;
  }
  return sum;
}

// Adds the pair stress a_alpha g a_beta to atoms i and j.
inline void pairstress(State& s, int i, int j, double dx, double dy, double dz, double g) {
  const double xx = dx * g * dx, yy = dy * g * dy, zz = dz * g * dz;
  const double xy = dx * g * dy, yz = dy * g * dz, zx = dz * g * dx;
  s.Sxx[i] += xx;
  s.Syy[i] += yy;
  s.Szz[i] += zz;
  s.Sxy[i] += xy;
  s.Syz[i] += yz;
  s.Szx[i] += zx;
  s.Sxx[j] += xx;
  s.Syy[j] += yy;
  s.Szz[j] += zz;
  s.Sxy[j] += xy;
  s.Syz[j] += yz;
  s.Szx[j] += zx;
}

// Pair forces of the bonds.
void pairforces(const Consts& k) {
  State& s = sim;
  double *fx = s.Fx, *fy = s.Fy, *fz = s.Fz;
  for (int b = 0; b < s.Km; ++b) {
    const Bond& bd = bonds[b];
    const int i = s.Il[b], j = s.Jl[b];
    const double vrd = k.vr0 * bd.er * (bd.f * (-k.lamr) + bd.fd);
    const double vad = k.va0 * bd.ea * (bd.f * (-k.lama) + bd.fd);
    const double g = (vrd - bd.bbar * vad) / bd.r;
    fx[i] += g * bd.dx;
    fy[i] += g * bd.dy;
    fz[i] += g * bd.dz;
    fx[j] -= g * bd.dx;
    fy[j] -= g * bd.dy;
    fz[j] -= g * bd.dz;
    if (k.stress) pairstress(s, i, j, bd.dx, bd.dy, bd.dz, g);
  }
}

// Adds m (Qa a a + Qb b b) to the stress of atom n.
inline void tripstress(State& s, int n, double m, double qa, double ax, double ay, double az,
                       double qb, double bx, double by, double bz) {
  s.Sxx[n] += m * (qa * ax * ax + qb * bx * bx);
  s.Syy[n] += m * (qa * ay * ay + qb * by * by);
  s.Szz[n] += m * (qa * az * az + qb * bz * bz);
  s.Sxy[n] += m * (qa * ax * ay + qb * bx * by);
  s.Syz[n] += m * (qa * ay * az + qb * by * bz);
  s.Szx[n] += m * (qa * az * ax + qb * bz * bx);
}

// Bond-order forces. The stress takes -J: like the pair part it is then
// dE/dr / r for each side of the triangle, and sums to the virial.
void bondorderforces(bool stress) {
  State& s = sim;
  double *fx = s.Fx, *fy = s.Fy, *fz = s.Fz;
  const Triplets& t = trips;
  const int *ti = t.i.data(), *tj = t.j.data(), *tk = t.k.data(), *side = t.side.data();
  const double *pix = t.pix.data(), *piy = t.piy.data(), *piz = t.piz.data();
  const double *pjx = t.pjx.data(), *pjy = t.pjy.data(), *pjz = t.pjz.data();
  const double *pkx = t.pkx.data(), *pky = t.pky.data(), *pkz = t.pkz.data();
  for (std::size_t q = 0; q < ntrip; ++q) {
    const double jf = jfac[side[q]];
    const int i = ti[q], j = tj[q], k = tk[q];
    fx[i] += jf * pix[q];
    fy[i] += jf * piy[q];
    fz[i] += jf * piz[q];
    fx[j] += -jf * pjx[q];
    fy[j] += -jf * pjy[q];
    fz[j] += -jf * pjz[q];
    fx[k] += -jf * pkx[q];
    fy[k] += -jf * pky[q];
    fz[k] += -jf * pkz[q];
    if (!stress) continue;
    const double ux = t.ux[q], uy = t.uy[q], uz = t.uz[q];
    const double vx = t.vx[q], vy = t.vy[q], vz = t.vz[q];
    const double wx = vx - ux, wy = vy - uy, wz = vz - uz;
    const double m = -jf;
    tripstress(s, i, m, t.qij[q], ux, uy, uz, t.qik[q], vx, vy, vz);
    tripstress(s, j, m, t.qij[q], ux, uy, uz, t.qjk[q], wx, wy, wz);
    tripstress(s, k, m, t.qik[q], vx, vy, vz, t.qjk[q], wx, wy, wz);
  }
}

// The carbon Lennard-Jones candidates of the sub-list: vector, squared
// length, and the energy and force factor the pair would have.
struct LjPairs {
  double dx[NPAIRMAX], dy[NPAIRMAX], dz[NPAIRMAX], r2[NPAIRMAX];
  double en[NPAIRMAX], g[NPAIRMAX];
};
LjPairs ljc;

// Carbon 1 - carbon 2 pairs within Rcljc, from their guarded sub-list in
// candidate order; returns their sum in units of Unite. The pair values are
// worked out over the whole list first (ljblock.h), then summed in order for
// the pairs within the cutoff.
double ljcarbon(const Cell& cl, bool stress) {
  State& s = sim;
  double *fx = s.Fx, *fy = s.Fy, *fz = s.Fz;
  double* epi = s.Epi;
  const double rcsq = s.Rcljc * s.Rcljc;
  // Every pair of this list has pair code 3.
  const double a = s.Alj[3], b = s.Blj[3];
  const int n = Ljcpairs.n;
  separations(n, Ljcpairs.a, Ljcpairs.b, cl, ljc.dx, ljc.dy, ljc.dz, ljc.r2);
  ljcarbonblock(n, ljc.r2, a, b, ljc.en, ljc.g);
  double sum = 0.0;
  // The first atom's energy and force are held while it stays the same
  // (the list runs by first atom, and the second is never the first): the
  // same additions in the same order, without a round trip through memory.
  int cur = -1;
  double ei = 0.0, gx = 0.0, gy = 0.0, gz = 0.0;
  for (int p = 0; p < n; ++p) {
    if (ljc.r2[p] > rcsq) continue;
    const int i = Ljcpairs.a[p], j = Ljcpairs.b[p];
    if (i != cur) {
      if (cur >= 0) {
        epi[cur] = ei;
        fx[cur] = gx;
        fy[cur] = gy;
        fz[cur] = gz;
      }
      cur = i;
      ei = epi[i];
      gx = fx[i];
      gy = fy[i];
      gz = fz[i];
    }
    const double dx = ljc.dx[p], dy = ljc.dy[p], dz = ljc.dz[p];
    const double en = ljc.en[p], g = ljc.g[p];
    sum += en;
    ei += 0.5 * en;
    epi[j] += 0.5 * en;
    gx += g * dx;
    gy += g * dy;
    gz += g * dz;
    fx[j] -= g * dx;
    fy[j] -= g * dy;
    fz[j] -= g * dz;
    if (stress) pairstress(s, i, j, dx, dy, dz, g);
  }
  if (cur >= 0) {
    epi[cur] = ei;
    fx[cur] = gx;
    fy[cur] = gy;
    fz[cur] = gz;
  }
  return sum;
}

// Pairs with copper within Rcljccu, from their guarded sub-list in candidate
// order, switched off between Rcljccul and Rcljccu; returns their sum in
// units of Unite. Forces carry each atom's inverse mass ratio, the stress
// does not.
double ljcopper(const Cell& cl, bool stress) {
  State& s = sim;
  double *fx = s.Fx, *fy = s.Fy, *fz = s.Fz;
  double* epi = s.Epi;
  const double rcsq = s.Rcljc * s.Rcljc;
  const double rcusq = s.Rcljccu * s.Rcljccu;
  const double ra = s.Runit / s.AA;
  const double x0 = s.Rcljccul * s.Runit / s.AA;
  const double slope = ra * s.Facrx;
  double mass[NSPE]; // Tmas[1] / Tmas[species]
  for (int k = 0; k < NSPE; ++k) mass[k] = s.Tmas[k] > 0.0 ? s.Tmas[1] / s.Tmas[k] : 0.0;
  double sum = 0.0;
  for (int p = 0; p < Ljcupairs.n; ++p) {
    const int i = Ljcupairs.a[p], j = Ljcupairs.b[p];
    double dx, dy, dz;
    separation(cl, i, j, dx, dy, dz);
    const double r2 = dx * dx + dy * dy + dz * dz;
    if (r2 > rcsq || !(r2 <= rcusq)) continue;
    const double r = std::sqrt(r2);
    const int n = s.Ispe[i] + s.Ispe[j];
    const double a = s.Alj[n], b = s.Blj[n];
    const double q = ljqfast(r);
    const double x = s.Facrx * (r * s.Runit / s.AA - x0);
    const double sw = cuswitch(x), swd = cuswitchd(x);
    const double en = ljenergy(q, a, b);
    sum += sw * en;
    epi[i] += 0.5 * sw * en;
    epi[j] += 0.5 * sw * en;
    const double g = (1.0 / r) * (slope * swd * en + sw * ljrdedr(q, a, b) * (1.0 / r));
    const double mi = mass[s.Ispe[i]];
    const double mj = mass[s.Ispe[j]];
    fx[i] += mi * g * dx;
    fy[i] += mi * g * dy;
    fz[i] += mi * g * dz;
    fx[j] -= mj * g * dx;
    fy[j] -= mj * g * dy;
    fz[j] -= mj * g * dz;
    if (stress) pairstress(s, i, j, dx, dy, dz, g);
  }
  return sum;
}

} // namespace

void inter() {
  State& s = sim;
  const int n = s.Nmole;
  const Cell cl = cell();
  Consts k;
  k.vr0 = s.Dcc / (s.Scc - 1.0);
  k.va0 = s.Dcc * s.Scc / (s.Scc - 1.0);
  k.lamr = std::sqrt(2.0 * s.Scc) * s.Beta;
  k.lama = std::sqrt(2.0 / s.Scc) * s.Beta;
  k.rc1 = s.Rc1;
  k.rc2 = s.Rc2;
  k.rc2sq = s.Rc2 * s.Rc2;
  k.ang = angularconsts(s.Alpha0, s.C02, s.D02);
  k.stress = Skipstress == 0;

  const bool finite = guardlists(cl);
  for (int a = 0; a < n; ++a) s.Epi[a] = 0.0;
  findbonds(cl, k, finite);

  double ebo = bondenergies(k);
  ebo = ebo * s.Unite;

  for (int a = 0; a < n; ++a) s.Fx[a] = s.Fy[a] = s.Fz[a] = 0.0;
  if (k.stress)
    for (int a = 0; a < n; ++a)
      s.Sxx[a] = s.Syy[a] = s.Szz[a] = s.Sxy[a] = s.Syz[a] = s.Szx[a] = 0.0;
  pairforces(k);
  bondorderforces(k.stress);

  double elj = ljcarbon(cl, k.stress);
  elj = elj * s.Unite;
  const double ecu = ljcopper(cl, k.stress);

  s.Ep = (elj + ebo) + s.Unite * ecu;
  if (k.stress)
    for (int a = 0; a < n; ++a) {
      const double f = s.Unite * 0.5 / s.Avol[s.Ispe[a]];
      s.Sxx[a] *= f;
      s.Syy[a] *= f;
      s.Szz[a] *= f;
      s.Sxy[a] *= f;
      s.Syz[a] *= f;
      s.Szx[a] *= f;
    }
  boundc();
}

} // namespace zc
