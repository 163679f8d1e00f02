// The simulation core's routines. They take no arguments and work on the one
// shared state (state.h).
#pragma once

#include <cstdarg>

#include "state.h"

namespace zc {

// Parameters and input.
void parame();
void input();
void showatoms(); // the shown-atom step of cmd0

// Pair lists and boundary conditions.
void bkeep();
void pbc();
void boundc();

// Forces.
void inter();
// Set by the run driver around force evaluations whose stress nobody reads
// (see the stress arrays in state.h); 0 otherwise.
extern int Skipstress;

// Integrator.
void gearcoef();
void gearprec();
void integs();

// Temperature control.
void tscale();
void Tempfree();
void Tempfix();
void Heating();
void Quenching();

// Stress average, hooks, processor time.
void stress();
void eout();
void gout();
double timecpu(double ticks_per_second);

// Run driver.
void cmd0();
void cmd1();
void cmd2();
void cmd3();
void cmd4();
void cmd5();

// Clears the stress sums and averages of the atoms read and sets the window (cmd1).
void clearstress();

// Sets the five data file paths and prints their echo lines (start-up step 1).
void setpaths();

// Refuses bad input: one line "<file> : <problem>" on stderr, exit status -1.
[[noreturn]] void fail(const char* file, const char* fmt, ...)
    __attribute__((format(printf, 2, 3)));
// Only the line of a refusal.
void failline(const char* file, const char* fmt, va_list ap);

} // namespace zc
