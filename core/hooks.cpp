// The energy and output hooks and the processor clock.
#include <ctime>
#ifdef _WIN32
#include <windows.h>
#endif

#include "core.h"

namespace zc {

void eout() { sim.Eh = sim.Ep + sim.Ek; }

void gout() {}

#ifdef _WIN32
// There clock() counts elapsed time; the process's own times are kernel plus
// user time in ticks of 100 ns.
double timecpu(double ticks_per_second) {
  FILETIME created, ended, kernel, user;
  if (!GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user))
    return static_cast<double>(std::clock()) / ticks_per_second;
  auto ticks = [](const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
  };
  return static_cast<double>(ticks(kernel) + ticks(user)) * 1e-7;
}
#else
double timecpu(double ticks_per_second) {
  return static_cast<double>(std::clock()) / ticks_per_second;
}
#endif

} // namespace zc
