// A cell list over the atoms of one frame (drawing coordinates): the bonds
// between near atoms, and the atom a ray meets first. No GL.
#pragma once

#include <cstdint>
#include <vector>

namespace zc::big {

// Bonds kept per frame at most, per atom on average.
inline constexpr int BONDSPERATOM = 8;

class AtomGrid {
public:
  // xyzr: n atoms as x, y, z, radius. cell: the cell size asked for; it grows
  // where the atoms' extent would need more cells than there are atoms.
  void build(const float* xyzr, long long n, float cell);

  // The nearest atom the ray o + t d (t >= 0) meets, -1 for none.
  long long pick(const double* o, const double* d) const;

  // Pairs (i < j) closer than reach(kind i, kind j), in order of i, then of j
  // as met; at most BONDSPERATOM n. reach is a table of nkinds x nkinds.
  void bonds(const std::uint8_t* kind, const float* reach, int nkinds,
             std::vector<std::uint32_t>& pairs) const;

  float cellsize() const { return cell_; }

private:
  long long cellof(const float* p, int* c) const;

  const float* xyzr_ = nullptr;
  long long n_ = 0;
  float lo_[3] = {0, 0, 0};
  float cell_ = 1;
  int dim_[3] = {1, 1, 1};
  std::vector<std::uint32_t> start_, items_;
};

} // namespace zc::big
