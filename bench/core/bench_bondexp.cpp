// The two exponentials of the bonds of a 200-atom sheet (300 bonds, lengths
// near 1.42 A): the four-wide block, the portable crexp (what machines
// without AVX2 and FMA run, the same bits), and the C library's exp.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "bondexp.h"
#include "crmath.h"
#include "params.h"

namespace {

constexpr int kBonds = 300;

// The constants and lengths in the units of a 24.6 A cell.
struct Sheet {
  double re0, lamr, lama;
  std::vector<double> r;
  Sheet() : r(kBonds) {
    const double cel = 24.6e-10, beta = zc::param::kBeta / zc::param::kAa * cel;
    re0 = zc::param::kRe0 * zc::param::kAa / cel;
    lamr = std::sqrt(2.0 * zc::param::kScc) * beta;
    lama = std::sqrt(2.0 / zc::param::kScc) * beta;
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> u(1.35e-10 / cel, 1.50e-10 / cel);
    for (double& v : r) v = u(rng);
  }
};

void BM_BondExpBlock(benchmark::State& st) {
  const Sheet s;
  std::vector<double> er(kBonds), ea(kBonds);
  int fell = 0;
  for (auto _ : st) {
    fell = zc::bondexpblock(kBonds, s.r.data(), s.re0, s.lamr, s.lama, er.data(), ea.data());
    benchmark::DoNotOptimize(er.data());
    benchmark::DoNotOptimize(ea.data());
  }
  st.counters["fallbacks"] = fell;
}

// Both exponentials of every bond, one call of f each.
template <double (*F)(double)> void scalarblock(benchmark::State& st) {
  const Sheet s;
  std::vector<double> er(kBonds), ea(kBonds);
  for (auto _ : st) {
    for (int b = 0; b < kBonds; ++b) {
      er[b] = F(-s.lamr * (s.r[b] - s.re0));
      ea[b] = F(-s.lama * (s.r[b] - s.re0));
    }
    benchmark::DoNotOptimize(er.data());
    benchmark::DoNotOptimize(ea.data());
  }
}

double libexp(double t) { return std::exp(t); }

void BM_BondExpPlain(benchmark::State& st) { scalarblock<zc::crexp>(st); }
void BM_BondExpLibm(benchmark::State& st) { scalarblock<libexp>(st); }

} // namespace

BENCHMARK(BM_BondExpBlock)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BondExpPlain)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BondExpLibm)->Unit(benchmark::kMicrosecond);
