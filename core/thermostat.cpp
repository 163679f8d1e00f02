// The velocity-scaling thermostat and the temperature commands (heat, quench, off, on).
#include <cmath>
#include <cstdio>

#include "core.h"
#include "kinetic.h"

namespace zc {

void tscale() {
  State& s = sim;
  kinetic();
  if (s.Iprob > 0.0) {
    if (s.Iprob == 2.0) {
      const double target = s.Temp0 + s.Dtemp * s.Times;
      s.Temp = target > 0.0 ? target : 0.0;
    }
    const double f = s.Tcur >= 1e-10 ? std::sqrt(s.Temp / s.Tcur) : 0.0;
    for (int i = 0; i < s.Nmole; ++i) {
      if (s.Ibflag[i] != 0) continue;
      s.Vx[i] *= f;
      s.Vy[i] *= f;
      s.Vz[i] *= f;
    }
  }
  // A non-finite temperature is never printed: the callers stop or pause the
  // run on it (finite.h).
  if (std::isfinite(s.Tcur))
    std::fprintf(stderr, "(step/%d)%d(Sys.temp.)%12.3f\n", s.Gstep, s.Ns, s.Tcur);
}

void Tempfree() {
  std::fprintf(stderr, "******** Temperature free ********\n");
  sim.Iprob = 0.0;
}

void Tempfix() {
  std::fprintf(stderr, "******** Temperature fix ********\n");
  sim.Iprob = 1.0;
}

namespace {

void scale_all(double f) {
  State& s = sim;
  for (int i = 0; i < s.Nmole; ++i) {
    s.Vx[i] *= f;
    s.Vy[i] *= f;
    s.Vz[i] *= f;
  }
}

} // namespace

void Quenching() {
  std::fprintf(stderr, "********  Quenching  ********\n");
  scale_all(0.5);
  sim.Temp *= 0.25;
}

namespace {

// Repeated heating would overflow the target and the velocities, and the next
// step would be no number. Far beyond anything the potential describes (carbon
// sublimes near 4000 K and moves at about 4.6e4 m/s at 1e6 K), these bounds
// only keep the run finite.
inline constexpr double HEATTEMPMAX = 1.0e6; // K
inline constexpr double HEATSPEEDMAX = 1.0e5; // m/s

// True, with the refusal line printed, when doubling the velocities and
// quadrupling the target would pass a bound.
bool heat_refused() {
  const State& s = sim;
  const double target = s.Temp * 4.0;
  if (!(target <= HEATTEMPMAX)) {
    std::fprintf(stderr, "(Heating refused: the target would be %.3e K, above %.0e K.)\n",
                 target, HEATTEMPMAX);
    return true;
  }
  const double vphys = 2.0 * s.Runit / s.Tunit;
  for (int i = 0; i < s.Nmole; ++i) {
    const double v =
        vphys * std::sqrt(s.Vx[i] * s.Vx[i] + s.Vy[i] * s.Vy[i] + s.Vz[i] * s.Vz[i]);
    if (!(v <= HEATSPEEDMAX)) {
      std::fprintf(stderr,
                   "(Heating refused: atom %d would move at %.3e m/s, above %.0e m/s.)\n",
                   i + 1, v, HEATSPEEDMAX);
      return true;
    }
  }
  return false;
}

} // namespace

void Heating() {
  if (heat_refused()) return;
  std::fprintf(stderr, "********  Heating  ********\n");
  scale_all(2.0);
  sim.Temp *= 4.0;
}

} // namespace zc
