// Velocities of the tiles of a replicated model: tile 0 keeps the model's, every
// other tile draws its own thermal velocities, so that the copies do not move
// in lockstep.
#pragma once

#include <cstdint>
#include <vector>

namespace zc {

struct TileVelocities {
  bool same = false;       // every tile a copy of the model's velocities
  std::uint64_t seed = 1;
};

// Velocities (scaled) of the model's atoms in tile t, from the loaded state.
// Each body (species) of free atoms keeps its centre-of-mass velocity and its
// thermal kinetic energy about it; the thermal part is drawn afresh from a
// Maxwell-Boltzmann distribution with zero momentum. Held atoms keep theirs.
void tile_velocities(const TileVelocities& how, long long t, std::vector<double>& v);

} // namespace zc
