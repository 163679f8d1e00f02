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

void Heating() {
  std::fprintf(stderr, "********  Heating  ********\n");
  scale_all(2.0);
  sim.Temp *= 4.0;
}

} // namespace zc
