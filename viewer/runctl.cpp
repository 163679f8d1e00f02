// Starting, pausing, continuing and ending the calculation, and the stress
// display switch. They only set flags; the frames do the work.
#include <cstdio>
#include <cstdlib>

#include "core.h"
#include "runstate.h"
#include "viewer.h"
#include "viewstate.h"

namespace zc {

namespace {

// Only with --stay is there a window after the end.
void ended() {
  std::fprintf(stderr, "(The run has ended: nothing to continue. Escape or Q quits; d saves a "
                       "snapshot to run on from.)\n");
}

} // namespace

void CalcStart() {
  if (sim.Ns != 0) {
    std::fprintf(stderr, "(Warning: Calc. has already started.)\n");
    if (rs.finished)
      ended();
    else if (rs.stepped && vs.Intcalc)
      std::fprintf(stderr,
                   "(Paused after single steps: x continues the run, n takes one more step.)\n");
    return;
  }
  std::fprintf(stderr, "(Calculation starts.)\n");
  vs.Intcalc = 0;
  sim.Ns = 1;
}

void CalcContinue() {
  if (rs.finished) {
    ended();
    return;
  }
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
