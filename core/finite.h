// The guard against a run that has lost its numbers: once an energy or the
// temperature is not finite, nothing computed after it means anything.
#pragma once

namespace zc {

// True while Ep, Ek and Tcur of the latest step are all finite.
bool finite_energies();

} // namespace zc
