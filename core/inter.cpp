// Forces, energies, atomic stress and bond list for the current positions: the
// bond-order potential between carbon atoms and the two Lennard-Jones terms.
// Every loop runs in list order, then atom-number order; that order fixes the
// sums, so results are reproducible to the bit.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "angular.h"
#include "bondexp.h"
#include "bondpow.h"
#include "bondterms.h"
#include "bondtopo.h"
#include "core.h"
#include "cutoff.h"
#include "forcescatter.h"
#include "ljblock.h"
#include "mimage.h"
#include "nearlines.h"
#include "nearlist.h"
#include "pairblock.h"
#include "stressscatter.h"
#include "tripblock.h"

namespace zc {

namespace {

// A bond b between Il[b] and Jl[b]. Its two directions ("sides") are 2b, seen
// from Il[b] towards Jl[b], and 2b + 1, seen from Jl[b].
struct Bond {
  double dx, dy, dz, r; // from Il[b] to Jl[b]: its first entry's line
};

// The bonds' values one array to a field, for the four-wide terms: length,
// fc(r), fc'(r), exp(-lamR (r - Re0)), exp(-lamA (r - Re0)) and the energy.
struct BondVals {
  double r[NPAIRMAX], f[NPAIRMAX], fd[NPAIRMAX], er[NPAIRMAX], ea[NPAIRMAX], eb[NPAIRMAX];
};

// The values of the triplets, in the order of the topology's triplets: fc G,
// the cosine and the factors of the vectors pi, pj, pk (tripblock.h), so that
// J pi, -J pj and -J pk are the forces on i, j and k, and the radial
// coefficients of the stress, filled only when the stress is wanted.
struct TripVals {
  std::vector<double> fg, c, aij, aik, ac;
  std::vector<double> qij, qik, qjk;

  // Room for n triplets (and their stress terms if asked); grows by at
  // least double, so that steady runs stop allocating.
  void reserve(std::size_t n, bool stress) {
    if (fg.size() < n) {
      const std::size_t m = std::max(n, 2 * fg.size());
      for (auto* v : {&fg, &c, &aij, &aik, &ac}) v->resize(m);
    }
    if (stress && qij.size() < n) {
      const std::size_t m = std::max(n, 2 * qij.size());
      for (auto* v : {&qij, &qik, &qjk}) v->resize(m);
    }
  }
};

// Working tables. The bond tables hold every candidate pair, so they
// cannot overflow; the triplet tables (their worst case is far too large to
// hold at rest) grow when needed and keep their room, so steady runs allocate
// nothing.
Bond bonds[NPAIRMAX];
BondVals bvals;
double nsum[2 * NPAIRMAX]; // angular sum of each bond side
double jfac[2 * NPAIRMAX]; // -dE/dN of each bond side
NearTab neart;
// Each near entry's vector and length (x, y, z, r), for the triplets, and its
// direction (x, y, z and a spare), for the force scatter, as lines.
alignas(32) Line nearpos[kNearEntries];
alignas(32) Line neardir[kNearEntries];
static_assert(sizeof(Bond) == sizeof(Line));

// The lines of near entry e from its fields.
void entrylines(const NearTab& t, int e) {
  Line &p = nearpos[e], &d = neardir[e];
  p[0] = t.x[e], p[1] = t.y[e], p[2] = t.z[e], p[3] = t.r[e];
  d[0] = t.hx[e], d[1] = t.hy[e], d[2] = t.hz[e], d[3] = 0.0;
}
unsigned char nearflag[NPAIRMAX]; // guarded pair p is within Rc2
const BondTopo* topo;
TripVals trips;
// The forces as they are summed, atom a at facc[a]: x, y, z and a spare, for
// the packed additions, which holds Epi in the Lennard-Jones sums.
alignas(32) Line facc[NMAX];
// Their stresses likewise (stressscatter.h).
static_assert(sizeof(StressLine) == kStressRec * sizeof(double));
alignas(32) StressLine sacc[NMAX];
double gpair[NPAIRMAX]; // the pair force factor of each bond

struct Consts {
  double vr0, va0, lamr, lama;
  double rc1, rc2, rc2sq;
  AngularConsts ang;
  bool stress; // this evaluation fills the stress arrays
};

// The near entries of the guarded carbon pairs (in the order of the
// all-pairs search, so each entry within Rc2 equals that search's), with the
// cutoff function worked out once for every triplet that uses it. The vector
// of the reversed pair is the exact negation.
void findnear(const Cell& cl, const Consts& k) {
  const PairList& pl = Nearpairs;
  NearTab& t = neart;
  const int n = pl.n;
  separations(n, pl.a, pl.b, cl, t.x, t.y, t.z, t.r2);
  unitvectors(n, t.x, t.y, t.z, t.r2, t.r, t.inv, t.hx, t.hy, t.hz);
  for (int p = 0; p < n; ++p) {
    nearflag[p] = t.r2[p] <= k.rc2sq;
    fcutboth(t.r[p], k.rc1, k.rc2, t.f[p], t.fd[p]);
  }
  nearlines(n, NearFields{t.x, t.y, t.z, t.r, t.hx, t.hy, t.hz}, &nearpos[0][0], &neardir[0][0]);
  // The squared lengths of reversed entries are never read.
  for (double* a : {t.r, t.inv, t.f, t.fd}) std::memcpy(a + n, a, sizeof(double) * n);
}

// Bonds from the candidate list, and for each bond its triplets, with their
// angular terms and sums in triplet order.
void findbonds(const Cell& cl, const Consts& k, bool finite) {
  State& s = sim;
  findnear(cl, k);
  const BondTopo& tp = bondtopology(cl, nearflag, finite, k.rc2sq, neart);
  topo = &tp;
  const NearTab& t = neart;
  // The entries of bonds that only the direct test found.
  for (int sd = 0; sd < 2 * tp.nb && !finite; ++sd) {
    const int e = tp.e[sd];
    if (e >= 2 * Nearpairs.n) entrylines(t, e);
  }
  for (int b = 0; b < tp.nb; ++b) {
    const int e = tp.e[2 * b];
    std::memcpy(&bonds[b], nearpos[e], sizeof(Bond));
    bvals.r[b] = t.r[e];
    // fc of a near entry is that of its length; the entries that only the
    // direct test found have none.
    if (e < 2 * Nearpairs.n) {
      bvals.f[b] = t.f[e];
      bvals.fd[b] = t.fd[e];
    } else {
      fcutboth(t.r[e], k.rc1, k.rc2, bvals.f[b], bvals.fd[b]);
    }
    s.Il[b] = tp.il[b];
    s.Jl[b] = tp.jl[b];
  }
  s.Km = tp.nb;
  const std::size_t nt = tp.ntrip;
  TripVals& v = trips;
  v.reserve(nt, k.stress);
  const TripTable tt{&nearpos[0][0], t.inv, t.f, t.fd};
  const TripOut out{v.fg.data(),
                    v.c.data(),
                    v.aij.data(),
                    v.aik.data(),
                    v.ac.data(),
                    k.stress ? v.qij.data() : nullptr,
                    k.stress ? v.qik.data() : nullptr,
                    k.stress ? v.qjk.data() : nullptr};
  tripletblock(static_cast<int>(nt), tp.eu.data(), tp.ev.data(), tt, k.ang, k.stress, out);
  // Each side's sum held over its bond's triplets; adding +0.0 for the other
  // side's triplets changes no bit, since a sum begun at +0.0 is never -0.0.
  const int* side = tp.side.data();
  const double* fg = v.fg.data();
  for (int b = 0; b < tp.nb; ++b) {
    double n0 = 0.0, n1 = 0.0;
    for (std::size_t q = tp.tfirst[b]; q < tp.tfirst[b + 1]; ++q) {
      const bool odd = side[q] & 1;
      n0 += odd ? 0.0 : fg[q];
      n1 += odd ? fg[q] : 0.0;
    }
    nsum[2 * b] = n0;
    nsum[2 * b + 1] = n1;
  }
}

// Bond energies, -dE/dN of every side and the pair force factors; returns
// the energies' sum in units of Unite.
double bondenergies(const Consts& k) {
  State& s = sim;
  const double delta = s.Delta;
  double* epi = s.Epi;
  BondVals& v = bvals;
  // (1 + N)^-delta and (1 + N)^(-delta - 1) of every bond side.
  static double pw[2 * NPAIRMAX], pw1[2 * NPAIRMAX];
  bondpowblock(2 * s.Km, nsum, -delta, -delta - 1.0, pw, pw1);
  bondexpblock(s.Km, v.r, s.Re0, k.lamr, k.lama, v.er, v.ea);
  bondterms(s.Km, BondTermsIn{v.r, v.f, v.fd, v.er, v.ea, pw, pw1, k.vr0, k.va0, k.lamr, k.lama, delta},
            BondTermsOut{v.eb, jfac, gpair});
  double sum = 0.0;
  for (int b = 0; b < s.Km; ++b) {
    const double eb = v.eb[b];
    sum += eb;
    epi[s.Il[b]] += 0.5 * eb;
    epi[s.Jl[b]] += 0.5 * eb;
  }
  return sum;
}

// Pair forces of the bonds, with the factors bondenergies left.
void bondpairforces(const Consts& k) {
  State& s = sim;
  const PairForces pf{s.Km, s.Il, s.Jl, gpair, &bonds[0].dx, sizeof(Bond) / sizeof(double)};
  pairforces(pf, &facc[0][0]);
  if (k.stress) pairstresses(pf, &sacc[0][0]);
}

// Bond-order forces. The stress takes -J: like the pair part it is then
// dE/dr / r for each side of the triangle, and sums to the virial.
void bondorderforces(bool stress) {
  const BondTopo& tp = *topo;
  const TripVals& t = trips;
  tripletforces(TripForces{tp.nb, tp.il, tp.jl, tp.tfirst, tp.tk.data(), tp.side.data(),
                           tp.eu.data(), tp.ev.data(), jfac, t.c.data(), t.aij.data(),
                           t.aik.data(), t.ac.data(), &neardir[0][0]},
                &facc[0][0]);
  if (!stress) return;
  const NearTab& nt = neart;
  tripletstresses(TripStress{tp.ntrip, tp.ti.data(), tp.tj.data(), tp.tk.data(), tp.side.data(),
                             tp.eu.data(), tp.ev.data(), jfac, t.qij.data(), t.qik.data(),
                             t.qjk.data(), nt.x, nt.y, nt.z},
                  &sacc[0][0]);
}

// The atoms' positions, a line to an atom, and the pairs of one block of a
// Lennard-Jones sub-list.
alignas(32) Line ljpos[NMAX];
LjKept ljkept;

// Runs a sub-list block by block on the running sums facc (and sacc when
// stress is set): pairs(a, b, count) selects and values the pairs of a block
// into ljkept, the sums follow in list order. Returns the energy sum.
template <class Pairs> double ljblocks(const PairList& l, bool stress, Pairs pairs) {
  StressLine* str = stress ? sacc : nullptr;
  double sum = 0.0;
  LjHold hold{-1, {}, {}};
  for (int p = 0; p < l.n; p += kLjBlock) {
    pairs(l.a + p, l.b + p, std::min(kLjBlock, l.n - p));
    sum = ljsums(ljkept, sum, facc, str, hold);
  }
  ljrelease(facc, str, hold);
  return sum;
}

// Carbon 1 - carbon 2 pairs within Rcljc, from their guarded sub-list in
// candidate order; returns their sum in units of Unite. Block by block, the
// pairs within the cutoff and their values come first (ljblock.h), then the
// sums in list order.
double ljcarbon(const Cell& cl, bool stress) {
  const State& s = sim;
  if (Ljcpairs.n == 0) return 0.0;
  const double rcsq = s.Rcljc * s.Rcljc;
  // Every pair of this list has pair code 3.
  const double a = s.Alj[3], b = s.Blj[3];
  return ljblocks(Ljcpairs, stress, [&](const int* ia, const int* ib, int m) {
    ljcarbonpairs(m, ia, ib, ljpos, cl, rcsq, a, b, stress, ljkept);
  });
}

CuTerm cuterm;

// Pairs with copper within Rcljccu, from their guarded sub-list in candidate
// order, switched off between Rcljccul and Rcljccu; returns their sum in
// units of Unite. Forces carry each atom's inverse mass ratio, the stress
// does not. Block by block, as the carbon pairs.
double ljcopper(const Cell& cl, bool stress) {
  const State& s = sim;
  if (Ljcupairs.n == 0) return 0.0;
  const double rcsq = s.Rcljc * s.Rcljc;
  const double rcusq = s.Rcljccu * s.Rcljccu;
  CuTerm& t = cuterm;
  t.spe = s.Ispe;
  for (int c = 0; c < NPCODE; ++c) {
    t.alj[c] = s.Alj[c];
    t.blj[c] = s.Blj[c];
  }
  for (int k = 0; k < NSPE; ++k) t.mass[k] = s.Tmas[k] > 0.0 ? s.Tmas[1] / s.Tmas[k] : 0.0;
  const double ra = s.Runit / s.AA;
  t.facrx = s.Facrx;
  t.runit = s.Runit;
  t.aa = s.AA;
  t.x0 = s.Rcljccul * s.Runit / s.AA;
  t.slope = ra * s.Facrx;
  cupairs(t);
  return ljblocks(Ljcupairs, stress, [&](const int* ia, const int* ib, int m) {
    ljcopperpairs(m, ia, ib, ljpos, cl, rcsq, rcusq, t, stress, ljkept);
  });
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

  clearforces(n, &facc[0][0]);
  if (k.stress) clearstresses(n, &sacc[0][0]);
  bondpairforces(k);
  bondorderforces(k.stress);

  // The Lennard-Jones sums go on in the same lines, each atom's Epi in its
  // force line's spare place, and reach the state once.
  ljlines(s, ljpos, facc);
  double elj = ljcarbon(cl, k.stress);
  elj = elj * s.Unite;
  const double ecu = ljcopper(cl, k.stress);
  ljunlines(s, facc, k.stress ? sacc : nullptr);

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
