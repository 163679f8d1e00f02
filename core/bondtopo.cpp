// Building the bond and triplet topology, and the test that lets a call keep
// the last one.
#include "bondtopo.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

#include "nearlist.h"

namespace zc {

namespace {

BondTopo topo;

// What the kept topology was built from.
struct Key {
  bool valid;
  unsigned neargen, candgen;
  int npairs, kkm;
  unsigned char near[NPAIRMAX];
};
Key key;

// The near entries of each atom, ascending by the other atom: those of atom a
// are nk (the other atom) and ne (the entry) from nstart[a] to nstart[a + 1].
int nstart[NMAX + 1];
int nk[2 * NPAIRMAX], ne[2 * NPAIRMAX];

void nearlists(const unsigned char* near) {
  const PairList& pl = Nearpairs;
  const int n = pl.n;
  int fill[NMAX + 1] = {};
  for (int p = 0; p < n; ++p)
    if (near[p]) {
      ++fill[pl.a[p]];
      ++fill[pl.b[p]];
    }
  // Over the full capacity: a stale candidate may name an atom past Nmole.
  nstart[0] = 0;
  for (int a = 0; a < NMAX; ++a) {
    nstart[a + 1] = nstart[a] + fill[a];
    fill[a] = nstart[a];
  }
  // Pairs run in lexicographic order: an atom meets its lower partners
  // first (as the second atom), then its higher ones, each ascending.
  for (int p = 0; p < n; ++p) {
    if (!near[p]) continue;
    const int a = pl.a[p], b = pl.b[p];
    nk[fill[a]] = b;
    ne[fill[a]++] = p;
    nk[fill[b]] = a;
    ne[fill[b]++] = n + p;
  }
}

// Room for n triplets; grows by at least double, so that steady runs stop
// allocating.
void reserve(BondTopo& t, std::size_t n) {
  if (t.ti.size() < n) {
    const std::size_t m = std::max(n, 2 * t.ti.size());
    for (auto* v : {&t.ti, &t.tj, &t.tk, &t.side, &t.eu, &t.ev}) v->resize(m);
  }
}

inline void addtriplet(BondTopo& t, int i, int j, int k, int side, int eu, int ev) {
  const std::size_t q = t.ntrip++;
  t.ti[q] = i;
  t.tj[q] = j;
  t.tk[q] = k;
  t.side[q] = side;
  t.eu[q] = eu;
  t.ev[q] = ev;
}

// The entries of a bond that the near test refused but the direct test keeps.
void directentries(NearTab& t, int e, int f, double dx, double dy, double dz, double r2) {
  const double r = std::sqrt(r2);
  const double inv = 1.0 / r;
  const double hx = dx / r, hy = dy / r, hz = dz / r;
  t.x[e] = dx, t.y[e] = dy, t.z[e] = dz, t.r2[e] = r2, t.r[e] = r, t.inv[e] = inv;
  t.hx[e] = hx, t.hy[e] = hy, t.hz[e] = hz;
  t.x[f] = -dx, t.y[f] = -dy, t.z[f] = -dz, t.r2[f] = r2, t.r[f] = r, t.inv[f] = inv;
  t.hx[f] = -hx, t.hy[f] = -hy, t.hz[f] = -hz;
  t.f[e] = t.f[f] = t.fd[e] = t.fd[f] = 0.0; // a bond side's own fc is never read here
}

void build(const Cell& cl, bool finite, double rc2sq, NearTab& t) {
  const State& s = sim;
  const int n = Nearpairs.n;
  int extra = 2 * n;
  int nb = 0;
  topo.ntrip = 0;
  for (int c = 0; c < s.Kkm; ++c) {
    const int i = s.Ill[c], j = s.Jll[c];
    int ei = -1;
    for (int q = nstart[i]; q < nstart[i + 1]; ++q)
      if (nk[q] == j) {
        ei = ne[q];
        break;
      }
    int ej;
    if (ei >= 0) {
      ej = ei < n ? ei + n : ei - n;
    } else {
      // A candidate is a bond exactly when it is near: the same vector and
      // the same test. Only a non-finite distance, which the near test
      // refuses, takes the direct test (which keeps it).
      if (finite) continue;
      double dx, dy, dz;
      separation(cl, i, j, dx, dy, dz);
      const double r2 = dx * dx + dy * dy + dz * dz;
      if (r2 > rc2sq) continue;
      ei = extra++;
      ej = extra++;
      directentries(t, ei, ej, dx, dy, dz, r2);
    }
    topo.il[nb] = i;
    topo.jl[nb] = j;
    topo.tfirst[nb] = topo.ntrip;
    topo.e[2 * nb] = ei;
    topo.e[2 * nb + 1] = ej;
    // For each third atom k, first centre i, then centre j.
    const int si = nstart[i], mi = nstart[i + 1] - si;
    const int sj = nstart[j], mj = nstart[j + 1] - sj;
    reserve(topo, topo.ntrip + mi + mj);
    int ai = 0, aj = 0;
    while (ai < mi || aj < mj) {
      const int ki = ai < mi ? nk[si + ai] : INT_MAX;
      const int kj = aj < mj ? nk[sj + aj] : INT_MAX;
      const int kk = ki < kj ? ki : kj;
      if (ki == kk) {
        if (kk != j) addtriplet(topo, i, j, kk, 2 * nb, ei, ne[si + ai]);
        ++ai;
      }
      if (kj == kk) {
        if (kk != i) addtriplet(topo, j, i, kk, 2 * nb + 1, ej, ne[sj + aj]);
        ++aj;
      }
    }
    ++nb;
  }
  topo.nb = nb;
  topo.tfirst[nb] = topo.ntrip;
}

} // namespace

const BondTopo& bondtopology(const Cell& cl, const unsigned char* near, bool finite, double rc2sq,
                             NearTab& t) {
  const State& s = sim;
  const int n = Nearpairs.n;
  const bool keep = finite && key.valid && key.neargen == Neargen && key.candgen == Bondcandgen &&
                    key.npairs == n && key.kkm == s.Kkm && std::memcmp(key.near, near, n) == 0;
  if (keep) return topo;
  nearlists(near);
  build(cl, finite, rc2sq, t);
  key.valid = finite;
  key.neargen = Neargen;
  key.candgen = Bondcandgen;
  key.npairs = n;
  key.kkm = s.Kkm;
  std::memcpy(key.near, near, n);
  return topo;
}

} // namespace zc
