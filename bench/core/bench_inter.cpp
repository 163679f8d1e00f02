// One force evaluation on 200-atom models.
#include <benchmark/benchmark.h>

#include "core.h"
#include "shared_models.h"

using namespace zctest;

namespace {

// A periodic sheet of 200 atoms with thermal-sized displacements.
Model sheet200() { return periodic_sheet(5, 10, 30.0, 0.05, 1); }

// A C60 of species 2 resting 3.3 A above a periodic 140-atom sheet of species 1.
Model twobody200() { return c60_on_sheet(); }

void run(benchmark::State& st, const Model& m) {
  load(m);
  zc::inter();
  for (auto _ : st) {
    zc::inter();
    benchmark::DoNotOptimize(zc::sim.Ep);
  }
  st.counters["bonds"] = zc::sim.Km;
  st.counters["lj_pairs"] = zc::sim.Kkljm;
}

void BM_InterGraphene200(benchmark::State& st) { run(st, sheet200()); }
void BM_InterC60OnGraphene200(benchmark::State& st) { run(st, twobody200()); }

} // namespace

BENCHMARK(BM_InterGraphene200)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_InterC60OnGraphene200)->Unit(benchmark::kMicrosecond);
