// The grid of one sphere, as spheremesh lays it out and sends it: its
// corners as floats, widened, and its triangles' index list.
#pragma once

#include <cmath>
#include <vector>

#include "visibletris.h"

namespace gltest {

struct Grid {
  int n;
  std::vector<double> x, y, z;
  std::vector<GLushort> index;
  explicit Grid(int bands, double r) : n(bands) {
    const double h = static_cast<double>(3.1415927f) / n;
    for (int i = 0; i <= n; ++i)
      for (int j = 0; j <= 2 * n; ++j) {
        x.push_back(static_cast<float>(r * std::sin(i * h) * std::cos(j * h)));
        y.push_back(static_cast<float>(r * std::sin(i * h) * std::sin(j * h)));
        z.push_back(static_cast<float>(r * std::cos(i * h)));
      }
    auto at = [&](int i, int j) { return static_cast<GLushort>(i * (2 * n + 1) + j); };
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < 2 * n; ++j) {
        GLushort c[4];
        int m = 0;
        c[m++] = at(i, j);
        c[m++] = at(i + 1, j);
        if (i != n - 1) c[m++] = at(i + 1, j + 1);
        if (i != 0) c[m++] = at(i, j + 1);
        for (int t = 0; t + 2 < m; ++t) index.insert(index.end(), {c[t + 1], c[t + 2], c[0]});
      }
  }
  zc::SphereCorners corners(double r) const { return {n, x.data(), y.data(), z.data(), {r, r, r}}; }
};

} // namespace gltest
