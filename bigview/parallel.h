// A loop over [0, n) cut into a few ranges run side by side; each range's
// work touches only its own entries, so the result is the loop's.
#pragma once

#include <algorithm>
#include <thread>
#include <vector>

namespace zc::big {

template <class F> void parallelfor(long long n, F f) {
  constexpr long long kMinRange = 50000; // below, one thread is faster
  const unsigned hw = std::thread::hardware_concurrency();
  const long long parts = std::clamp<long long>(n / kMinRange, 1, std::min<unsigned>(hw ? hw : 1, 8));
  if (parts == 1) {
    f(0LL, n);
    return;
  }
  std::vector<std::thread> t;
  for (long long p = 1; p < parts; ++p) t.emplace_back(f, n * p / parts, n * (p + 1) / parts);
  f(0LL, n / parts);
  for (auto& th : t) th.join();
}

} // namespace zc::big
