#include "atomgrid.h"

#include <algorithm>
#include <cmath>

namespace zc::big {

namespace {

// Ray against one sphere: the entry distance, or -1 when it misses.
double hit(const float* s, const double* o, const double* d) {
  const double oc[3] = {o[0] - s[0], o[1] - s[1], o[2] - s[2]};
  const double a = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
  const double b = oc[0] * d[0] + oc[1] * d[1] + oc[2] * d[2];
  const double c = oc[0] * oc[0] + oc[1] * oc[1] + oc[2] * oc[2] - double(s[3]) * s[3];
  const double disc = b * b - a * c;
  if (disc < 0 || a <= 0) return -1;
  const double r = std::sqrt(disc);
  double t = (-b - r) / a;
  if (t < 0) t = (-b + r) / a; // the ray starts inside
  return t >= 0 ? t : -1;
}

} // namespace

long long AtomGrid::cellof(const float* p, int* c) const {
  for (int k = 0; k < 3; ++k) {
    int i = static_cast<int>(std::floor((p[k] - lo_[k]) / cell_));
    c[k] = std::clamp(i, 0, dim_[k] - 1);
  }
  return (static_cast<long long>(c[2]) * dim_[1] + c[1]) * dim_[0] + c[0];
}

void AtomGrid::build(const float* xyzr, long long n, float cell) {
  xyzr_ = xyzr;
  n_ = n;
  float hi[3] = {0, 0, 0};
  float rmax = 0;
  for (int k = 0; k < 3; ++k) lo_[k] = hi[k] = n > 0 ? xyzr[k] : 0.0f;
  for (long long a = 0; a < n; ++a) {
    for (int k = 0; k < 3; ++k) {
      lo_[k] = std::min(lo_[k], xyzr[4 * a + k]);
      hi[k] = std::max(hi[k], xyzr[4 * a + k]);
    }
    rmax = std::max(rmax, xyzr[4 * a + 3]);
  }
  // A sphere is at most half a cell wide, so the picking walk's samples, half a
  // cell apart, always find it among the neighbours of one of their cells.
  cell_ = std::max({cell, 2 * rmax, 1e-3f});
  const double cellsmax = std::max<double>(static_cast<double>(n), 1.0);
  for (;;) {
    double cells = 1;
    for (int k = 0; k < 3; ++k) {
      dim_[k] = static_cast<int>(std::min<double>((hi[k] - lo_[k]) / cell_, 1e6)) + 1;
      cells *= dim_[k];
    }
    if (cells <= 2 * cellsmax) break;
    cell_ *= 1.5f;
  }
  const long long cells = static_cast<long long>(dim_[0]) * dim_[1] * dim_[2];
  start_.assign(cells + 1, 0);
  items_.resize(n);
  std::vector<std::uint32_t> home(n);
  int c[3];
  for (long long a = 0; a < n; ++a) {
    home[a] = static_cast<std::uint32_t>(cellof(xyzr + 4 * a, c));
    ++start_[home[a] + 1];
  }
  for (long long k = 0; k < cells; ++k) start_[k + 1] += start_[k];
  std::vector<std::uint32_t> fill(start_.begin(), start_.end() - 1);
  for (long long a = 0; a < n; ++a) items_[fill[home[a]]++] = static_cast<std::uint32_t>(a);
}

long long AtomGrid::pick(const double* o, const double* d) const {
  if (n_ == 0) return -1;
  // The grid's box widened by a cell: every sphere lies within it.
  double tmin = 0, tmax = HUGE_VAL;
  for (int k = 0; k < 3; ++k) {
    const double lo = lo_[k] - cell_, hi = lo_[k] + (dim_[k] + 1) * double(cell_);
    if (d[k] == 0) {
      if (o[k] < lo || o[k] > hi) return -1;
      continue;
    }
    double t0 = (lo - o[k]) / d[k], t1 = (hi - o[k]) / d[k];
    if (t0 > t1) std::swap(t0, t1);
    tmin = std::max(tmin, t0);
    tmax = std::min(tmax, t1);
  }
  if (tmin > tmax) return -1;
  // Walk along the ray in steps of half a cell, testing the neighbourhood of
  // each sample's cell: a sphere met at t has its centre within 3/4 of a cell
  // of the nearest sample, so in that sample's neighbourhood; once the samples
  // are a step beyond the best t, nothing nearer is left.
  const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  const double step = 0.5 * cell_ / len;
  long long best = -1;
  double bt = HUGE_VAL;
  long long last = -1;
  for (double t = tmin; t <= tmax + step; t += step) {
    if (t - step > bt) break;
    int c[3];
    bool inside = true;
    for (int k = 0; k < 3; ++k) {
      const double x = o[k] + t * d[k];
      c[k] = static_cast<int>(std::floor((x - lo_[k]) / cell_));
      inside = inside && c[k] >= -1 && c[k] <= dim_[k];
    }
    if (!inside) continue;
    const long long id = (static_cast<long long>(c[2] + 1) * (dim_[1] + 2) + c[1] + 1) *
                             (dim_[0] + 2) + c[0] + 1;
    if (id == last) continue;
    last = id;
    for (int z = c[2] - 1; z <= c[2] + 1; ++z) {
      if (z < 0 || z >= dim_[2]) continue;
      for (int y = c[1] - 1; y <= c[1] + 1; ++y) {
        if (y < 0 || y >= dim_[1]) continue;
        for (int x = c[0] - 1; x <= c[0] + 1; ++x) {
          if (x < 0 || x >= dim_[0]) continue;
          const long long cell = (static_cast<long long>(z) * dim_[1] + y) * dim_[0] + x;
          for (std::uint32_t k = start_[cell]; k < start_[cell + 1]; ++k) {
            const std::uint32_t a = items_[k];
            const double th = hit(xyzr_ + 4 * a, o, d);
            if (th >= 0 && (th < bt || (th == bt && a < best))) {
              bt = th;
              best = a;
            }
          }
        }
      }
    }
  }
  return best;
}

void AtomGrid::bonds(const std::uint8_t* kind, const float* reach, int nkinds,
                     std::vector<std::uint32_t>& pairs) const {
  pairs.clear();
  const std::size_t cap = static_cast<std::size_t>(BONDSPERATOM) * n_ * 2;
  for (long long i = 0; i < n_; ++i) {
    const float* p = xyzr_ + 4 * i;
    int c[3];
    cellof(p, c);
    for (int z = std::max(c[2] - 1, 0); z <= std::min(c[2] + 1, dim_[2] - 1); ++z)
      for (int y = std::max(c[1] - 1, 0); y <= std::min(c[1] + 1, dim_[1] - 1); ++y)
        for (int x = std::max(c[0] - 1, 0); x <= std::min(c[0] + 1, dim_[0] - 1); ++x) {
          const long long cell = (static_cast<long long>(z) * dim_[1] + y) * dim_[0] + x;
          for (std::uint32_t k = start_[cell]; k < start_[cell + 1]; ++k) {
            const std::uint32_t j = items_[k];
            if (j <= i) continue;
            const float* q = xyzr_ + 4 * j;
            const float dx = q[0] - p[0], dy = q[1] - p[1], dz = q[2] - p[2];
            const float r = reach[kind[i] * nkinds + kind[j]];
            if (dx * dx + dy * dy + dz * dz < r * r) {
              if (pairs.size() >= cap) return;
              pairs.push_back(static_cast<std::uint32_t>(i));
              pairs.push_back(j);
            }
          }
        }
  }
}

} // namespace zc::big
