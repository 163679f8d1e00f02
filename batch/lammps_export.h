// Export of the loaded model to LAMMPS: a data file, an input script that
// runs it with the KIM model, and zarncarbon's own step-0 results to compare.
#pragma once

#include <string>

#include "lammps_script.h"
#include "tile_velocities.h"

namespace zc {

// Writes DIR/data.lmp, DIR/in.lmp and DIR/zarncarbon-step0.dump for the state
// after start-up, tiled rep[0] x rep[1] x rep[2] times along periodic axes.
// Either every file is written or none is; on refusal returns false with the
// reason in why. imdport > 0 adds a fix imd on that port to the run.
bool export_lammps(const std::string& dir, const int rep[3], const TileVelocities& vel,
                   std::string& why, int imdport = 0);

} // namespace zc
