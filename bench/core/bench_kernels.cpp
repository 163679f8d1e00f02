// The small block kernels one by one, on arrays of a large model's size:
// the Gear steps, the displacement test, the pair separations and
// directions, the stress sums and the candidate search.
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "core.h"
#include "gearblock.h"
#include "moveblock.h"
#include "pairblock.h"
#include "pairscan.h"
#include "stressscatter.h"

using namespace zc;

namespace {

// A full model: NMAX atoms, about three bonds and LJ pairs each.
constexpr int kAtoms = NMAX, kPairs = 3 * NMAX;

// The fixed seed repeats the same array on every run of one build, so timings compare like with
// like. Callers pass different seeds to keep their arrays unrelated.
std::vector<double> randoms(int n, unsigned seed, double lo, double hi) {
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> u(lo, hi);
  std::vector<double> v(n);
  for (double& e : v) e = u(rng);
  return v;
}

// Times a predictor step followed by a corrector step, with the predictor's output p handed to the
// corrector. The arrays are filled once, outside the loop, so each iteration continues from the
// values the last one left.
void BM_GearPredictCorrect(benchmark::State& state) {
  std::vector<double> x = randoms(kAtoms, 1, -1, 1), v = randoms(kAtoms, 2, -1, 1);
  std::vector<double> a1 = randoms(kAtoms, 3, -1, 1), a2 = randoms(kAtoms, 4, -1, 1);
  std::vector<double> a3 = randoms(kAtoms, 5, -1, 1), f = randoms(kAtoms, 6, -1, 1), p(kAtoms);
  double af[6][6] = {};
  // Only columns from the diagonal on are filled in rows 1 to 3, from af[1][1] = 0.2 to af[3][5] =
  // 0.8; the rest stays zero.
  for (int r = 1; r < 4; ++r)
    for (int c = r; c < 6; ++c) af[r][c] = 0.1 * (r + c);
  for (auto _ : state) {
    gearpredict(kAtoms, af, x.data(), v.data(), a1.data(), a2.data(), a3.data(), p.data());
    gearcorrect(kAtoms, 1e-3, 1e-2, 1.0, f.data(), p.data(), x.data(), v.data(), a3.data());
    benchmark::DoNotOptimize(x.data());
    benchmark::ClobberMemory();
  }
}

// The same arrays serve as both sets of positions, so each displacement is zero and no atom
// exceeds the limit: a scan that stops at the first mover finds none to stop at.
void BM_MovedBeyond(benchmark::State& state) {
  const std::vector<double> x = randoms(kAtoms, 1, -.5, .5), y = randoms(kAtoms, 2, -.5, .5);
  const std::vector<double> z = randoms(kAtoms, 3, -.5, .5);
  const Cell c{1.0, 1.0, 1.0, true, true, false};
  for (auto _ : state)
    benchmark::DoNotOptimize(movedbeyond(kAtoms, x.data(), y.data(), z.data(), x.data(), y.data(),
                                         z.data(), c, 1e-4, true));
}

// separations takes only atom indices, so the coordinates have to be placed in the global sim
// first. Resetting sim drops whatever an earlier benchmark left there.
void BM_SeparationsAndUnits(benchmark::State& state) {
  sim = State{};
  const std::vector<double> x = randoms(kAtoms, 1, -.5, .5);
  // One random array serves all three axes, read 7 and 13 places further on for Y and Z; the
  // remainder wraps the last atoms round to the start.
  for (int i = 0; i < kAtoms; ++i) sim.X[i] = x[i], sim.Y[i] = x[(i + 7) % kAtoms], sim.Z[i] = x[(i + 13) % kAtoms];
  std::mt19937 rng(3);
  std::vector<int> a(kPairs), b(kPairs);
  for (int p = 0; p < kPairs; ++p) a[p] = rng() % kAtoms, b[p] = rng() % kAtoms;
  const Cell c{1.0, 1.0, 1.0, true, true, false};
  std::vector<double> dx(kPairs), dy(kPairs), dz(kPairs), r2(kPairs), r(kPairs), inv(kPairs);
  std::vector<double> ux(kPairs), uy(kPairs), uz(kPairs);
  for (auto _ : state) {
    separations(kPairs, a.data(), b.data(), c, dx.data(), dy.data(), dz.data(), r2.data());
    // Must follow separations, which fills the dx, dy, dz and r2 read here.
    unitvectors(kPairs, dx.data(), dy.data(), dz.data(), r2.data(), r.data(), inv.data(), ux.data(),
                uy.data(), uz.data());
    benchmark::ClobberMemory();
  }
}

void BM_PairStresses(benchmark::State& state) {
  // Four doubles per pair, to match the stride of 4 set below: pair 2's record starts at d[8].
  const std::vector<double> d = randoms(4 * kPairs, 1, -1, 1), g = randoms(kPairs, 2, -1, 1);
  std::mt19937 rng(3);
  std::vector<int> il(kPairs), jl(kPairs);
  for (int p = 0; p < kPairs; ++p) il[p] = rng() % kAtoms, jl[p] = rng() % kAtoms;
  std::vector<double> s(kStressRec * kAtoms);
  // The braces zero the fields that are not set below. pf only points into the vectors, so they
  // must outlive the loop.
  PairForces pf{};
  pf.nb = kPairs;
  pf.il = il.data();
  pf.jl = jl.data();
  pf.dxyz = d.data();
  pf.stride = 4;
  pf.g = g.data();
  for (auto _ : state) {
    // Clearing inside the loop starts each iteration from the same sums, and its cost is part of
    // the measured time.
    clearstresses(kAtoms, s.data());
    pairstresses(pf, s.data());
    benchmark::ClobberMemory();
  }
}

void BM_TripletStresses(benchmark::State& state) {
  const int nt = 4 * kAtoms;
  const std::vector<double> x = randoms(kAtoms, 1, -1, 1), y = randoms(kAtoms, 2, -1, 1);
  const std::vector<double> z = randoms(kAtoms, 3, -1, 1), jf = randoms(kPairs, 4, -1, 1);
  const std::vector<double> qij = randoms(nt, 5, -1, 1), qik = randoms(nt, 6, -1, 1), qjk = randoms(nt, 7, -1, 1);
  std::mt19937 rng(3);
  std::vector<int> ti(nt), tj(nt), tk(nt), side(nt), eu(nt), ev(nt);
  for (int q = 0; q < nt; ++q) {
    // Each index is bounded by the array it addresses: ti, tj and tk by the atom count, side by
    // the kPairs entries of jf.
    ti[q] = rng() % kAtoms, tj[q] = rng() % kAtoms, tk[q] = rng() % kAtoms, side[q] = rng() % kPairs;
    eu[q] = rng() % kAtoms, ev[q] = rng() % kAtoms;
  }
  std::vector<double> s(kStressRec * kAtoms);
  // The fields are set by position, and neighbours share a type, so two swapped pointers would
  // still compile.
  const TripStress t{static_cast<std::size_t>(nt), ti.data(), tj.data(), tk.data(), side.data(), eu.data(),
                     ev.data(), jf.data(), qij.data(), qik.data(), qjk.data(), x.data(), y.data(), z.data()};
  // Unlike the pair benchmark, s is not cleared between iterations, so the time is that of
  // tripletstresses alone.
  for (auto _ : state) {
    tripletstresses(t, s.data());
    benchmark::ClobberMemory();
  }
}

void BM_PairScan(benchmark::State& state) {
  sim = State{};
  const int n = NMAX;
  const std::vector<double> x = randoms(3 * n, 1, -.5, .5);
  // x holds three runs of n values, one per axis: with n = 1000, atom 5 takes x[5], x[1005] and
  // x[2005].
  for (int i = 0; i < n; ++i) sim.X[i] = x[i], sim.Y[i] = x[n + i], sim.Z[i] = x[2 * n + i], sim.Ispe[i] = 1;
  bool keep[NPCODE] = {};
  keep[2] = true;
  const Cell c{1.0, 1.0, 1.0, true, true, false};
  // Room for every unordered pair, n(n-1)/2 of them, whatever the scan keeps: 4 atoms make 6 pairs
  // and get 8 slots.
  std::vector<int> oj(n * n / 2), ok(n * n / 2);
  for (auto _ : state) {
    // Declared inside the loop so that each scan starts with the flag false.
    bool changed = false;
    benchmark::DoNotOptimize(pairscan(n, c, keep, 0.01, false, oj.data(), ok.data(), 0, changed));
  }
}

} // namespace

// The benchmarks that use sim reset it themselves, so running a filtered subset does not change
// their input.
BENCHMARK(BM_GearPredictCorrect)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MovedBeyond)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SeparationsAndUnits)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PairStresses)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TripletStresses)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PairScan)->Unit(benchmark::kMicrosecond);
