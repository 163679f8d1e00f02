// The refusals of the kernel: the check of its results and the line that
// says why a computation was refused.
#include <cmath>
#include <string>

#include "kernel.h"

namespace zc::kim {

namespace {

// A null array is an output nobody asked for and counts as finite.
bool finite(const double* v, int count) {
  if (!v) return true;
  for (int a = 0; a < count; ++a)
    if (!std::isfinite(v[a])) return false;
  return true;
}

} // namespace

// For n = 2 this checks 1 energy, 6 force components, 2 particle energies, 6 virial components and
// 12 particle virial components, as far as each was supplied.
bool finiteresults(int n, const Outputs& o) {
  return finite(o.energy, 1) && finite(o.forces, 3 * n) && finite(o.particleEnergy, n) &&
         finite(o.virial, 6) && finite(o.particleVirial, 6 * n);
}

std::string describe(const Status& st) {
  const std::string a = std::to_string(st.a), b = std::to_string(st.b);
  switch (st.fault) {
  case Fault::none:
    return "no fault";
  case Fault::species:
    return "particle " + a + " has an unknown species code";
  case Fault::coordinates:
    return "the coordinates of particle " + a + " are not finite";
  case Fault::neighbourList:
    // A negative b marks a list that could not be fetched; otherwise b is the offending entry.
    return st.b < 0 ? "unable to get the neighbour list of particle " + a
                    : "the neighbour list of particle " + a + " names particle " + b +
                          ", which is not one of this computation";
  case Fault::coincident:
    return "particles " + a + " and " + b + " coincide";
  case Fault::notFinite:
    return "the results are not finite numbers: two particles are too close together";
  }
  // Reached only for a value outside the cases above, so the function still returns a string then.
  return "unknown fault";
}

} // namespace zc::kim
