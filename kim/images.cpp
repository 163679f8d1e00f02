// Periodic images the way a simulator makes its ghosts: each atom wrapped
// into the cell by whole cell vectors, each image its wrapped atom plus a sum
// of whole cell vectors, kept when it lies within the reach of the cell's
// faces (in fractional coordinates).
#include "images.h"

#include <cmath>
#include <cstddef>

namespace zc::kim {

namespace {

using Vec = double[3];

void cross(const double* u, const double* v, double* w) {
  w[0] = u[1] * v[2] - u[2] * v[1];
  w[1] = u[2] * v[0] - u[0] * v[2];
  w[2] = u[0] * v[1] - u[1] * v[0];
}

double dot(const double* u, const double* v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; }

bool zero(const double* v) { return v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0; }

// A basis from the cell: its periodic vectors as they are, the others of unit
// length (only their directions matter) and, where missing, made
// perpendicular to the rest.
void basis(const double* cell, const int* pbc, Vec* b) {
  int missing[3], nmissing = 0;
  for (int k = 0; k < 3; ++k) {
    for (int c = 0; c < 3; ++c) b[k][c] = cell[3 * k + c];
    if (pbc[k]) continue;
    if (zero(b[k])) {
      missing[nmissing++] = k;
      continue;
    }
    // Scaled by its largest component first, so that no square overflows.
    const double big = std::fmax(std::fmax(std::fabs(b[k][0]), std::fabs(b[k][1])), std::fabs(b[k][2]));
    for (int c = 0; c < 3; ++c) b[k][c] = b[k][c] / big;
    const double len = std::sqrt(dot(b[k], b[k]));
    for (int c = 0; c < 3; ++c) b[k][c] = b[k][c] / len;
  }
  if (nmissing == 3) {
    for (int k = 0; k < 3; ++k)
      for (int c = 0; c < 3; ++c) b[k][c] = k == c ? 1.0 : 0.0;
  } else if (nmissing == 2) {
    const int p = 3 - missing[0] - missing[1];
    // The axis along which the one vector is shortest is furthest from it.
    int e = 0;
    for (int c = 1; c < 3; ++c)
      if (std::fabs(b[p][c]) < std::fabs(b[p][e])) e = c;
    const double unit[3] = {e == 0 ? 1.0 : 0.0, e == 1 ? 1.0 : 0.0, e == 2 ? 1.0 : 0.0};
    cross(b[p], unit, b[missing[0]]);
    cross(b[p], b[missing[0]], b[missing[1]]);
  } else if (nmissing == 1) {
    const int k = missing[0];
    cross(b[(k + 1) % 3], b[(k + 2) % 3], b[k]);
  }
}

} // namespace

double cellvolume(const double* cell) {
  Vec w;
  cross(cell + 3, cell + 6, w);
  return std::fabs(dot(cell, w));
}

bool makeimages(int n, const double* x, const double* cell, const int* pbc, double reach, Images& out,
                std::string& why) {
  out.total = 0;
  if (n < 0 || n > kMaxParticles) {
    why = "the number of atoms, " + std::to_string(n) + ", is outside 0 .. " + std::to_string(kMaxParticles);
    return false;
  }
  for (int a = 0; a < n; ++a)
    if (!std::isfinite(x[3 * a]) || !std::isfinite(x[3 * a + 1]) || !std::isfinite(x[3 * a + 2])) {
      why = "the coordinates of particle " + std::to_string(a) + " are not finite";
      return false;
    }
  const bool periodic = pbc[0] || pbc[1] || pbc[2];
  const std::size_t nn = static_cast<std::size_t>(n);
  out.x.assign(x, x + 3 * nn);
  out.owner.resize(nn);
  for (int a = 0; a < n; ++a) out.owner[a] = a;
  out.total = n;
  if (!periodic || n == 0) return true;

  for (int k = 0; k < 9; ++k)
    if (!std::isfinite(cell[k])) {
      why = "the cell is not finite";
      return false;
    }
  for (int k = 0; k < 3; ++k)
    if (pbc[k] && zero(cell + 3 * k)) {
      why = "periodic along an axis with no cell vector";
      return false;
    }
  Vec b[3];
  basis(cell, pbc, b);
  Vec side[3]; // normals of the faces across each axis, |b1 x b2| etc.
  for (int k = 0; k < 3; ++k) cross(b[(k + 1) % 3], b[(k + 2) % 3], side[k]);
  const double det = dot(b[0], side[0]);
  if (!std::isfinite(det)) {
    why = "the cell vectors are too long";
    return false;
  }
  if (det == 0.0) {
    why = "the cell is singular: its vectors span no volume";
    return false;
  }
  // Fractional coordinate k of a point: its product with b[k+1] x b[k+2] / det.
  Vec recip[3];
  for (int k = 0; k < 3; ++k)
    for (int c = 0; c < 3; ++c) recip[k][c] = side[k][c] / det;
  // The reach in fractional units: over the distance between the two faces
  // across each axis, |det| / |b1 x b2|.
  double freach[3] = {0.0, 0.0, 0.0};
  int reps[3] = {0, 0, 0};
  double cells = 1.0;
  for (int k = 0; k < 3; ++k) {
    if (!pbc[k]) continue;
    freach[k] = reach * std::sqrt(dot(side[k], side[k])) / std::fabs(det);
    const double r = std::ceil(freach[k]);
    cells = cells * (2.0 * r + 1.0);
    if (!(cells <= kMaxImageCells)) {
      why = "the cell is too thin for its periodic images: more than " +
            std::to_string(static_cast<long>(kMaxImageCells)) + " copies of it would be needed";
      return false;
    }
    reps[k] = static_cast<int>(r);
  }

  // Each atom's fractional coordinates after wrapping, and the range of
  // shifts along each axis whose images it has.
  std::vector<int>&lo = out.lo, &hi = out.hi;
  lo.assign(3 * nn, 0);
  hi.assign(3 * nn, 0);
  double images = 0.0;
  for (int a = 0; a < n; ++a) {
    const double* xa = x + 3 * a;
    double* wa = out.x.data() + 3 * a;
    double count = 1.0;
    for (int k = 0; k < 3; ++k) {
      if (!pbc[k]) continue;
      const double f = xa[0] * recip[k][0] + xa[1] * recip[k][1] + xa[2] * recip[k][2];
      if (!(std::fabs(f) <= kMaxCellsAway)) {
        why = "particle " + std::to_string(a) + " is more than " +
              std::to_string(static_cast<long>(kMaxCellsAway)) + " cells away from the cell";
        return false;
      }
      const double m = std::floor(f);
      const double fw = f - m;
      if (m != 0.0)
        for (int c = 0; c < 3; ++c) wa[c] = wa[c] - m * b[k][c];
      int l = 0, h = 0;
      while (l > -reps[k] && fw + static_cast<double>(l - 1) >= -freach[k]) --l;
      while (h < reps[k] && fw + static_cast<double>(h + 1) <= 1.0 + freach[k]) ++h;
      lo[3 * a + k] = l;
      hi[3 * a + k] = h;
      count = count * static_cast<double>(h - l + 1);
    }
    images = images + (count - 1.0);
  }
  if (!(images + static_cast<double>(n) <= kMaxParticles)) {
    why = "the atoms and their periodic images are more than " + std::to_string(kMaxParticles) + " particles";
    return false;
  }
  const int total = n + static_cast<int>(images);

  // The atoms with images at each shift along each axis, in atom order (shift
  // 0: all of them, not listed).
  std::vector<int>* at = out.at;
  std::vector<int>* start = out.start;
  for (int k = 0; k < 3; ++k) {
    const int width = 2 * reps[k] + 1;
    start[k].assign(static_cast<std::size_t>(width) + 1, 0);
    for (int a = 0; a < n; ++a)
      for (int s = lo[3 * a + k]; s <= hi[3 * a + k]; ++s)
        if (s != 0) ++start[k][s + reps[k] + 1];
    for (int s = 0; s < width; ++s) start[k][s + 1] += start[k][s];
    at[k].resize(static_cast<std::size_t>(start[k][width]));
    std::vector<int> fill(start[k].begin(), start[k].end() - 1);
    for (int a = 0; a < n; ++a)
      for (int s = lo[3 * a + k]; s <= hi[3 * a + k]; ++s)
        if (s != 0) at[k][fill[s + reps[k]]++] = a;
  }

  out.x.resize(3 * static_cast<std::size_t>(total));
  out.owner.resize(static_cast<std::size_t>(total));
  int t = n;
  for (int i = -reps[0]; i <= reps[0]; ++i)
    for (int j = -reps[1]; j <= reps[1]; ++j)
      for (int l = -reps[2]; l <= reps[2]; ++l) {
        if (i == 0 && j == 0 && l == 0) continue;
        const int s[3] = {i, j, l};
        double shift[3];
        for (int c = 0; c < 3; ++c)
          shift[c] = static_cast<double>(i) * b[0][c] + static_cast<double>(j) * b[1][c] +
                     static_cast<double>(l) * b[2][c];
        // Walk the shortest of the lists of the axes shifted.
        int walk = -1;
        for (int k = 0; k < 3; ++k)
          if (s[k] != 0 && (walk < 0 || start[k][s[k] + reps[k] + 1] - start[k][s[k] + reps[k]] <
                                            start[walk][s[walk] + reps[walk] + 1] -
                                                start[walk][s[walk] + reps[walk]]))
            walk = k;
        for (int m = start[walk][s[walk] + reps[walk]]; m < start[walk][s[walk] + reps[walk] + 1]; ++m) {
          const int a = at[walk][m];
          bool keep = true;
          for (int k = 0; k < 3; ++k)
            keep = keep && lo[3 * a + k] <= s[k] && s[k] <= hi[3 * a + k];
          if (!keep) continue;
          const double* wa = out.x.data() + 3 * a;
          double* xt = out.x.data() + 3 * static_cast<std::size_t>(t);
          for (int c = 0; c < 3; ++c) xt[c] = wa[c] + shift[c];
          out.owner[t++] = a;
        }
      }
  out.total = t;
  return true;
}

} // namespace zc::kim
