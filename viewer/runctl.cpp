// Starting, pausing, continuing and ending the calculation, and the stress
// display switch. They only set flags; the frames do the work.
#include <cstdio>
#include <cstdlib>

#include "core.h"
#include "runstate.h"
#include "viewer.h"
#include "viewstate.h"

namespace zc {

void CalcStart() {
  if (sim.Ns != 0) {
    std::fprintf(stderr, "(Warning: Calc. has already started.)\n");
    return;
  }
  std::fprintf(stderr, "(Calculation starts.)\n");
  vs.Intcalc = 0;
  sim.Ns = 1;
}

void CalcContinue() {
  std::fprintf(stderr, "(Calculation continues.)\n");
  vs.Intcalc = 0;
}

void CalcStop() {
  std::fprintf(stderr, "(Calculation stops.)\n");
  vs.Intcalc = 1;
}

void ForcedQuit() {
  std::fprintf(stderr, "(Quit Button 'Q' has pressed. Forced quit.)\n");
  std::exit(0);
}

void QuitProgram() {
  if (!rs.finished) cmd5();
  if (stayatend()) return;
  std::exit(0);
}

void StressOn() {
  if (vs.STRESS) {
    vs.STRESS = 0;
    std::fprintf(stderr, "Atomic Stress On\n");
  } else {
    vs.STRESS = 1;
    std::fprintf(stderr, "Atomic Stress Off\n");
  }
}

} // namespace zc
