// Per-atom potential energy in eV, from the latest force evaluation; shared by
// the runner's trajectory and the viewer's colouring.
#pragma once

#include "state.h"

namespace zc {

// Epi is kept in units of Unite.
inline double atom_energy_ev(const State& s, int i) { return s.Epi[i] * s.Unite / s.EV; }

} // namespace zc
