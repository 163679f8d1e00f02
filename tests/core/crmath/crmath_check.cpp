// The long check of the correctly rounded functions (core/crmath.h) against
// MPFR, which a developer runs after a change to them:
//   build/tests/core/crmath/crmath_check [N]          N arguments (10^8) of
//       every range the core calls the functions over, on six threads
//   build/tests/core/crmath/crmath_check --hard [N [G]]   lists arguments
//       whose exact value lies within 2^-G (2^-22) of the spacing of doubles
//       from a rounding midpoint, for the test's table of hard cases
//   build/tests/core/crmath/crmath_check --wide [N]   the whole ranges
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "crmath.h"
#include "mpref.h"

using namespace zcmp;

namespace {

bool same(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0 || (a != a && b != b); }

constexpr int kThreads = 6;
constexpr int kBatch = 100000;

void check(const std::vector<Range>& ranges, long long n) {
  int bad = 0;
  for (const Range& r : ranges) {
    std::atomic<long long> next{0}, fast{0}, wrong{0};
    std::mutex out;
    auto work = [&]() {
      init(); // MPFR's exponent range is the thread's own
      for (;;) {
        const long long b = next.fetch_add(1);
        if (b * kBatch >= n) return;
        const std::vector<Arg> args = r.draw(0x5eed0000ULL + std::uint64_t(b), kBatch);
        long long f = 0;
        for (const Arg& a : args) {
          f += fastdecides(a);
          const double got = crvalue(a), want = reference(a);
          if (!same(got, want)) {
            ++wrong;
            std::lock_guard<std::mutex> lk(out);
            std::printf("WRONG %s(%a, %a, %d) = %a, exact rounding %a\n", name(a.f), a.x, a.y, a.n, got, want);
          }
        }
        fast += f;
      }
    };
    std::vector<std::thread> ts;
    for (int t = 0; t < kThreads; ++t) ts.emplace_back(work);
    for (auto& t : ts) t.join();
    const long long all = (n + kBatch - 1) / kBatch * kBatch;
    std::printf("%-28s %lld arguments, %lld wrong, fast path decided %.5f %%\n", r.name, all, wrong.load(),
                100.0 * double(fast.load()) / double(all));
    bad += wrong.load() != 0;
  }
  std::exit(bad ? 1 : 0);
}

void hard(long long n, double gap) {
  for (const Range& r : potentialranges()) {
    for (long long b = 0; b * kBatch < n; ++b) {
      for (const Arg& a : r.draw(0x4a7d0000ULL + std::uint64_t(b), kBatch)) {
        double h, l, err;
        if (!fastdd(a, h, l, err)) continue;
        // The double-double's own distance first, MPFR's only near a midpoint.
        const double sp = std::nextafter(std::fabs(h), INFINITY) - std::fabs(h);
        if (std::fabs(0.5 * sp - std::fabs(l)) > 4.0 * gap * sp) continue;
        const double g = midgap(a);
        if (g < gap)
          std::printf("    {Fn::%s, %a, %a, %d}, // %.3g\n",
                      a.f == Fn::Exp ? "Exp" : a.f == Fn::Log ? "Log" : a.f == Fn::Pow ? "Pow" : a.f == Fn::Powi ? "Powi" : a.f == Fn::Sin ? "Sin" : a.f == Fn::Cos ? "Cos" : "Acos",
                      a.x, a.y, a.n, g);
      }
    }
  }
}

} // namespace

int main(int argc, char** argv) {
  init();
  int i = 1;
  const bool hardmode = argc > 1 && !std::strcmp(argv[1], "--hard");
  const bool wide = argc > 1 && !std::strcmp(argv[1], "--wide");
  if (hardmode || wide) ++i;
  const long long n = argc > i ? std::atoll(argv[i]) : 100000000LL;
  if (hardmode) {
    hard(n, argc > i + 1 ? std::ldexp(1.0, -std::atoi(argv[i + 1])) : 0x1p-22);
    return 0;
  }
  check(wide ? wideranges() : potentialranges(), n);
}
