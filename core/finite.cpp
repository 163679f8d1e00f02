// Finiteness of the energies and the temperature.
#include "finite.h"

#include <cmath>

#include "state.h"

namespace zc {

bool finite_energies() {
  const State& s = sim;
  return std::isfinite(s.Ep) && std::isfinite(s.Ek) && std::isfinite(s.Tcur);
}

} // namespace zc
