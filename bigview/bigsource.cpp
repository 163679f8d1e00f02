// What every source from outside the core says of its frame, read from the
// frame on screen.
#include <cmath>

#include "playstate.h"

namespace zc::big {

long long BigSource::index() const { return ps.shown->index; }
long long BigSource::step() const { return ps.shown->step; }
double BigSource::time() const { return ps.shown->time; }
long long BigSource::atoms() const { return ps.shown->n; }

void BigSource::position(long long a, double* r) const {
  for (int k = 0; k < 3; ++k) r[k] = ps.shown->pos[3 * a + k];
}

void BigSource::drawpos(long long a, double* d) const { big::drawpos(*ps.shown, a, d); }

int BigSource::kind(long long a) const { return ps.shown->kind[a]; }

std::string BigSource::kindname(int k) const { return ps.traj->kinds()[k].name; }

double BigSource::value(long long a) const {
  return ps.shown->value.empty() ? NAN : ps.shown->value[a];
}

// A frame's cell is periodic on every axis: the files say nothing else.
bool BigSource::cell(double* origin, double (*edge)[3], bool* periodic) const {
  const frames::Frame& f = *ps.shown;
  if (!f.cell) return false;
  for (int r = 0; r < 3; ++r) {
    origin[r] = f.origin[r];
    periodic[r] = true;
    for (int k = 0; k < 3; ++k) edge[r][k] = f.edge[r][k];
  }
  return true;
}

} // namespace zc::big
