// Equality to the bit: a NaN equals itself (same payload), +0 and -0 differ.
#pragma once

#include <cstring>

namespace zctest {

inline bool samebits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace zctest
