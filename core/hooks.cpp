#include <ctime>

#include "core.h"

namespace zc {

void eout() { sim.Eh = sim.Ep + sim.Ek; }

void gout() {}

double timecpu(double ticks_per_second) {
  return static_cast<double>(std::clock()) / ticks_per_second;
}

} // namespace zc
