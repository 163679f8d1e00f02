// The zarncarbon potential on KIM-style arguments: particles with species
// codes, contributing flags and coordinates in angstrom, neighbour lists from
// the caller; energies in eV. Parameters and formula pieces are the core's,
// and so are the elementary functions, correctly rounded (crmath.h), so that
// a result depends on the source alone, not on the C library.
#pragma once

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "angular.h"
#include "bondexp.h"
#include "bondpow.h"
#include "crmath.h"
#include "cutoff.h"
#include "lj.h"

namespace zc::kim {

// The model's species codes and the zarncarbon species they stand for.
enum Species { kCarbon1 = 0, kCarbon2 = 1, kCopper = 2, kNumSpecies = 3 };
inline constexpr int kZcSpecies[kNumSpecies] = {1, 2, 4};

// Neighbour lists: 0 reaches the bond-order cutoff and must be complete for
// non-contributing particles too (a bond order needs both ends' neighbours);
// 1 reaches the Lennard-Jones cutoff.
inline constexpr int kNumLists = 2;

// Derived constants, in eV and angstrom, computed once.
struct Params {
  double vr0, va0, lamr, lama, re0, r1, r2, r2sq, delta;
  AngularConsts ang;
  double alj[9], blj[9]; // eV A^6 and eV A^12, by pair code
  double rcljcsq, rcusq, rcul, facrx;
  double influence;
  double cutoffs[kNumLists];
  int willNotRequestGhostNeighbours[kNumLists];
};

Params makeparams();

// Requested results; a null pointer is not computed.
struct Outputs {
  double* energy = nullptr;
  double* forces = nullptr;         // 3 per particle
  double* particleEnergy = nullptr; // 1 per particle
  double* virial = nullptr;         // xx yy zz yz xz xy
  double* particleVirial = nullptr; // 6 per particle
};

// A carbon neighbour within the bond cutoff, seen from one particle: the
// vector to it, its distance and the cutoff function there (a cache line:
// r == 0.0 tells a coincident pair as r^2 would).
// (Empty constructors: the scratch grows by resizing, and what it grows by
// is written before it is read.)
struct alignas(64) Near {
  Near() {}
  int k;
  double vx, vy, vz, r, rinv, f, fd; // rinv = 1.0 / r
};

// A third atom seen from the centre of one bond side.
struct Third {
  Third() {}
  int near; // its entry in Scratch::near (which may grow, so not a pointer)
  double c, g, gd;
};

// Bonds are valued a block at a time: the angular sums of the block's sides
// first, then their powers and exponentials four at a time (bondpow.h,
// bondexp.h: the correctly rounded values, to the bit), then the energies and
// forces in bond order, as one bond at a time would give them.
inline constexpr int kBondBlock = 64;

// A bond of the block: its ends, its entry in Scratch::near (seen from i),
// whether j contributes, its weight and the ranges of its sides' thirds in Scratch::third,
// [t0, t1) round i and [t1, t2) round j.
struct BlockBond {
  int i, j, near, t0, t1, t2;
  bool jc; // j contributes
  double w;
};

// Working storage of one computation; each concurrent caller brings its own.
// Each particle's neighbour list is fetched once per computation, when first
// needed, and kept as its carbon neighbours within the bond cutoff.
struct Scratch {
  std::vector<int> nearAt; // per particle: first entry in near, -1 before its fetch
  std::vector<int> nearCount;
  std::vector<Near> near;
  std::vector<Third> third; // of the block's sides; grows by at least double
  BlockBond bond[kBondBlock];
  double nsum[2 * kBondBlock], rb[kBondBlock]; // sides' angular sums, bond lengths
  double pw[2 * kBondBlock], pw1[2 * kBondBlock], er[kBondBlock], ea[kBondBlock];
};

// Why a computation was refused; a and b name the particles concerned (-1
// where none is).
enum class Fault { none, species, coordinates, neighbourList, coincident, notFinite };
struct Status {
  Fault fault = Fault::none;
  int a = -1, b = -1;
};

namespace detail {

struct Acc {
  const Outputs& o;
  // Pair term with g = (dE/dr)/r along d = x_b - x_a: forces, and the virial
  // g d d split half to each end. Inlined: it runs a dozen times a bond.
  [[gnu::always_inline]] void pair(int a, int b, double dx, double dy, double dz, double g) const {
    if (o.forces) {
      double* fa = o.forces + 3 * a;
      double* fb = o.forces + 3 * b;
      fa[0] += g * dx;
      fa[1] += g * dy;
      fa[2] += g * dz;
      fb[0] -= g * dx;
      fb[1] -= g * dy;
      fb[2] -= g * dz;
    }
    if (o.virial || o.particleVirial) {
      const double v[6] = {dx * g * dx, dy * g * dy, dz * g * dz,
                           dy * g * dz, dx * g * dz, dx * g * dy};
      if (o.virial)
        for (int c = 0; c < 6; ++c) o.virial[c] += v[c];
      if (o.particleVirial) {
        double* va = o.particleVirial + 6 * a;
        double* vb = o.particleVirial + 6 * b;
        for (int c = 0; c < 6; ++c) {
          va[c] += 0.5 * v[c];
          vb[c] += 0.5 * v[c];
        }
      }
    }
  }
};

// The radial coefficients of one third's angle term through the three
// distances of its triangle (rijinv = 1.0 / rij).
[[gnu::always_inline]] inline void thirdq(const Near& e, const Third& t, double rij, double rijinv,
                                          double& qij, double& qik, double& qjk) {
  const double rik = e.r, rikinv = e.rinv, c = t.c;
  qij = rijinv * e.f * t.gd * (rikinv - c / rij);
  qik = rikinv * (t.g * e.fd + e.f * t.gd * (rijinv - c / rik));
  qjk = -e.f * t.gd / (rij * rik);
}

// A force being summed away from the force array.
struct Sum3 {
  double x, y, z;
};

// The pair term's forces g d on a and -g d on b, as Acc::pair adds them.
[[gnu::always_inline]] inline void addpair(Sum3& a, Sum3& b, double g, double dx, double dy, double dz) {
  a.x += g * dx;
  a.y += g * dy;
  a.z += g * dz;
  b.x -= g * dx;
  b.y -= g * dy;
  b.z -= g * dz;
}
[[gnu::always_inline]] inline void addpair(Sum3& a, double* b, double g, double dx, double dy, double dz) {
  a.x += g * dx;
  a.y += g * dy;
  a.z += g * dz;
  b[0] -= g * dx;
  b[1] -= g * dy;
  b[2] -= g * dz;
}

// The forces of one side's thirds, as Acc::pair adds them, with the sums of
// the centre and the partner held in c and q: only the third's own force
// goes through memory (f is the force array). c, q and every third are
// distinct particles (a third is not the partner, nor, at a nonzero distance,
// the centre), so each sum takes the same additions in the same order.
[[gnu::always_inline]] inline void sideforcesonly(const Near* near, const Third* third, int t0, int t1,
                                                  double ux, double uy, double uz, double rij,
                                                  double dedn, Sum3& c, Sum3& q, double* f) {
  const double rijinv = 1.0 / rij;
  for (int m = t0; m < t1; ++m) {
    const Third& t = third[m];
    const Near& e = near[t.near];
    double qij, qik, qjk;
    thirdq(e, t, rij, rijinv, qij, qik, qjk);
    double* fk = f + 3 * e.k;
    addpair(c, q, dedn * qij, ux, uy, uz);
    addpair(c, fk, dedn * qik, e.vx, e.vy, e.vz);
    addpair(q, fk, dedn * qjk, e.vx - ux, e.vy - uy, e.vz - uz);
  }
}

} // namespace detail

bool finiteresults(int n, const Outputs& o);

// neigh(list, particle, count, neighbours) returns 0 when it could give the
// list. A configuration whose results would not be finite numbers (coincident
// particles, coordinates that are not finite) is refused, never computed.
template <class Neigh>
Status compute(const Params& p, int n, const int* spe, const int* contrib, const double* x,
               Neigh&& neigh, const Outputs& o, Scratch& scr) {
  Status st;
  for (int a = 0; a < n; ++a) {
    if (spe[a] < 0 || spe[a] >= kNumSpecies) return Status{Fault::species, a};
    if (!std::isfinite(x[3 * a]) || !std::isfinite(x[3 * a + 1]) || !std::isfinite(x[3 * a + 2]))
      return Status{Fault::coordinates, a};
  }
  // A neighbour list must name particles of this computation.
  auto getlist = [&](int list, int i, int& nn, const int*& nb) {
    if (neigh(list, i, nn, nb) != 0 || nn < 0 || (nn > 0 && !nb)) {
      st = Status{Fault::neighbourList, i};
      return false;
    }
    for (int m = 0; m < nn; ++m)
      if (nb[m] < 0 || nb[m] >= n) {
        st = Status{Fault::neighbourList, i, nb[m]};
        return false;
      }
    return true;
  };
  if (o.energy) *o.energy = 0.0;
  if (o.forces)
    for (int a = 0; a < 3 * n; ++a) o.forces[a] = 0.0;
  if (o.particleEnergy)
    for (int a = 0; a < n; ++a) o.particleEnergy[a] = 0.0;
  if (o.virial)
    for (int c = 0; c < 6; ++c) o.virial[c] = 0.0;
  if (o.particleVirial)
    for (int a = 0; a < 6 * n; ++a) o.particleVirial[a] = 0.0;
  const detail::Acc acc{o};
  double energy = 0.0;
  double* pe = o.particleEnergy;

  // The first of the carbon neighbours of particle i within the bond cutoff,
  // in list order, in scr.near; -1 when its list cannot be had.
  scr.nearAt.assign(n, -1);
  scr.nearCount.resize(n);
  scr.near.clear();
  auto nearof = [&](int i, int& count) {
    if (scr.nearAt[i] < 0) {
      int nn = 0;
      const int* nb = nullptr;
      if (!getlist(0, i, nn, nb)) return -1;
      const int at = static_cast<int>(scr.near.size());
      // Room for the whole list, cut to what it keeps: one call, not one a neighbour.
      scr.near.resize(static_cast<std::size_t>(at) + static_cast<std::size_t>(nn));
      // Locals, not the captured references, which every store through a
      // double might change.
      Near* const first = scr.near.data() + at;
      const double xi0 = x[3 * i], xi1 = x[3 * i + 1], xi2 = x[3 * i + 2], r2sq = p.r2sq;
      int kept = 0;
      for (int m = 0; m < nn; ++m) {
        const int k = nb[m];
        if (spe[k] == kCopper) continue;
        Near& e = first[kept];
        const double vx = x[3 * k] - xi0, vy = x[3 * k + 1] - xi1, vz = x[3 * k + 2] - xi2;
        const double r2 = vx * vx + vy * vy + vz * vz;
        if (r2 > r2sq) continue;
        e.k = k;
        e.vx = vx;
        e.vy = vy;
        e.vz = vz;
        e.r = r2;
        ++kept;
      }
      // Apart from the choice, whose branches would cut their overlap short.
      const double r1 = p.r1, r2 = p.r2;
      for (int q = 0; q < kept; ++q) {
        Near& e = first[q];
        const double r = std::sqrt(e.r);
        e.r = r;
        e.rinv = 1.0 / r;
        fcutboth(r, r1, r2, e.f, e.fd);
      }
      kept += at;
      scr.near.resize(static_cast<std::size_t>(kept));
      scr.nearAt[i] = at;
      scr.nearCount[i] = kept - at;
    }
    count = scr.nearCount[i];
    return scr.nearAt[i];
  };

  // Carbon neighbours of centre i within the bond cutoff, other than partner
  // j, with the angle terms, from scr.third[used]; returns the angular sum of
  // the side i -> j.
  int used = 0;
  auto side = [&](int i, int j, double ux, double uy, double uz, double rij) {
    int nn = 0;
    const int at = nearof(i, nn);
    if (at < 0) return 0.0;
    const std::size_t need = static_cast<std::size_t>(used) + static_cast<std::size_t>(nn);
    if (scr.third.size() < need) scr.third.resize(std::max(need, 2 * scr.third.size()));
    // Locals, as in the scan.
    const Near* const first = scr.near.data() + at;
    Third* const out = scr.third.data();
    const AngularConsts ang = p.ang;
    int u = used;
    double sum = 0.0;
    for (int m = 0; m < nn; ++m) {
      const Near& e = first[m];
      if (e.k == j) continue;
      if (e.r == 0.0) {
        used = u;
        st = Status{Fault::coincident, i, e.k};
        return 0.0;
      }
      Third& t = out[u++];
      t.near = at + m;
      const double c = clampcos(((ux * e.vx + uy * e.vy + uz * e.vz) / rij) * e.rinv);
      double g, gd;
      angulargdg(c, ang, g, gd);
      t.c = c;
      t.g = g;
      t.gd = gd;
      sum += e.f * g;
    }
    used = u;
    return sum;
  };

  // Forces of one side's angular sum, dE/dN = dedn, through the three
  // distances of each triangle (centre i, partner j, third k).
  auto sideforces = [&](int i, int j, double ux, double uy, double uz, double rij, int t0, int t1,
                        double dedn) {
    const double rijinv = 1.0 / rij;
    for (int q = t0; q < t1; ++q) {
      const Third& t = scr.third[q];
      const Near& e = scr.near[t.near];
      double qij, qik, qjk;
      detail::thirdq(e, t, rij, rijinv, qij, qik, qjk);
      acc.pair(i, j, ux, uy, uz, dedn * qij);
      acc.pair(i, e.k, e.vx, e.vy, e.vz, dedn * qik);
      acc.pair(j, e.k, e.vx - ux, e.vy - uy, e.vz - uz, dedn * qjk);
    }
  };

  // The energies and forces of the block's bonds, in bond order.
  const bool virials = o.virial || o.particleVirial;
  const bool derivs = o.forces || virials;
  int nbond = 0;
  auto flush = [&]() {
    bondpowblock(2 * nbond, scr.nsum, -p.delta, -p.delta - 1.0, scr.pw, scr.pw1);
    bondexpblock(nbond, scr.rb, p.re0, p.lamr, p.lama, scr.er, scr.ea);
    for (int b = 0; b < nbond; ++b) {
      const BlockBond& bd = scr.bond[b];
      const Near& e = scr.near[bd.near];
      const int i = bd.i, j = bd.j;
      const double dx = e.vx, dy = e.vy, dz = e.vz, r = e.r, f = e.f, fd = e.fd, w = bd.w;
      const double er = scr.er[b];
      const double ea = scr.ea[b];
      const double bij = scr.pw[2 * b];
      const double bji = scr.pw[2 * b + 1];
      const double bbar = (bji + bij) * 0.5;
      const double eb = f * p.vr0 * er - bbar * (f * p.va0 * ea);
      energy += w * eb;
      if (pe) {
        pe[i] += 0.5 * eb;
        if (bd.jc) pe[j] += 0.5 * eb;
      }
      if (!derivs) continue;
      const double vrd = p.vr0 * er * (f * (-p.lamr) + fd);
      const double vad = p.va0 * ea * (f * (-p.lama) + fd);
      const double gb = w * ((vrd - bbar * vad) / r);
      const double va = p.va0 * f * ea;
      const double dij = w * (va * p.delta * scr.pw1[2 * b] * 0.5);
      const double dji = w * (va * p.delta * scr.pw1[2 * b + 1] * 0.5);
      if (virials) {
        acc.pair(i, j, dx, dy, dz, gb);
        sideforces(i, j, dx, dy, dz, r, bd.t0, bd.t1, dij);
        sideforces(j, i, -dx, -dy, -dz, r, bd.t1, bd.t2, dji);
        continue;
      }
      // Forces alone: i's and j's sums held through the bond.
      double* pi = o.forces + 3 * i;
      double* pj = o.forces + 3 * j;
      detail::Sum3 si{pi[0], pi[1], pi[2]}, sj{pj[0], pj[1], pj[2]};
      detail::addpair(si, sj, gb, dx, dy, dz);
      const Near* nr = scr.near.data();
      const Third* th = scr.third.data();
      detail::sideforcesonly(nr, th, bd.t0, bd.t1, dx, dy, dz, r, dij, si, sj, o.forces);
      detail::sideforcesonly(nr, th, bd.t1, bd.t2, -dx, -dy, -dz, r, dji, sj, si, o.forces);
      pi[0] = si.x;
      pi[1] = si.y;
      pi[2] = si.z;
      pj[0] = sj.x;
      pj[1] = sj.y;
      pj[2] = sj.z;
    }
    nbond = 0;
    used = 0;
  };

  // Bond-order term. A bond between two contributing particles is taken once
  // in full; one to a non-contributing particle gives half its energy here
  // (the other half belongs to that particle's owner).
  for (int i = 0; i < n; ++i) {
    if (!contrib[i] || spe[i] == kCopper) continue;
    int nn = 0;
    const int at = nearof(i, nn);
    if (at < 0) return st;
    for (int m = 0; m < nn; ++m) {
      // Fetching a partner's list may move the entries: index afresh.
      const int j = scr.near[at + m].k;
      const bool jc = contrib[j] != 0;
      if (jc && j < i) continue;
      if (scr.near[at + m].r == 0.0) return Status{Fault::coincident, i, j};
      const double dx = scr.near[at + m].vx, dy = scr.near[at + m].vy, dz = scr.near[at + m].vz;
      const double r = scr.near[at + m].r;
      BlockBond& bd = scr.bond[nbond];
      bd.i = i;
      bd.j = j;
      bd.near = at + m;
      bd.jc = jc;
      bd.w = jc ? 1.0 : 0.5;
      bd.t0 = used;
      const double nij = side(i, j, dx, dy, dz, r);
      if (st.fault != Fault::none) return st;
      bd.t1 = used;
      const double nji = side(j, i, -dx, -dy, -dz, r);
      if (st.fault != Fault::none) return st;
      bd.t2 = used;
      scr.nsum[2 * nbond] = nij;
      scr.nsum[2 * nbond + 1] = nji;
      scr.rb[nbond] = r;
      if (++nbond == kBondBlock) flush();
    }
  }
  flush();

  // Lennard-Jones terms: carbon 1 - carbon 2 with a hard cut, and every pair
  // with copper, switched off between 5.2 and 5.7 A.
  bool has[kNumSpecies] = {false, false, false};
  for (int a = 0; a < n; ++a) has[spe[a]] = true;
  if ((has[kCarbon1] && has[kCarbon2]) || has[kCopper]) {
    for (int i = 0; i < n; ++i) {
      if (!contrib[i]) continue;
      int nn = 0;
      const int* nb = nullptr;
      if (!getlist(1, i, nn, nb)) return st;
      const double* xi = x + 3 * i;
      const int si = kZcSpecies[spe[i]];
      for (int m = 0; m < nn; ++m) {
        const int j = nb[m];
        const bool jc = contrib[j] != 0;
        if (jc && j < i) continue;
        const int code = si + kZcSpecies[spe[j]];
        if (code != 3 && code < 5) continue;
        const double dx = x[3 * j] - xi[0], dy = x[3 * j + 1] - xi[1], dz = x[3 * j + 2] - xi[2];
        const double r2 = dx * dx + dy * dy + dz * dz;
        if (r2 > p.rcljcsq || (code >= 5 && r2 > p.rcusq)) continue;
        if (r2 == 0.0) return Status{Fault::coincident, i, j};
        const double w = jc ? 1.0 : 0.5;
        const double r = std::sqrt(r2);
        const double a = p.alj[code], b = p.blj[code];
        const double q = ljqfast(r);
        const double en = ljenergy(q, a, b);
        double e, g;
        if (code == 3) {
          e = en;
          g = (1.0 / r) * ((1.0 / r) * ljrdedr(q, a, b));
        } else {
          const double s = p.facrx * (r - p.rcul);
          const double sw = cuswitch(s), swd = cuswitchd(s);
          e = sw * en;
          g = (1.0 / r) * (p.facrx * swd * en + sw * ljrdedr(q, a, b) * (1.0 / r));
        }
        energy += w * e;
        if (pe) {
          pe[i] += 0.5 * e;
          if (jc) pe[j] += 0.5 * e;
        }
        acc.pair(i, j, dx, dy, dz, w * g);
      }
    }
  }
  if (o.energy) *o.energy = energy;
  // Particles closer than any bond or Lennard-Jones wall can bear overflow.
  if (!finiteresults(n, o)) return Status{Fault::notFinite};
  return st;
}

// One line for a refusal, naming the particles concerned.
std::string describe(const Status& st);

} // namespace zc::kim
