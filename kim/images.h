// The atoms of a cell wrapped into it along its periodic axes, and after them
// their periodic images within a reach of the cell, for callers that have only
// positions and a cell (the Python package). Plain double arithmetic in a fixed
// order, so that the particles depend on the source alone.
#pragma once

#include <string>
#include <vector>

namespace zc::kim {

// Atoms and images together at most: 6 values per particle stay within an int.
inline constexpr int kMaxParticles = 1 << 26;
// Shifted copies of the cell at most (a cell much thinner than the reach).
inline constexpr double kMaxImageCells = 1 << 20;
// Cells between an atom and the cell at most: further out, wrapping would
// keep few of the position's digits.
inline constexpr double kMaxCellsAway = 1e8;

// Particles 0 .. n-1 are the atoms, n .. total-1 images (image t of atom
// owner[t]; owner[t] = t for t < n).
struct Images {
  std::vector<double> x;
  std::vector<int> owner;
  int total = 0;
  // Kept for their memory: each atom's range of shifts along each axis, and
  // the atoms with images at each shift along each axis.
  std::vector<int> lo, hi, at[3], start[3];
};

// cell: three vectors of three components, row by row (a vector that is zero
// along an axis that is not periodic is allowed); pbc: 3 flags. Returns false
// with the reason in why.
bool makeimages(int n, const double* x, const double* cell, const int* pbc, double reach, Images& out,
                std::string& why);

// |det| of the cell's three vectors, the volume they span (0 when they span none).
double cellvolume(const double* cell);

} // namespace zc::kim
