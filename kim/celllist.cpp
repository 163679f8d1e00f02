// A cell list over the particles' bounding box: cells at least a reach wide,
// so that every neighbour of a particle lies in its cell or the 26 around it.
#include "celllist.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace zc::kim {

namespace {

// Cells per axis at most, so that far-flung particles (a few atoms 1e200 A
// apart) cannot ask for a grid of astronomical size.
constexpr int kMaxCellsPerAxis = 1024;
// Cells slightly wider than the reach, so that rounding in the cell index
// never puts two particles within reach more than one cell apart.
constexpr double kCellSlack = 1.001;

} // namespace

int celllists(int total, const double* x, int who, double reach, Lists& out) {
  out.off.assign(static_cast<std::size_t>(total) + 1, 0);
  out.idx.clear();
  if (total <= 0 || who <= 0) return -1;
  double lo[3], hi[3];
  for (int c = 0; c < 3; ++c) lo[c] = hi[c] = x[c];
  for (int a = 1; a < total; ++a)
    for (int c = 0; c < 3; ++c) {
      lo[c] = std::min(lo[c], x[3 * a + c]);
      hi[c] = std::max(hi[c], x[3 * a + c]);
    }
  int nc[3];
  for (int c = 0; c < 3; ++c) {
    const double fit = std::floor((hi[c] - lo[c]) / (reach * kCellSlack));
    nc[c] = fit >= 1.0 ? static_cast<int>(std::min<double>(fit, kMaxCellsPerAxis)) : 1;
  }
  // No more cells than about twice the particles, whatever the box: a wider
  // cell is never wrong, only slower.
  const double budget = 2.0 * total + 8.0;
  while (static_cast<double>(nc[0]) * nc[1] * nc[2] > budget) {
    const int c = nc[0] >= nc[1] && nc[0] >= nc[2] ? 0 : (nc[1] >= nc[2] ? 1 : 2);
    nc[c] = (nc[c] + 1) / 2;
  }
  double width[3];
  for (int c = 0; c < 3; ++c) width[c] = nc[c] > 1 ? (hi[c] - lo[c]) / nc[c] : 1.0;
  auto cellof = [&](int a, int c) {
    if (nc[c] == 1) return 0;
    const int k = static_cast<int>((x[3 * a + c] - lo[c]) / width[c]);
    return std::clamp(k, 0, nc[c] - 1);
  };
  const std::size_t ncells = static_cast<std::size_t>(nc[0]) * nc[1] * nc[2];
  // Each particle's cell by its three indices too, which the search takes
  // without integer divisions.
  std::vector<int>&cell = out.cell, &start = out.start, &members = out.members, &at = out.at;
  cell.resize(static_cast<std::size_t>(total));
  start.assign(ncells + 1, 0);
  members.resize(static_cast<std::size_t>(total));
  at.resize(3 * static_cast<std::size_t>(total));
  for (int a = 0; a < total; ++a) {
    for (int c = 0; c < 3; ++c) at[3 * a + c] = cellof(a, c);
    cell[a] = (at[3 * a + 2] * nc[1] + at[3 * a + 1]) * nc[0] + at[3 * a];
    ++start[cell[a] + 1];
  }
  for (std::size_t k = 0; k < ncells; ++k) start[k + 1] += start[k];
  // The members' coordinates in their order: a row of cells is then one run
  // of memory.
  std::vector<double>& xs = out.xs;
  xs.resize(3 * static_cast<std::size_t>(total));
  {
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int a = 0; a < total; ++a) {
      const int m = fill[cell[a]]++;
      members[m] = a;
      for (int c = 0; c < 3; ++c) xs[3 * m + c] = x[3 * a + c];
    }
  }
  const double reach2 = reach * reach;
  const int n = std::min(who, total);
  for (int i = 0; i < n; ++i) {
    const int cx = at[3 * i], cy = at[3 * i + 1], cz = at[3 * i + 2];
    const double xi = x[3 * i], yi = x[3 * i + 1], zi = x[3 * i + 2];
    const std::size_t first = out.idx.size();
    for (int z = std::max(cz - 1, 0); z <= std::min(cz + 1, nc[2] - 1); ++z)
      for (int y = std::max(cy - 1, 0); y <= std::min(cy + 1, nc[1] - 1); ++y) {
        // The cells of a row next to i's are consecutive, and so are their members.
        const int row = (z * nc[1] + y) * nc[0];
        const int k0 = row + std::max(cx - 1, 0), k1 = row + std::min(cx + 1, nc[0] - 1);
        for (int m = start[k0]; m < start[k1 + 1]; ++m) {
          const double dx = xs[3 * m] - xi, dy = xs[3 * m + 1] - yi, dz = xs[3 * m + 2] - zi;
          if (dx * dx + dy * dy + dz * dz <= reach2 && members[m] != i) {
            if (out.idx.size() - first >= static_cast<std::size_t>(kMaxNeighbours)) {
              out.idx.resize(first);
              std::fill(out.off.begin() + i + 1, out.off.end(), out.off[i]);
              return i;
            }
            out.idx.push_back(members[m]);
          }
        }
      }
    // A few neighbours each: sorted in place, by insertion.
    int* nb = out.idx.data() + first;
    const int count = static_cast<int>(out.idx.size() - first);
    if (count > 32)
      std::sort(nb, nb + count);
    else
      for (int u = 1; u < count; ++u) {
        const int v = nb[u];
        int w = u;
        for (; w > 0 && nb[w - 1] > v; --w) nb[w] = nb[w - 1];
        nb[w] = v;
      }
    out.off[i + 1] = static_cast<int>(out.idx.size());
  }
  for (int i = n; i < total; ++i) out.off[i + 1] = out.off[n];
  return -1;
}

} // namespace zc::kim
