// Kinetic energy and temperature of the free atoms, shared by the integrator
// and the thermostat.
#pragma once

namespace zc {

// Sets Ek (J) and Tcur (K). Atoms of boundary records are left out; with no
// free atom Tcur is 0.
void kinetic();

} // namespace zc
