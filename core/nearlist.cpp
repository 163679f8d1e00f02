// Guarded pair lists (nearlist.h). Soundness: on a periodic axis the torus
// distance |remainder(d, L)| never exceeds the minimum image the force
// routine uses, and equals it for |d| <= 3L/2. Listing every pair whose torus
// distance is within cutoff + skin, and rebuilding before any atom has moved
// half the skin, keeps every pair the force routine can accept (triangle
// inequality on the torus); extra pairs are dropped by its own test.
#include "nearlist.h"

#include <cmath>
#include <cstring>

#include "moveblock.h"

namespace zc {

PairList Nearpairs, Ljcpairs, Ljcupairs;
unsigned Candidategen, Bondcandgen;
unsigned Neargen;

namespace {

// What a list was built from; it stays good while all of this holds.
struct Built {
  bool valid;
  int n;
  unsigned gen;
  Cell cl;
  double reach, half;
  double x[NMAX], y[NMAX], z[NMAX];
  int spe[NMAX];
};

// The carbon-pair list does not depend on the candidate lists; the
// Lennard-Jones sub-lists do, so they keep their own record.
Built nearbuilt, ljbuilt;

// The minimum image is the torus distance unless |d| > 3L/2 (an atom far
// outside the cell), where the exact remainder takes over.
inline double torus(double d, double L, bool periodic) {
  const double m = mimage(d, L, periodic);
  return periodic && std::fabs(m) > L / 2 ? std::remainder(d, L) : m;
}

// Whether the torus distance from atom i to atom j is within sqrt(reach2);
// each axis alone can already rule a pair out.
inline bool within(const Cell& c, const State& s, int i, int j, double reach2) {
  const double dx = torus(s.X[j] - s.X[i], c.Lx, c.px);
  if (dx * dx > reach2) return false;
  const double dy = torus(s.Y[j] - s.Y[i], c.Ly, c.py);
  if (dy * dy > reach2) return false;
  const double dz = torus(s.Z[j] - s.Z[i], c.Lz, c.pz);
  return dx * dx + dy * dy + dz * dz <= reach2;
}

bool samecell(const Cell& a, const Cell& b) {
  return a.Lx == b.Lx && a.Ly == b.Ly && a.Lz == b.Lz && a.px == b.px && a.py == b.py &&
         a.pz == b.pz;
}

bool allfinite(const State& s) {
  for (int i = 0; i < s.Nmole; ++i)
    if (!std::isfinite(s.X[i]) || !std::isfinite(s.Y[i]) || !std::isfinite(s.Z[i])) return false;
  return true;
}

bool stale(const Built& b, const Cell& cl, unsigned gen, double reach, double half) {
  const State& s = sim;
  if (!b.valid || b.n != s.Nmole || b.gen != gen || !samecell(b.cl, cl) || b.reach != reach ||
      b.half != half)
    return true;
  if (std::memcmp(b.spe, s.Ispe, sizeof(int) * s.Nmole) != 0) return true;
  // A non-finite displacement counts as moved.
  return movedbeyond(s.Nmole, s.X, s.Y, s.Z, b.x, b.y, b.z, cl, half * half, true);
}

// Lists built from non-finite coordinates are rebuilt at every call.
void record(Built& b, bool finite, const Cell& cl, unsigned gen, double reach, double half) {
  const State& s = sim;
  b.valid = finite;
  b.n = s.Nmole;
  b.gen = gen;
  b.cl = cl;
  b.reach = reach;
  b.half = half;
  for (int i = 0; i < s.Nmole; ++i) {
    b.x[i] = s.X[i];
    b.y[i] = s.Y[i];
    b.z[i] = s.Z[i];
    b.spe[i] = s.Ispe[i];
  }
}

// Keeps the candidates of list c whose pair code passes keep() and whose
// torus distance is within reach (every such candidate when all is set).
template <class Keep>
void sublist(PairList& out, const int* ci, const int* cj, int nc, double reach2, bool all,
             const Cell& cl, Keep keep) {
  const State& s = sim;
  int m = 0;
  for (int p = 0; p < nc; ++p) {
    const int i = ci[p], j = cj[p];
    if (!keep(s.Ispe[i] + s.Ispe[j])) continue;
    if (all || within(cl, s, i, j, reach2)) {
      out.a[m] = i;
      out.b[m] = j;
      ++m;
    }
  }
  out.n = m;
}

} // namespace

void droplists() { nearbuilt.valid = ljbuilt.valid = false; }

bool guardlists(const Cell& cl) {
  const State& s = sim;
  const double skin = kListSkin * s.AA / s.Runit;
  // The margin covers the rounding of the distances compared.
  const double grow = 1.0 + 1e-12;
  const double rnear = (s.Rc2 + skin) * grow;
  // One record for both sub-lists: the copper reach is implied by the carbon one.
  const double rljc = (s.Rcljc + skin) * grow;
  const double rljcu = (s.Rcljccu + skin) * grow;
  const double half = 0.5 * skin;

  if (stale(nearbuilt, cl, 0, rnear, half)) {
    const bool finite = allfinite(s);
    const int n = s.Nmole;
    const double rn2 = rnear * rnear;
    int m = 0;
    for (int a = 0; a < n; ++a) {
      if (s.Ispe[a] > 2) continue;
      for (int b = a + 1; b < n; ++b) {
        if (s.Ispe[b] > 2) continue;
        if (!finite || within(cl, s, a, b, rn2)) {
          Nearpairs.a[m] = a;
          Nearpairs.b[m] = b;
          ++m;
        }
      }
    }
    Nearpairs.n = m;
    ++Neargen;
    record(nearbuilt, finite, cl, 0, rnear, half);
  }

  if (s.Kkljm == 0) {
    // Nothing to keep; the next candidates bring a new generation.
    Ljcpairs.n = Ljcupairs.n = 0;
  } else if (stale(ljbuilt, cl, Candidategen, rljc, half)) {
    const bool finite = allfinite(s);
    sublist(Ljcpairs, s.Illlj, s.Jlllj, s.Kkljm, rljc * rljc, !finite, cl,
            [](int code) { return code == 3; });
    sublist(Ljcupairs, s.Illlj, s.Jlllj, s.Kkljm, rljcu * rljcu, !finite, cl,
            [](int code) { return code >= 5; });
    record(ljbuilt, finite, cl, Candidategen, rljc, half);
  }
  // A record stays valid only while every coordinate is finite.
  return nearbuilt.valid;
}

} // namespace zc
