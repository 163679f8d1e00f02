// The bond-order powers of the bond sides of a 200-atom sheet (600 sides,
// angular sums near 2): the four-wide block, its portable form (what machines
// without AVX2 and FMA run, the same bits), and the C library's pow.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bondpow.h"
#include "params.h"

namespace {

constexpr int kSides = 600;
// The second exponent is one lower, as in the derivative of the first power.
const double kYa = -zc::param::kDelta, kYb = -zc::param::kDelta - 1.0;

std::vector<double> sums() {
  // The fixed seed gives both benchmarks the same 600 sums, so their times compare like with like.
  std::mt19937_64 rng(3);
  std::uniform_real_distribution<double> u(1.5, 2.5);
  std::vector<double> s(kSides);
  for (double& v : s) v = u(rng);
  return s;
}

void BM_BondPowBlock(benchmark::State& st) {
  const std::vector<double> s = sums();
  std::vector<double> a(kSides), b(kSides);
  int fell = 0;
  for (auto _ : st) {
    fell = zc::bondpowblock(kSides, s.data(), kYa, kYb, a.data(), b.data());
    // Keeps the compiler from dropping results that nothing reads.
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
  }
  // The sums do not change between iterations, so the last count stands for each.
  st.counters["fallbacks"] = fell;
}

void BM_BondPowPlain(benchmark::State& st) {
  const std::vector<double> s = sums();
  std::vector<double> a(kSides), b(kSides);
  for (auto _ : st) {
    zc::bondpowdetail::plain(kSides, s.data(), kYa, kYb, a.data(), b.data());
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
  }
}

void BM_BondPowLibm(benchmark::State& st) {
  const std::vector<double> s = sums();
  std::vector<double> a(kSides), b(kSides);
  for (auto _ : st) {
    for (int p = 0; p < kSides; ++p) {
      a[p] = std::pow(1.0 + s[p], kYa);
      b[p] = std::pow(1.0 + s[p], kYb);
    }
    benchmark::DoNotOptimize(a.data());
    benchmark::DoNotOptimize(b.data());
  }
}

} // namespace

BENCHMARK(BM_BondPowBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BondPowPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BondPowLibm)->Unit(benchmark::kMicrosecond);
