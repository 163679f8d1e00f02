// The spring pull on a running engine: the point the spring holds (one atom,
// or a group's centre of mass) and the forces it puts on the held atoms.
#pragma once

#include <vector>

namespace zc::big {

// The held atoms' centre of mass (one atom: its position), angstrom.
void steeranchor(const float* pos, const double* mass, const std::vector<int>& atoms, double* a);

// The spring's force k (t - a) (eV/A, with k in eV/A^2, t and a in A) into
// total, and into out each held atom's share of it (one atom: all of it;
// a group: m_i / M of it, so that every member gets the same acceleration)
// times scale, as the engine is to be sent it.
void steerforces(const double* mass, const std::vector<int>& atoms, const double* a,
                 const double* t, double k, double scale, double* total, std::vector<float>& out);

} // namespace zc::big
