// The prescribed force field and list-builder counter of the dynamics tests.
#pragma once

#include <vector>

namespace fake {

// Every free component gets this acceleration, less k times its coordinate (a
// harmonic well at the origin); inter() ends with boundc as the real routine does.
extern double gx, gy, gz, k;
extern int inter_calls;
// Frame steps (sim.Ns) at which the pair lists were rebuilt.
extern std::vector<int> rebuilds;

void reset();

} // namespace fake
