// Equality to the bit: a NaN equals itself (same payload), +0 and -0 differ.
#pragma once

#include <cstring>

namespace zctest {

inline bool samebits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The same, but any NaN equals any other: their signs and payloads follow the
// compiler's arrangement of the arithmetic, not the functions under test.
inline bool samenumber(double a, double b) { return samebits(a, b) || (a != a && b != b); }

} // namespace zctest
