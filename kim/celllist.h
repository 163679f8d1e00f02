// Neighbour lists by a cell list, for callers that have only positions (the
// Python package): the same lists a k-d tree query gives, each in increasing
// particle order.
#pragma once

#include <vector>

namespace zc::kim {

// Particle i's neighbours (i < who) within reach are idx[off[i] .. off[i+1]);
// particles from who on get empty lists. off has total + 1 entries.
struct Lists {
  std::vector<int> off, idx;
  // The grid of the last build, kept for its memory: each particle's cell,
  // the cells' first members, the members cell by cell, each particle's cell
  // by its three indices, and the members' coordinates in members' order.
  std::vector<int> cell, start, members, at;
  std::vector<double> xs;
};

// Neighbours of one particle at most, many times those of the densest solid
// within the longest reach: more is a crowd of images or atoms, which would
// only fill memory.
inline constexpr int kMaxNeighbours = 4096;

// Returns -1, or the first particle with more than kMaxNeighbours (its list
// and those after it then empty).
int celllists(int total, const double* x, int who, double reach, Lists& out);

} // namespace zc::kim
