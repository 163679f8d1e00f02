// The user's tether: F = k (target - anchor), shared over a group by mass so
// that every member gets the same acceleration F / M.
#include "spring.h"

#include "core.h"
#include "mimage.h"

namespace zc {

Spring spring;

namespace {

bool prescribed(int atom, int axis) {
  const State& s = sim;
  for (int r = 0; r < s.Nbound; ++r) {
    if (s.Ibound[r] != atom) continue;
    const int flag = axis == 0 ? s.Ibx[r] : axis == 1 ? s.Iby[r] : s.Ibz[r];
    if (flag == 1) return true;
  }
  return false;
}

// The members pulled: the group's, or the atom alone.
int members(const int*& list, int& single) {
  const State& s = sim;
  const Spring& p = spring;
  if (p.group >= 0 && p.group < s.Kkv) {
    list = s.Nkv + p.group * NGMEM;
    return s.Kvmax[p.group];
  }
  single = p.atom;
  list = &single;
  return 1;
}

bool valid() {
  const Spring& p = spring;
  return p.on && p.atom >= 0 && p.atom < sim.Nmole;
}

} // namespace

bool springanchor(double& x, double& y, double& z) {
  const State& s = sim;
  if (!valid()) return false;
  const int* list;
  int single;
  const int n = members(list, single);
  // Unwrapped about the first member, so a group across a periodic face has
  // one centre.
  const Cell c = cell();
  const int a0 = list[0];
  double m = 0.0, sx = 0.0, sy = 0.0, sz = 0.0;
  for (int j = 0; j < n; ++j) {
    const int a = list[j];
    const double w = s.Tmas[s.Ispe[a]];
    double dx, dy, dz;
    separation(c, a0, a, dx, dy, dz);
    sx += w * dx;
    sy += w * dy;
    sz += w * dz;
    m += w;
  }
  if (!(m > 0.0)) return false;
  x = s.X[a0] + sx / m;
  y = s.Y[a0] + sy / m;
  z = s.Z[a0] + sz / m;
  return true;
}

void springforce() {
  State& s = sim;
  if (!spring.on) return;
  double ax, ay, az;
  if (!springanchor(ax, ay, az)) return;
  const Cell c = cell();
  const double dx = mimage(spring.tx - ax, c.Lx, c.px);
  const double dy = mimage(spring.ty - ay, c.Ly, c.py);
  const double dz = mimage(spring.tz - az, c.Lz, c.pz);
  // Stiffness in Unite per Runit^2; the force routine's accelerations are per
  // unit mass of species 1, so the total mass counts in those units.
  const double ks = spring.k * (s.EV / (s.AA * s.AA)) * (s.Runit * s.Runit) / s.Unite;
  const int* list;
  int single;
  const int n = members(list, single);
  double mass = 0.0;
  for (int j = 0; j < n; ++j) mass += s.Tmas[s.Ispe[list[j]]] / s.Tmas[1];
  if (!(mass > 0.0)) return;
  const double gx = ks * dx / mass, gy = ks * dy / mass, gz = ks * dz / mass;
  for (int j = 0; j < n; ++j) {
    const int a = list[j];
    if (!prescribed(a, 0)) s.Fx[a] += gx;
    if (!prescribed(a, 1)) s.Fy[a] += gy;
    if (!prescribed(a, 2)) s.Fz[a] += gz;
  }
}

} // namespace zc
