// The carbon Lennard-Jones pairs of a C60 resting on a periodic 140-atom
// sheet: one force call's selection and values, and its ordered sums, with
// and without the stress.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "core.h"
#include "ljblock.h"
#include "nearlist.h"
#include "shared_models.h"

using namespace zctest;

namespace {

alignas(32) zc::Line pos[zc::NMAX], acc[zc::NMAX];
alignas(32) zc::StressLine str[zc::NMAX];
zc::LjKept kept;

void ballonsheet() {
  load(c60_on_sheet());
  zc::inter();
  for (int a = 0; a < zc::sim.Nmole; ++a) {
    pos[a][0] = zc::sim.X[a];
    pos[a][1] = zc::sim.Y[a];
    pos[a][2] = zc::sim.Z[a];
    pos[a][3] = acc[a][0] = acc[a][1] = acc[a][2] = acc[a][3] = 0.0;
  }
}

// Selection and values alone, or with the sums, with or without the stress.
void run(benchmark::State& st, bool sums, bool stress) {
  ballonsheet();
  const zc::PairList& l = zc::Ljcpairs;
  const zc::Cell c = zc::cell();
  const double rcsq = zc::sim.Rcljc * zc::sim.Rcljc;
  for (auto _ : st) {
    double sum = 0.0;
    zc::LjHold hold{-1, {}, {}};
    for (int p = 0; p < l.n; p += zc::kLjBlock) {
      zc::ljcarbonpairs(std::min(zc::kLjBlock, l.n - p), l.a + p, l.b + p, pos, c, rcsq,
                        zc::sim.Alj[3], zc::sim.Blj[3], stress, kept);
      if (sums) sum = zc::ljsums(kept, sum, acc, stress ? str : nullptr, hold);
    }
    zc::ljrelease(acc, stress ? str : nullptr, hold);
    benchmark::DoNotOptimize(sum);
    benchmark::DoNotOptimize(kept.en[0]);
  }
  st.counters["pairs"] = l.n;
}

void BM_LjCarbonPairs(benchmark::State& st) { run(st, false, false); }
void BM_LjCarbonPairsAndSums(benchmark::State& st) { run(st, true, false); }
void BM_LjCarbonPairsAndSumsWithStress(benchmark::State& st) { run(st, true, true); }

} // namespace

BENCHMARK(BM_LjCarbonPairs)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LjCarbonPairsAndSums)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_LjCarbonPairsAndSumsWithStress)->Unit(benchmark::kMicrosecond);
