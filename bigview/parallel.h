// A loop over [0, n) cut into a few ranges run side by side; each range's
// work touches only its own entries, so the result is the loop's.
#pragma once

#include <algorithm>
#include <thread>
#include <vector>

namespace zc::big {

// Threads a loop takes at most: the rasteriser's own threads need the rest.
inline long long workers() {
  const unsigned hw = std::thread::hardware_concurrency();
  return std::clamp<long long>(hw, 1, 8);
}

// [0, n) in parts ranges, f(from, to) on each.
template <class F> void parallelranges(long long n, long long parts, F f) {
  parts = std::clamp<long long>(parts, 1, std::max(n, 1LL));
  if (parts == 1) {
    f(0LL, n);
    return;
  }
  std::vector<std::thread> t;
  for (long long p = 1; p < parts; ++p) t.emplace_back(f, n * p / parts, n * (p + 1) / parts);
  f(0LL, n / parts);
  for (auto& th : t) th.join();
}

template <class F> void parallelfor(long long n, F f) {
  constexpr long long kMinRange = 50000; // below, one thread is faster
  parallelranges(n, std::min(n / kMinRange, workers()), f);
}

} // namespace zc::big
