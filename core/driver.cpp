// The run driver entries cmd0 to cmd5: start-up, the first steps and every later frame step.
#include <cstdio>
#include <ctime>

#include "core.h"
#include "listmove.h"
#include "spring.h"

namespace zc {

void cmd0() {
  State& s = sim;
  s.Starttime = std::time(nullptr);
  std::printf("SUBROUTINE PARAME\n");
  parame();
  std::printf("SUBROUTINE INPUT\n");
  input();
  showatoms();
}

void cmd1() {
  State& s = sim;
  s.Temp0 = s.Temp;
  bkeep();
  inter();
  springforce();
  std::printf("SUBROUTINE INTER\n");
  pbc();
  boundc();
  tscale();
  s.Ep0 = s.Ep;
  s.Ek0 = s.Ek;
  s.Eh0 = s.Ep0 + s.Ek0;
  eout();
  pbc();
  clearstress();
}

namespace {

// Besides the fixed schedule: bonds are taken in list order, so a rebuild
// where the lists were complete changes no result.
void refresh_if_moved() {
  if (listmoved()) bkeep();
}

} // namespace

// Only the stress of a frame step's last force evaluation is sampled (or
// drawn): the others skip it.
void cmd2() {
  refresh_if_moved();
  Skipstress = 1;
  integs();
  gearcoef();
  refresh_if_moved();
  gearprec();
  refresh_if_moved();
  Skipstress = 0;
  gearprec();
}

void cmd3() {
  State& s = sim;
  if (s.Ns % (50 / s.Gstep) == 0) {
    bkeep();
  }
  for (int k = 0; k < s.Gstep; ++k) {
    refresh_if_moved();
    Skipstress = k + 1 < s.Gstep;
    gearprec();
  }
  Skipstress = 0;
  cmd4();
}

void cmd4() {
  State& s = sim;
  tscale();
  stress();
  if (s.Ns % s.Nse == 0) eout();
  if (s.Ns % s.Nsg == 0) gout();
}

void cmd5() {
  State& s = sim;
  s.Cputime = timecpu(static_cast<double>(CLOCKS_PER_SEC));
  std::printf("CPU TIME    [s]=%12.2f\n", s.Cputime);
  s.Endtime = std::time(nullptr);
  s.Etime = std::difftime(s.Endtime, s.Starttime);
  std::printf("ELAPSED TIME[s]=%12.2f\n", s.Etime);
}

} // namespace zc
