// Whole frame steps (Gstep 10): the cost of one drawn frame's simulation.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "core.h"
#include "shared_models.h"

using namespace zctest;

namespace {

// Repeatable velocities of about 100 m/s, under a thermostat fixed at 300 K.
void moving(Model& m) {
  for (std::size_t i = 0; i < m.atoms.size(); ++i)
    m.velocity.push_back(
        {100.0 * std::sin(1.0 + i), 100.0 * std::cos(2.0 + i), 100.0 * std::sin(3.0 * i)});
  m.run = "2.5e-16 Dt\n1000000000 10 100 Nstep,Nse,Nsg\n1 Iprob\n300.0 0.0 Temp,Dtemp\n";
}

// Starts the run and takes the first frame step; the start-up lines and the
// temperature line of every frame step go to /dev/null.
void start(Model m) {
  moving(m);
  std::FILE* quiet = std::freopen("/dev/null", "w", stderr);
  (void)quiet;
  std::fflush(stdout);
  const int out = dup(1);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, 1);
  load(m);
  zc::sim.Gstep = 10;
  zc::sim.Ns = 0;
  zc::cmd1();
  zc::sim.Ns = 1;
  zc::cmd2();
  zc::sim.Ns = 2;
  std::fflush(stdout);
  dup2(out, 1);
  close(out);
  close(null);
}

void frames(benchmark::State& state) {
  for (auto _ : state) {
    zc::cmd3();
    zc::sim.Ns += 1;
  }
  state.counters["atoms"] = zc::sim.Nmole;
  state.counters["steps/s"] = benchmark::Counter(10.0 * static_cast<double>(state.iterations()),
                                                 benchmark::Counter::kIsRate);
}

void BM_FrameC60(benchmark::State& state) {
  start(c60(1.44));
  frames(state);
}

// A periodic sheet of 200 atoms.
void BM_FrameGraphene200(benchmark::State& state) {
  start(periodic_sheet(5, 10, 20.0));
  frames(state);
}

// A C60 of species 2 above a periodic 140-atom sheet of species 1.
void BM_FrameC60OnGraphene200(benchmark::State& state) {
  Model m = periodic_sheet(5, 7, 30.0);
  Model ball = c60(1.44);
  setspecies(ball, 2);
  shift(ball, 0.0, 0.0, 7.5);
  append(m, ball);
  start(m);
  frames(state);
}

} // namespace

BENCHMARK(BM_FrameC60)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameGraphene200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FrameC60OnGraphene200)->Unit(benchmark::kMillisecond);
