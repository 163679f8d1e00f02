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
};

void celllists(int total, const double* x, int who, double reach, Lists& out);

} // namespace zc::kim
