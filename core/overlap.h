// Atoms closer than any real pair can be: refused at input and at insertion,
// because the force routine divides by their distance.
#pragma once

#include "mimage.h"

namespace zc {

// Closest approach allowed, in angstrom: far below any real C-C bond
// (1.20 A at the shortest), C-Cu or Cu-Cu distance (2.0 A and up).
inline constexpr double MINSEP = 0.5;

// The lowest-numbered atom among 0..n-1 that lies closer than MINSEP to the
// point (x, y, z), or -1. Positions are scaled, c gives the cell in scaled
// units and unit the metres of one scaled length; periodic axes take the
// nearest image whatever the number of cells between. dist gets the
// distance in angstrom.
int overlap(const Cell& c, double unit, double x, double y, double z, int n, double& dist);

// The same against the atoms of the running model (after start-up).
int overlap(double x, double y, double z, int n, double& dist);

} // namespace zc
