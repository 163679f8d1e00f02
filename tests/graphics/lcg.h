// A small deterministic generator: the same views on every run.
#pragma once

#include <cstdint>

namespace gltest {

struct Lcg {
  std::uint64_t s;
  double next() {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return static_cast<double>(s >> 11) / 9007199254740992.0;
  }
  double in(double a, double b) { return a + (b - a) * next(); }
};

} // namespace gltest
